<?php
// Which robot made a request, judged by its user agent alone: a header that privacy tools
// or proxies strip never makes a person's visit a robot's, so an owner can always tell why
// a visit counted. The names and patterns live in robotlist.php, which an owner may extend.

declare(strict_types=1);

namespace Tallywick\Counter;

// The kinds a robot is filed under, in the order their patterns are tried: the narrower
// families first, so that an AI's fetcher that calls itself a bot is an AI's.
const ROBOT_KINDS = ['ai', 'preview', 'search', 'seo', 'monitor', 'library', 'other'];

/**
 * The kind of robot that sends this user agent, one of ROBOT_KINDS; '' for a person. A
 * person's user agent names a browser and nothing a robot's has; an empty one is a robot's.
 */
function robot_kind(string $userAgent): string
{
    if (preg_match(COMMON_BROWSER, $userAgent) === 1) {
        return '';
    }
    if (trim($userAgent) === '') {
        return 'other';
    }
    $lower = strtolower($userAgent);
    $names = robot_names($lower);
    if ($names !== null) {
        // A phone's name is no robot's, though it be "CUBOT X30": asked again without it.
        $withoutPhone = preg_replace(PHONE_NAMES, '', $lower) ?? $lower;
        if ($withoutPhone !== $lower) {
            $lower = $withoutPhone;
            $names = robot_names($lower);
        }
    }
    return $names === null ? '' : kind_of_robot($lower, $names);
}

// The user agent of a common browser on a common system, exactly as it sends it, with no room
// for a word of anyone else's: a person's, without loading the list. Most visits are these.
const COMMON_BROWSER = '~^Mozilla/5\.0 \((?:Windows NT [0-9.]+(?:; Win64; x64|; WOW64)?'
    . '|Macintosh; Intel Mac OS X [0-9_.]+|X11; (?:Ubuntu; )?Linux (?:x86_64|i686|aarch64)|X11; CrOS [a-z0-9_]+ [0-9.]+'
    . '|Linux; Android [0-9.]+(?:; K)?|Android [0-9.]+; (?:Mobile|Tablet)|iPhone; CPU iPhone OS [0-9_]+ like Mac OS X'
    . '|iPad; CPU OS [0-9_]+ like Mac OS X)(?:; rv:[0-9.]+)?\) (?:AppleWebKit/[0-9.]+ \(KHTML, like Gecko\) '
    . '(?:Chrome/[0-9.]+ (?:Mobile )?Safari/[0-9.]+(?: (?:Edg|OPR)/[0-9.]+)?'
    . '|(?:(?:Version|CriOS|FxiOS|EdgiOS|GSA)/[0-9.]+ )?(?:Mobile/[0-9A-Za-z]+ )?Safari/[0-9.]+)'
    . '|Gecko/[0-9.]+ Firefox/[0-9.]+)$~';

// Where a phone's maker and model stand in a user agent: the fields after "Android 14;" (and
// a language) in its first comment, the first comment of a feature phone, and what the
// Facebook and Instagram apps add about the device.
const PHONE_NAMES = '~^mozilla/5\.0 \((?:[^;)]+; ){0,3}android[^;)]*;(?: [a-z]{2,3}(?:[-_][a-z]{2,4})?;)?\K[^;)]*'
    . '|^mozilla/5\.0 \(mobile;\K[^;)]*|\[fb[^]]*\]|instagram [0-9.]+ android \([^)]*\)~';

/**
 * The robots' names a user agent in lower case holds (word to anything), or null when it is a
 * person's. A person's visit costs one split into words, two lookups and one match.
 */
function robot_names(string $lower): ?array
{
    $rules = robot_rules();
    preg_match_all('~[a-z][a-z0-9]+~', $lower, $words);
    $words = array_flip($words[0]);
    // The words are few and the names many: the lookups go through the words.
    $named = array_intersect_key($words, $rules['names']);
    $browser = array_intersect_key($words, $rules['browsers']) !== [];
    if ($browser && $named === [] && ($rules['robots'] === null || preg_match($rules['robots'], $lower) !== 1)) {
        return null;
    }
    if ($browser && $rules['people'] !== null && preg_match($rules['people'], $lower) === 1) {
        return null;
    }
    return $named;
}

/** The kind of the robot whose user agent, in lower case, holds these of its names. */
function kind_of_robot(string $lower, array $names): string
{
    $rules = robot_rules();
    if ($names !== []) {
        $kinds = array_intersect_key($rules['names'], $names);
        foreach (ROBOT_KINDS as $kind) {
            if (in_array($kind, $kinds, true)) {
                return $kind;
            }
        }
        return 'other'; // a kind of the owner's own
    }
    static $patterns = [];
    foreach (ROBOT_KINDS as $kind) {
        $pattern = $patterns[$kind] ??= joined_pattern($rules['kinds'][$kind] ?? null) ?? '';
        if ($pattern !== '' && preg_match($pattern, $lower) === 1) {
            return $kind;
        }
    }
    return 'other';
}

/**
 * What robotlist.php says, ready for matching: 'browsers' (word to anything), 'names' (word
 * to kind), 'people' and 'robots' each joined into one expression, and 'kinds' as the list
 * has them. A view of a person pays for little more than joining the robots' patterns: with
 * opcache the list itself costs nothing to load, and PHP keeps compiled expressions for the
 * life of the process.
 */
function robot_rules(): array
{
    static $rules = null;
    if ($rules !== null) {
        return $rules;
    }
    $list = robot_list(__DIR__ . '/robotlist.php');
    // Without a usable list, a user agent that names a browser engine is a person's.
    $browsers = $list['browsers'] ?? null;
    $browsers = is_array($browsers) ? $browsers : ['applewebkit', 'gecko', 'trident', 'presto', 'msie'];
    $rules = [
        'browsers' => @array_flip($browsers),
        'names' => is_array($list['names'] ?? null) ? $list['names'] : [],
        'people' => joined_pattern($list['people'] ?? null),
        'robots' => joined_pattern($list['robots'] ?? null),
        'kinds' => is_array($list['kinds'] ?? null) ? $list['kinds'] : [],
    ];
    return $rules;
}

/**
 * The list file's array; an empty one when the file is missing or does not parse (an
 * owner's edit gone wrong), so that the counter goes on with what it knows without it.
 */
function robot_list(string $file): array
{
    try {
        $list = is_file($file) ? include $file : [];
    } catch (\Throwable $broken) {
        return [];
    }
    return is_array($list) ? $list : [];
}

/**
 * One case-insensitive expression that matches where any of the patterns matches, or null
 * for none. A pattern that is no valid expression, or that matches every user agent (an
 * empty one), is left out, so that one bad line added to the list costs that line only.
 */
function joined_pattern(mixed $patterns): ?string
{
    if (!is_array($patterns) || $patterns === []) {
        return null;
    }
    $joined = '{' . @implode('|', $patterns) . '}i';
    if (@preg_match($joined, '') === 0) {
        return $joined;
    }
    $valid = array_filter($patterns, static fn ($p): bool => is_string($p) && @preg_match('{' . $p . '}i', '') === 0);
    return $valid === [] ? null : '{' . implode('|', $valid) . '}i';
}
