<?php
// The counter's gate: with a key in config.php, a request must carry the time, a one-time
// value and an HMAC-SHA256 keyed by the key over everything it asks, made the way the program
// makes it. The gate runs before anything else, the database included, so a refused request
// costs a hash and nothing more. Without a key every request passes, as before keys existed.

declare(strict_types=1);

namespace Tallywick\Counter;

require_once __DIR__ . '/protocol.php';
require_once __DIR__ . '/database.php';

/** What the signature covers begins with this label, so it signs nothing else. */
const SIGNED_LABEL = 'tallywick-signed-request-1';

/** The folder of the one-time values used within the window, readable by this user alone. */
function nonce_folder(): string
{
    return sys_get_temp_dir() . '/tallywick-nonces-' . substr(sha1(__DIR__), 0, 16);
}

/** Each part as its length in decimal, ":", its bytes and a line feed, so no two requests share a text. */
function signed_text(string $script, array $fields, string $time, string $nonce): string
{
    $text = '';
    foreach (array_merge([SIGNED_LABEL, $script], $fields, [$time, $nonce]) as $part) {
        $text .= strlen($part) . ':' . $part . "\n";
    }
    return $text;
}

/**
 * Marks the one-time value used; false when it was used before (or nothing can remember it:
 * then nothing is let through that could be a copy). Values older than twice the window are
 * forgotten now and then, since their time is refused anyway.
 */
function use_nonce(string $nonce, int $now): bool
{
    $folder = nonce_folder();
    if (!is_dir($folder) && !@mkdir($folder, 0700) && !is_dir($folder)) {
        return false;
    }
    $handle = @fopen($folder . '/' . $nonce, 'x');
    if ($handle === false) {
        return false;
    }
    fclose($handle);
    if (random_int(0, 99) === 0) {
        foreach (glob($folder . '/*') ?: [] as $file) {
            $made = @filemtime($file);
            if ($made !== false && $made < $now - 2 * SIGNED_TIME_WINDOW - 60) {
                @unlink($file);
            }
        }
    }
    return true;
}

/**
 * Null when the request may go on; else the refusal word to answer with. $fields are the
 * request's fields in the order sent; the three signature fields and "end" are taken out here.
 */
function gate_refusal(string $script, array $fields, int $now): ?string
{
    $config = \Tallywick\read_config(__DIR__);
    $key = $config['key'] ?? '';
    if ($key === '') {
        return null;
    }
    $time = $fields[FIELD_SIGN_TIME] ?? null;
    $nonce = $fields[FIELD_SIGN_NONCE] ?? null;
    $signature = $fields[FIELD_SIGNATURE] ?? null;
    if (!is_string($time) || !is_string($nonce) || !is_string($signature)
        || !preg_match('/^[0-9]{1,12}$/', $time) || !preg_match('/^[0-9a-f]{32}$/', $nonce)) {
        return REFUSED_UNSIGNED;
    }
    $signed = [];
    foreach ($fields as $name => $value) {
        if ($name === FIELD_SIGN_TIME || $name === FIELD_SIGN_NONCE || $name === FIELD_SIGNATURE || $name === 'end') {
            continue;
        }
        if (!is_string($value)) {
            return REFUSED_WRONG_KEY;
        }
        $signed[] = (string)$name;
        $signed[] = $value;
    }
    $expected = hash_hmac('sha256', signed_text($script, $signed, $time, $nonce), $key);
    if (!hash_equals($expected, $signature)) {
        return REFUSED_WRONG_KEY;
    }
    if (abs((int)$time - $now) > SIGNED_TIME_WINDOW) {
        return REFUSED_CLOCK_OFF . ' ' . $now;
    }
    return use_nonce($nonce, $now) ? null : REFUSED_REPLAY;
}
