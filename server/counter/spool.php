<?php
// The spool: a page only appends one line for its view to a file on the web server's disk,
// and the flusher (flusher.php) moves what waits there into the database. This file is what a
// view needs; spoolstate.php reads the spool for the flusher and the program. A sick or busy
// database then costs views nothing but delay, up to the spool's room.
//
// The spool is the folder "spool" beside the scripts, or, where PHP may not write there, a
// folder of its own under the system's temporary folder. Every file in it is a PHP file that
// stops at its first line, so a web server that runs PHP never shows one, whether it honours
// .htaccess or not; the folder also gets an .htaccess that refuses everything.
//
//   incoming.php        the views appended by pages, one line each
//   batch-TIME-ID.php   views moved aside by the flusher, written to the database once
//   lock.php            held by the flusher; its time is when the next flush is due
//   state.php           what the flusher last met: its failure, how long it waits, ...
//   lost.php            the views that could not be kept, counted in place

declare(strict_types=1);

namespace Tallywick\Counter;

const SPOOL_FOLDER = 'spool';
const INCOMING_FILE = 'incoming.php';
const LOCK_FILE = 'lock.php';
const STATE_FILE = 'state.php';
const LOST_FILE = 'lost.php';

// The first line of every file the counter writes: PHP stops reading there.
const SPOOL_HEADER = "<?php __halt_compiler();\n";

// The room of the spool: the incoming file and the one batch moved aside while the database
// fails take at most this much each. A view takes 70 to 160 bytes as a rule (one with a long
// address or search up to MAX_RECORD_BYTES), so each holds some 70,000 views.
const MAX_SPOOL_FILE_BYTES = 8 << 20;

// A disk with less room than this cannot be trusted to take the next write.
const MIN_FREE_DISK_BYTES = 1 << 20;

// The longest line of a view: three values of at most MAX_VALUE_BYTES (classify.php), a host
// and a few short fields.
const MAX_RECORD_BYTES = 4096;

// How often the waiting views go to the database on a busy site, and the longest a flusher
// waits before it tries a failing database again.
const FLUSH_INTERVAL_SECONDS = 1;
const MAX_RETRY_WAIT_SECONDS = 60;

// What the lines of the spool hold, in order; the first is the format, so that a later
// version can add fields and still read what an earlier one left.
const RECORD_FORMAT = '1';
const RECORD_FIELDS = ['format', 'time', 'robot', 'host', 'url', 'domain', 'keyword', 'advertising'];

// ---------------------------------------------------------------------------------------
// Where the spool lives

/** The spool folders in the order a view tries them: beside the scripts, then the private one. */
function spool_folders(): array
{
    return [
        __DIR__ . '/' . SPOOL_FOLDER,
        sys_get_temp_dir() . '/tallywick-spool-' . substr(sha1(__DIR__), 0, 16),
    ];
}

/**
 * Makes a spool folder with its fixed files, readable by this user alone; false when it
 * cannot be made here. The folder appears whole or not at all, and the files made before
 * the disk fills let a loss still be counted then.
 */
function make_spool_folder(string $folder): bool
{
    if (is_file("$folder/" . LOCK_FILE)) {
        return true;
    }
    if (is_dir($folder)) {
        return write_fixed_files($folder);
    }
    $new = $folder . '.' . bin2hex(random_bytes(6));
    if (!@mkdir($new, 0700)) {
        return false;
    }
    if (write_fixed_files($new) && @rename($new, $folder)) {
        return true;
    }
    // Another view made it first, or this one could not: either way ours goes.
    foreach (array_merge(glob("$new/*") ?: [], ["$new/.htaccess"]) as $file) {
        @unlink($file);
    }
    @rmdir($new);
    return is_file("$folder/" . LOCK_FILE);
}

/** The files every spool folder has from the start; false when one cannot be written. */
function write_fixed_files(string $folder): bool
{
    $denied = "# Nothing in this folder is for a browser.\n<IfModule mod_authz_core.c>\n    Require all denied\n"
        . "</IfModule>\n<IfModule !mod_authz_core.c>\n    Order allow,deny\n    Deny from all\n</IfModule>\n";
    $files = [
        '.htaccess' => $denied,
        LOST_FILE => SPOOL_HEADER . lost_line([0, 0, 0, 0, '', 1]),
        LOCK_FILE => SPOOL_HEADER, // last: a folder with it is whole
    ];
    foreach ($files as $name => $content) {
        if (!is_file("$folder/$name") && !write_new_file("$folder/$name", $content)) {
            return false;
        }
    }
    return true;
}

/** Writes a file whole under its name, or leaves nothing; false on failure. */
function write_new_file(string $file, string $content): bool
{
    $temporary = $file . '.' . bin2hex(random_bytes(6)) . '.php';
    if (@file_put_contents($temporary, $content) === strlen($content) && @rename($temporary, $file)) {
        return true;
    }
    @unlink($temporary);
    return false;
}

// ---------------------------------------------------------------------------------------
// The views' lines

/** The spool line of a view that describe_view gave, seen at $time. */
function view_record(array $view, int $time): string
{
    $referer = $view['referer'];
    return implode("\t", [
        RECORD_FORMAT, $time, $view['robot'], $view['host'], $view['url'],
        $referer['domain'] ?? '', $referer['keyword'] ?? '', $referer === null ? '' : $referer['advertising'],
    ]) . "\n";
}

// ---------------------------------------------------------------------------------------
// Appending

/**
 * Appends a view's line to the first spool that takes it. A view no spool takes is lost, and
 * counted as lost where that can still be written. The folder whose flusher should look at
 * what waits: the one that took the view, or the one that was full; null when none.
 */
function spool_view(string $record, int $now): ?string
{
    $beside = __DIR__ . '/' . SPOOL_FOLDER;
    if (append_record($beside, $record) === true) {
        return $beside; // as nearly every view: what follows is for a spool missing, full or refused
    }
    $word = null;
    $refused = [];
    foreach (spool_folders() as $folder) {
        $appended = append_record($folder, $record);
        if ($appended === null && make_spool_folder($folder)) {
            $appended = append_record($folder, $record);
        }
        if ($appended === true) {
            return $folder;
        }
        if ($appended === false) {
            // Read only now: a page without opcache compiles what it includes on every view.
            require_once __DIR__ . '/spoolstate.php';
            $refused[] = $folder;
            if (is_full($folder)) {
                // The room is the room: views past it are lost, not moved elsewhere. What
                // kept the views from the database is why they were lost.
                $word = waiting_word($folder) ?: SPOOL_FULL;
                count_loss($folder, $word, $now);
                return $folder;
            }
            $free = @disk_free_space($folder);
            $word = is_float($free) && $free < MIN_FREE_DISK_BYTES ? DISK_FULL : $word;
        }
    }
    require_once __DIR__ . '/spoolstate.php';
    $word ??= NO_SPOOL;
    foreach ([...$refused, ...spool_folders()] as $folder) {
        if (count_loss($folder, $word, $now)) {
            break;
        }
    }
    return null;
}

/**
 * Appends a line to the incoming file of a spool folder under an exclusive lock: true when
 * it is there whole, false when the spool is full or the disk refused it, null when there
 * is no spool to append to.
 */
function append_record(string $folder, string $record): ?bool
{
    $file = "$folder/" . INCOMING_FILE;
    for ($tries = 0; $tries < 5; ++$tries) {
        $handle = @fopen($file, 'ab');
        if ($handle === false) {
            return is_dir($folder) && is_file("$folder/" . LOCK_FILE) ? false : null;
        }
        try {
            if (!flock($handle, LOCK_EX)) {
                return false;
            }
            $held = fstat($handle);
            if ($tries > 0) {
                clearstatcache(true, $file);
            }
            $named = @stat($file);
            if ($named === false || $named['ino'] !== $held['ino'] || $named['dev'] !== $held['dev']) {
                continue; // the flusher moved this file aside meanwhile: the view goes to the new one
            }
            $size = $held['size'];
            $line = $size === 0 ? SPOOL_HEADER . $record : $record;
            if ($size + strlen($line) > MAX_SPOOL_FILE_BYTES) {
                return false;
            }
            if (@fwrite($handle, $line) === strlen($line)) {
                return true;
            }
            // No piece of a line may stay, or the next line would be read as part of it.
            ftruncate($handle, $size);
            return false;
        } finally {
            fclose($handle);
        }
    }
    return false;
}

/** True when the incoming file of a spool has no room for another long view. */
function is_full(string $folder): bool
{
    clearstatcache(true, "$folder/" . INCOMING_FILE);
    $size = @filesize("$folder/" . INCOMING_FILE);
    return $size !== false && $size + MAX_RECORD_BYTES > MAX_SPOOL_FILE_BYTES;
}

/** True when the views waiting in this spool folder should go to the database now. */
function flush_due(string $folder, int $now): bool
{
    // The lock file's time is when the next flush is due. A time far ahead (a clock set
    // back) does not hold the views back beyond the longest wait.
    $due = @filemtime("$folder/" . LOCK_FILE);
    return $due !== false && ($now >= $due || $due - $now > MAX_RETRY_WAIT_SECONDS);
}

/**
 * The line of lost.php, always of one length: [total, lost in the latest run, its first, its
 * last, why, whether that run is over].
 */
function lost_line(array $lost): string
{
    [$total, $run, $first, $last, $word, $over] = $lost;
    return sprintf("%20d %20d %20d %20d %-12.12s %d\n", $total, $run, $first, $last, $word === '' ? '-' : $word, $over);
}
