<?php
// How the news service's texts travel. Titles are kept as UTF-8; each record carries a title
// twice: first in the form every program ever shipped shows right where it can (valid UTF-8
// is shown as UTF-8, anything else as Windows-1252), then exactly, as "$" plus two
// hexadecimal digits for every byte that is not plain ASCII, which programs that know the
// fourth field read. No form holds the byte 0xAF, "^" or a control character, so no title
// can split a record.

declare(strict_types=1);

namespace Tallywick\News;

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unused codes stand for themselves.
const WINDOWS_1252_HIGH = [
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
];

// The bytes no record field may hold: the record separator, the field separator, controls.
const SEPARATOR_BYTES = '/[\x00-\x1F\x7F^\xAF]/';

function is_utf8(string $bytes): bool
{
    return preg_match('//u', $bytes) === 1;
}

/** The characters of UTF-8 text as code points. */
function code_points(string $utf8): array
{
    $points = [];
    foreach (preg_split('//u', $utf8, -1, PREG_SPLIT_NO_EMPTY) as $char) {
        $bytes = array_values(unpack('C*', $char));
        $points[] = match (count($bytes)) {
            1 => $bytes[0],
            2 => (($bytes[0] & 0x1F) << 6) | ($bytes[1] & 0x3F),
            3 => (($bytes[0] & 0x0F) << 12) | (($bytes[1] & 0x3F) << 6) | ($bytes[2] & 0x3F),
            default => (($bytes[0] & 0x07) << 18) | (($bytes[1] & 0x3F) << 12) | (($bytes[2] & 0x3F) << 6)
                | ($bytes[3] & 0x3F),
        };
    }
    return $points;
}

function utf8_of(int $point): string
{
    if ($point < 0x80) {
        return chr($point);
    }
    if ($point < 0x800) {
        return chr(0xC0 | ($point >> 6)) . chr(0x80 | ($point & 0x3F));
    }
    if ($point < 0x10000) {
        return chr(0xE0 | ($point >> 12)) . chr(0x80 | (($point >> 6) & 0x3F)) . chr(0x80 | ($point & 0x3F));
    }
    return chr(0xF0 | ($point >> 18)) . chr(0x80 | (($point >> 12) & 0x3F)) . chr(0x80 | (($point >> 6) & 0x3F))
        . chr(0x80 | ($point & 0x3F));
}

/** The Windows-1252 byte of a code point, or null when it has none. */
function windows_1252_byte(int $point): ?string
{
    static $high = null;
    $high ??= array_flip(WINDOWS_1252_HIGH);
    if ($point < 0x80 || ($point >= 0xA0 && $point <= 0xFF)) {
        return chr($point);
    }
    return isset($high[$point]) ? chr(0x80 + $high[$point]) : null;
}

/** Stored bytes as the program shows them, as UTF-8: valid UTF-8 stays, anything else is read as Windows-1252. */
function shown_text(string $bytes): string
{
    if (is_utf8($bytes)) {
        return $bytes;
    }
    $text = '';
    foreach (unpack('C*', $bytes) ?: [] as $byte) {
        $text .= utf8_of($byte >= 0x80 && $byte < 0xA0 ? WINDOWS_1252_HIGH[$byte - 0x80] : $byte);
    }
    return $text;
}

/**
 * One form of UTF-8 text that no record field can be split by: "^" written as the look-alike
 * modifier letter (U+02C6), the macron sign as "-", control characters as spaces, and every
 * character $encode cannot write (null) as "?". Gives the bytes and how many characters were
 * changed.
 */
function substituted(string $utf8, callable $encode): array
{
    $bytes = '';
    $changed = 0;
    foreach (code_points($utf8) as $point) {
        $replacement = match (true) {
            $point === 0x5E => 0x02C6,
            $point === 0xAF => 0x2D,
            $point < 0x20 || ($point >= 0x7F && $point < 0xA0) => 0x20,
            default => null,
        };
        $encoded = $encode($replacement ?? $point);
        if ($encoded === null || preg_match(SEPARATOR_BYTES, $encoded)) {
            $encoded = '?';
            $replacement = 0x3F;
        }
        $changed += $replacement !== null ? 1 : 0;
        $bytes .= $encoded;
    }
    return [$bytes, $changed];
}

/**
 * A title or date as programs without the exact field show it: the UTF-8 text itself where
 * it holds no separator byte (they show valid UTF-8 as UTF-8), else Windows-1252 where that
 * writes it; when neither writes every character, the one that changes fewer.
 */
function text_for_older_programs(string $bytes): string
{
    $utf8 = shown_text($bytes);
    [$asUtf8, $changedInUtf8] = substituted($utf8, static fn (int $point): string => utf8_of($point));
    if ($changedInUtf8 === 0) {
        return $asUtf8;
    }
    [$as1252, $changedIn1252] = substituted($utf8, __NAMESPACE__ . '\windows_1252_byte');
    // Windows-1252 bytes that happen to be valid UTF-8 would be shown as UTF-8.
    if ($changedIn1252 < $changedInUtf8 && !is_utf8($as1252)) {
        return $as1252;
    }
    return $asUtf8;
}

/** The exact title: every byte but printable ASCII other than "$" and "^" as "$XX". */
function exact_text_field(string $bytes): string
{
    return preg_replace_callback(
        '/[^\x21-\x23\x25-\x5D\x5F-\x7E]/',
        static fn (array $m): string => sprintf('$%02X', ord($m[0])),
        shown_text($bytes)
    );
}

/** A news record: id, title and date for every program, then the exact title. */
function news_record(int|string $id, string $title, string $published): string
{
    return $id . '^' . text_for_older_programs($title) . '^' . text_for_older_programs($published) . '^'
        . exact_text_field($title);
}

/** Every byte that could be taken for a separator, trimmed away or read as an escape, as "$XX". */
function hex_escaped(string $content): string
{
    return preg_replace_callback(
        '/[^\x21-\x23\x25-\x7E]/',
        static fn (array $m): string => sprintf('$%02X', ord($m[0])),
        $content
    );
}
