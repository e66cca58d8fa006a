<?php
// What a request says about the view it makes: whether it is one, the page, who made it, and
// where the visitor came from, as values ready to be stored.

declare(strict_types=1);

namespace Tallywick\Counter;

require_once __DIR__ . '/robots.php';

// Longer values are cut: a stored value never grows an answer without bound.
const MAX_VALUE_BYTES = 1000;

// The bytes a stored value may not hold as they are: the separators of the answers, and
// control characters.
const ANSWER_BREAKING_BYTES = "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
    . "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x7F,^\"";

// Request headers with which browsers announce a page fetched ahead, which nobody may see.
const PREFETCH_HEADERS = ['HTTP_PURPOSE', 'HTTP_SEC_PURPOSE', 'HTTP_X_PURPOSE', 'HTTP_X_MOZ'];
const PREFETCH_MARKS = ['prefetch', 'prerender', 'preview'];

// Parameters in which search engines carry what was searched for, in the order tried.
const KEYWORD_PARAMETERS = [
    'q', 'p', 'query', 'text', 'wd', 'word', 'words', 'k', 'kw', 'keyword', 'keywords',
    'searchfor', 'search', 'qt', 'qs', 'terms', 'encquery', 'su', 'mt',
];

// Landing parameters that ad networks add to the clicks they pay for.
const AD_CLICK_PARAMETERS = ['gclid', 'gbraid', 'wbraid', 'fbclid', 'msclkid', 'dclid'];
const AD_MEDIUMS = ['cpc', 'ppc', 'paid', 'paidsearch', 'cpm', 'display', 'banner'];

// Hosts that serve ads; a referer from one of them or a subdomain is an ad click.
const AD_HOSTS = [
    'doubleclick.net', 'googleadservices.com', 'googlesyndication.com', 'adservice.google.com',
    'adnxs.com', 'criteo.com', 'criteo.net', 'taboola.com', 'outbrain.com',
    'amazon-adsystem.com', 'adform.net', 'media.net', 'pubmatic.com', 'rubiconproject.com',
    'adroll.com', 'advertising.com',
];

function is_ad_host(string $host): bool
{
    foreach (AD_HOSTS as $adHost) {
        if ($host === $adHost || str_ends_with($host, '.' . $adHost)) {
            return true;
        }
    }
    return false;
}

function is_ad_landing(array $landingParameters): bool
{
    foreach (AD_CLICK_PARAMETERS as $name) {
        if (array_key_exists($name, $landingParameters)) {
            return true;
        }
    }
    $medium = strtolower(trim($landingParameters['utm_medium'] ?? ''));
    return in_array($medium, AD_MEDIUMS, true);
}

function search_keyword(array $refererParameters): string
{
    foreach (KEYWORD_PARAMETERS as $name) {
        $keyword = trim($refererParameters[$name] ?? '');
        if ($keyword !== '') {
            return $keyword;
        }
    }
    return '';
}

/** A host as it is compared and stored: lower case, without port, trailing dot or "www.". */
function normal_host(string $host): string
{
    $host = strtolower(trim($host));
    if ($host !== '' && $host[0] !== '[') {
        $colon = strrpos($host, ':');
        if ($colon !== false) {
            $host = substr($host, 0, $colon);
        }
    }
    $host = rtrim($host, '.');
    return str_starts_with($host, 'www.') ? substr($host, 4) : $host;
}

/** The parameters of a query string, first occurrence of each name, names in lower case. */
function query_parameters(string $query): array
{
    $parameters = [];
    foreach (explode('&', $query) as $piece) {
        if ($piece === '') {
            continue;
        }
        $pair = explode('=', $piece, 2);
        $name = strtolower(urldecode($pair[0]));
        if (!array_key_exists($name, $parameters)) {
            $parameters[$name] = urldecode($pair[1] ?? '');
        }
    }
    return $parameters;
}

/** True for a request that shows a page to someone: GET or POST, not fetched ahead. */
function is_page_view(array $server): bool
{
    $method = strtoupper((string)($server['REQUEST_METHOD'] ?? ''));
    if ($method !== 'GET' && $method !== 'POST') {
        return false;
    }
    foreach (PREFETCH_HEADERS as $header) {
        $value = strtolower((string)($server[$header] ?? ''));
        foreach (PREFETCH_MARKS as $mark) {
            if ($value !== '' && str_contains($value, $mark)) {
                return false;
            }
        }
    }
    return true;
}

/**
 * A host as a page address carries it: lower case, without a trailing dot or the default
 * port of the scheme; null for anything that is no host name or address.
 */
function web_host(string $text, bool $secure): ?string
{
    $pattern = '~^(\[[0-9a-f:.]+\]|[a-z0-9_-]+(?:\.[a-z0-9_-]+)*\.?)(?::([0-9]{0,5}))?$~';
    if (strlen($text) > 260 || !preg_match($pattern, strtolower(trim($text)), $m)) {
        return null;
    }
    $name = rtrim($m[1], '.');
    $port = ltrim($m[2] ?? '', '0');
    return ($port === '' || $port === ($secure ? '443' : '80')) ? $name : "$name:$port";
}

/**
 * The page that ran, as [host, address]: the host the visitor asked for (the server's own
 * name when that is no host name) and the path of the script PHP ran, so that nothing a
 * visitor appends to the path makes a page of its own.
 */
function page_address(array $server): ?array
{
    $path = (string)($server['SCRIPT_NAME'] ?? '');
    $pathInfo = (string)($server['PATH_INFO'] ?? '');
    if ($pathInfo !== '' && str_ends_with($path, $pathInfo)) {
        $path = substr($path, 0, -strlen($pathInfo)); // a server that put the extra path into the name
    }
    if ($path === '' || $path[0] !== '/') {
        return null;
    }
    $https = strtolower((string)($server['HTTPS'] ?? ''));
    $secure = ($https !== '' && $https !== 'off') || strtolower((string)($server['REQUEST_SCHEME'] ?? '')) === 'https';
    $host = web_host((string)($server['HTTP_HOST'] ?? ''), $secure)
        ?? web_host((string)($server['SERVER_NAME'] ?? '') . ':' . (string)($server['SERVER_PORT'] ?? ''), $secure)
        ?? 'localhost';
    return [$host, ($secure ? 'https' : 'http') . '://' . $host . $path];
}

/**
 * What one request records: the kind of robot that made it ('' for a person), the host and
 * address of the page, and the referer (domain, keyword, advertising) or null. Null as a
 * whole when the request is no page view.
 */
function describe_view(array $server): ?array
{
    $page = is_page_view($server) ? page_address($server) : null;
    if ($page === null) {
        return null;
    }
    [$host, $address] = $page;
    $view = [
        'robot' => robot_kind((string)($server['HTTP_USER_AGENT'] ?? '')),
        'host' => $host,
        'url' => storable($address),
        'referer' => null,
    ];
    $referer = (string)($server['HTTP_REFERER'] ?? '');
    if ($view['robot'] !== '' || $referer === '') {
        return $view;
    }
    $parts = parse_url($referer);
    $refererHost = normal_host(is_array($parts) ? (string)($parts['host'] ?? '') : '');
    if ($refererHost === '' || $refererHost === normal_host((string)parse_url($address, PHP_URL_HOST))) {
        return $view;
    }
    $landing = (string)($server['QUERY_STRING'] ?? '');
    $adClick = ($landing !== '' && is_ad_landing(query_parameters($landing))) || is_ad_host($refererHost);
    $view['referer'] = [
        'domain' => storable($refererHost),
        'keyword' => storable(search_keyword(query_parameters((string)($parts['query'] ?? '')))),
        'advertising' => $adClick ? 1 : 0,
    ];
    return $view;
}

// ---------------------------------------------------------------------------------------
// Values as they are stored

/**
 * A value as it may be stored: the bytes that would break an answer (comma, "^", double
 * quote, control characters) percent-encoded, then cut to MAX_VALUE_BYTES without tearing
 * an escape or a UTF-8 character.
 */
function storable(string $value): string
{
    $length = strlen($value);
    if ($length <= MAX_VALUE_BYTES && strcspn($value, ANSWER_BREAKING_BYTES) === $length) {
        return $value; // as most values are: every view pays for this
    }
    $value = preg_replace_callback(
        '/[\x00-\x1F\x7F,^"]/',
        static fn (array $m): string => sprintf('%%%02X', ord($m[0])),
        $value
    );
    if (strlen($value) <= MAX_VALUE_BYTES) {
        return $value;
    }
    $value = substr($value, 0, MAX_VALUE_BYTES);
    if ($value[-1] === '%') {
        $value = substr($value, 0, -1);
    } elseif ($value[-2] === '%') {
        $value = substr($value, 0, -2);
    }
    // Drop a UTF-8 character whose last bytes were cut off.
    $lead = strlen($value) - 1;
    while ($lead > 0 && (ord($value[$lead]) & 0xC0) === 0x80) {
        --$lead;
    }
    $byte = ord($value[$lead] ?? "\0");
    $length = $byte >= 0xF0 ? 4 : ($byte >= 0xE0 ? 3 : ($byte >= 0xC0 ? 2 : 1));
    if ($byte >= 0xC0 && strlen($value) - $lead < $length) {
        $value = substr($value, 0, $lead);
    }
    return $value;
}
