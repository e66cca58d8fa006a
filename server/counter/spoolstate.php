<?php
// What the spool holds, as the flusher and the program's requests read it: the views' lines,
// the flusher's state between runs, and the views lost (counted in place in lost.php, so
// that a full disk can still take the count).

declare(strict_types=1);

namespace Tallywick\Counter;

require_once __DIR__ . '/protocol.php';
require_once __DIR__ . '/spool.php';

/**
 * A spool line read back: the view as describe_view gave it, with its time; null for a
 * line that is no view of a format this version knows.
 */
function read_record(string $line): ?array
{
    $fields = explode("\t", $line);
    if (count($fields) !== count(RECORD_FIELDS) || $fields[0] !== RECORD_FORMAT || !ctype_digit($fields[1])
        || $fields[4] === '' || !in_array($fields[7], ['', '0', '1'], true)) {
        return null;
    }
    return [
        'time' => (int)$fields[1],
        'robot' => $fields[2],
        'host' => $fields[3],
        'url' => $fields[4],
        'referer' => $fields[5] === '' ? null
            : ['domain' => $fields[5], 'keyword' => $fields[6], 'advertising' => (int)$fields[7]],
    ];
}

// ---------------------------------------------------------------------------------------
// Views lost

/** The losses a spool folder counted, as lost_line takes them; nothing lost when unread. */
function read_losses(string $folder): array
{
    return losses_of_line((string)@file_get_contents("$folder/" . LOST_FILE, false, null, strlen(SPOOL_HEADER)));
}

/** The values of a line of lost.php (lost_line); nothing lost when it is none. */
function losses_of_line(string $line): array
{
    $fields = preg_split('/ +/', trim($line));
    if (count($fields) !== 6) {
        return [0, 0, 0, 0, '', 1];
    }
    $word = $fields[4] === '-' ? '' : $fields[4];
    return [(int)$fields[0], (int)$fields[1], (int)$fields[2], (int)$fields[3], $word, (int)$fields[5]];
}

/**
 * Rewrites the line of lost.php in place under its lock: $change gets the line's values and
 * gives the new ones, or null to leave them. False when the file cannot be written.
 */
function change_losses(string $folder, callable $change): bool
{
    $handle = @fopen("$folder/" . LOST_FILE, 'r+b');
    if ($handle === false) {
        return false;
    }
    try {
        if (!flock($handle, LOCK_EX)) {
            return false;
        }
        fseek($handle, strlen(SPOOL_HEADER));
        $lost = losses_of_line((string)fread($handle, 200));
        $changed = $change($lost);
        if ($changed === null) {
            return true;
        }
        // The line keeps its length, so no new room on the disk is needed.
        fseek($handle, strlen(SPOOL_HEADER));
        return fwrite($handle, lost_line($changed)) === strlen(lost_line($changed));
    } finally {
        fclose($handle);
    }
}

/** Counts one view lost at $now for the reason $word; false when it could not be counted here. */
function count_loss(string $folder, string $word, int $now): bool
{
    return change_losses($folder, static function (array $lost) use ($word, $now): array {
        [$total, $run, $first, , , $over] = $lost;
        // A loss after the spool was emptied again begins a new run.
        return $over ? [$total + 1, 1, $now, $now, $word, 0] : [$total + 1, $run + 1, $first, $now, $word, 0];
    });
}

/** The failure word the flusher of this folder last met, '' when its last write went through. */
function waiting_word(string $folder): string
{
    $state = read_state($folder);
    return $state['failures'] > 0 ? $state['word'] : '';
}

// ---------------------------------------------------------------------------------------
// What the flusher keeps between runs

/** The flusher's state of a spool folder, with defaults where it has none yet. */
function read_state(string $folder): array
{
    $text = @file_get_contents("$folder/" . STATE_FILE, false, null, strlen(SPOOL_HEADER));
    $state = is_string($text) ? json_decode($text, true) : null;
    return (is_array($state) ? $state : []) + [
        'failures' => 0, // failed flushes in a row
        'word' => '', // what the last failed one met
        'since' => 0, // when the first of them failed
        'forget' => [], // batch ids the database may forget: their files are gone
        'partial' => [], // batch file name => its parts already written
    ];
}

/** Replaces the flusher's state; false when it cannot be written. */
function write_state(string $folder, array $state): bool
{
    return write_new_file("$folder/" . STATE_FILE, SPOOL_HEADER . json_encode($state) . "\n");
}

/** True when a view made now would be kept: a spool folder takes it and has room for it. */
function spool_takes_views(): bool
{
    foreach (spool_folders() as $folder) {
        if (!is_file("$folder/" . LOCK_FILE) && !make_spool_folder($folder)) {
            continue;
        }
        if (is_full($folder)) {
            return false;
        }
        $free = @disk_free_space($folder);
        $handle = @fopen("$folder/" . INCOMING_FILE, 'ab');
        if ($handle !== false) {
            fclose($handle);
            if (!is_float($free) || $free >= MIN_FREE_DISK_BYTES) {
                return true;
            }
        }
    }
    return false;
}
