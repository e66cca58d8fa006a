<?php
// Moving the views that wait in a spool folder into the database, exactly once. One flusher
// at a time holds the folder's lock; a view that finds it held just goes. The flusher moves
// the incoming file aside as a batch, adds its views up, and writes the sums of each part of
// it in one transaction that also records the part's id: a part whose id is there already
// was written before (its flusher died before removing the file) and is skipped. A batch
// that fails stays and is tried again, later and later while the database keeps failing.

declare(strict_types=1);

namespace Tallywick\Counter;

use PDO;

require_once __DIR__ . '/spoolstate.php';
require_once __DIR__ . '/writes.php';

// Views written in one transaction: a batch is written in parts of this many lines.
const PART_VIEWS = 1000;

// How long a flush may go on: in a page's time (it runs after the page where the server
// lets the answer go first), and before one of the program's requests is answered. Past it,
// what is left waits for the next flush.
const PAGE_FLUSH_SECONDS = 0.03;
const ACTION_FLUSH_SECONDS = 3.0;

// How long a request of the program waits for a page's flusher to finish, and its flush for
// rows that another transaction holds.
const ACTION_LOCK_WAIT_SECONDS = 2.0;
const ACTION_FLUSH_LOCK_WAIT_SECONDS = 2;

// A part that meets a conflict (another writer, a certification failure on a cluster, a
// transaction the server rolled back) is tried again this many times.
const CONFLICT_TRIES = 6;

// Batch files: their name holds the time they were moved aside, so that they sort in order.
const BATCH_PATTERN = 'batch-*.php';

// ---------------------------------------------------------------------------------------
// The flusher of a page

/**
 * Called after a page whose view found the flush of its spool due (inside quietly(), so that
 * nothing of it reaches the page): writes what waits there, after the page's answer has gone
 * where the server allows it, within PAGE_FLUSH_SECONDS.
 */
function flush_after_page(string $folder): void
{
    $lock = take_flush_lock($folder, 0.0);
    if ($lock === null) {
        return; // another view's flusher is at work
    }
    try {
        // Whatever the page printed has been sent by now; the visitor need not wait for us.
        if (function_exists('fastcgi_finish_request')) {
            fastcgi_finish_request();
        } elseif (function_exists('litespeed_finish_request')) {
            litespeed_finish_request();
        }
        ignore_user_abort(true);
        $config = null;
        flush_folder($folder, $lock, static function () use (&$config): PDO {
            $config = counter_config();
            return open_flush_database($config);
        }, microtime(true) + PAGE_FLUSH_SECONDS, static function () use (&$config): ?array {
            return $config;
        });
    } finally {
        release_flush_lock($lock);
    }
}

/**
 * The database the flusher of a page writes to: the host of config.php, else the second
 * host it names. Waits for held rows give up at once: a page must not wait on them.
 */
function open_flush_database(array $config): PDO
{
    try {
        $pdo = open_database($config, true);
    } catch (\PDOException $first) {
        $second = second_host();
        if ($second === '' || $second === $config['hostname']) {
            throw $first;
        }
        $pdo = open_database(['hostname' => $second] + $config, true);
    }
    $pdo->exec(lock_wait_sql($pdo, 0));
    return $pdo;
}

/** The second database host of config.php ($secondhostname), '' when it names none. */
function second_host(): string
{
    $secondhostname = null;
    ob_start();
    try {
        include __DIR__ . '/config.php';
    } finally {
        ob_end_clean();
    }
    return is_string($secondhostname) ? $secondhostname : '';
}

// ---------------------------------------------------------------------------------------
// The flush before a request of the program

/**
 * Writes what waits in every spool folder into the program's database, within
 * ACTION_FLUSH_SECONDS; false when views older than this request still wait afterwards.
 * $database opens the database (once; it throws the same failure again); it is called only
 * when views wait, and its failure is kept as the reason they wait.
 */
function flush_for_action(callable $database, ?array $config): bool
{
    $deadline = microtime(true) + ACTION_FLUSH_SECONDS;
    $written = true;
    $used = null;
    // The flush waits for held rows a little; the request itself as long as it may.
    $connect = static function () use ($database, &$used): PDO {
        $pdo = $database();
        if ($used === null) {
            $pdo->exec(lock_wait_sql($pdo, ACTION_FLUSH_LOCK_WAIT_SECONDS));
            $used = $pdo;
        }
        return $pdo;
    };
    try {
        foreach (spool_folders() as $folder) {
            if (!is_file("$folder/" . LOCK_FILE)) {
                continue;
            }
            $lock = take_flush_lock($folder, ACTION_LOCK_WAIT_SECONDS);
            if ($lock === null) {
                $written = $written && waiting_batches($folder) === [];
                continue;
            }
            try {
                $written = flush_folder($folder, $lock, $connect, $deadline, static fn (): ?array => $config)
                    && $written;
            } finally {
                release_flush_lock($lock);
            }
        }
    } finally {
        $used?->exec(lock_wait_sql($used, ACTION_TIMEOUT_SECONDS));
    }
    return $written;
}

/** A function that opens the database of $config once, and gives the same PDO or failure again. */
function database_once(array $config): callable
{
    $pdo = null;
    $failure = null;
    return static function () use ($config, &$pdo, &$failure): PDO {
        if ($failure !== null) {
            throw $failure;
        }
        try {
            return $pdo ??= open_database($config, false);
        } catch (\Throwable $error) {
            $failure = $error;
            throw $error;
        }
    };
}

// ---------------------------------------------------------------------------------------
// Flushing one folder

/** The folder's flusher lock, waiting up to $seconds for it; null when another holds it. */
function take_flush_lock(string $folder, float $seconds)
{
    $handle = @fopen("$folder/" . LOCK_FILE, 'rb');
    if ($handle === false) {
        return null;
    }
    $deadline = microtime(true) + $seconds;
    while (!flock($handle, LOCK_EX | LOCK_NB)) {
        if (microtime(true) >= $deadline) {
            fclose($handle);
            return null;
        }
        usleep(10000);
    }
    return [$folder, $handle];
}

function release_flush_lock(array $lock): void
{
    flock($lock[1], LOCK_UN);
    fclose($lock[1]);
}

/** Sets when the next flush of a folder is due. */
function set_flush_due(array $lock, int $time): void
{
    @touch("$lock[0]/" . LOCK_FILE, $time);
}

/**
 * Writes the folder's batches, oldest first, then moves the incoming views aside and writes
 * them, until $deadline; true when no batch is left afterwards. $connect opens the database
 * when there is something to write; $config gives the settings it used, for the failure's
 * word. A failure is kept in the state file, and the next flush waits the longer the more
 * flushes failed in a row. $hook, for tests, hears 'committing' and 'committed' around the
 * commit of each part.
 */
function flush_folder(string $folder, array $lock, callable $connect, float $deadline, callable $config,
    ?callable $hook = null): bool
{
    $now = time();
    set_flush_due($lock, $now + FLUSH_INTERVAL_SECONDS);
    $state = read_state($folder);
    $written = false;
    $pdo = null;
    try {
        $movedAside = false;
        for (;;) {
            $batches = waiting_batches($folder);
            if ($batches === []) {
                // The views that came in up to now; those that come while they are written wait.
                $moved = $movedAside ? null : move_incoming_aside($folder);
                if ($moved === null) {
                    break;
                }
                $movedAside = true;
                $batches = [$moved];
            }
            $pdo ??= $connect();
            $hosts = $config()['hosts'] ?? null;
            foreach ($batches as $i => $batch) {
                $late = $i > 0 && microtime(true) >= $deadline;
                if ($late || !write_batch($pdo, $folder, $batch, $state, $deadline, $hook, $hosts)) {
                    break 2;
                }
            }
            if (microtime(true) >= $deadline) {
                break;
            }
        }
        $written = waiting_batches($folder) === [];
        if ($pdo !== null) {
            $state = ['failures' => 0, 'word' => '', 'since' => 0] + $state;
        }
        if ($written) {
            end_loss_run($folder);
            forget_old_markers();
        }
        // A backlog left for lack of time goes on with the next view.
        set_flush_due($lock, $written ? time() + FLUSH_INTERVAL_SECONDS : time());
    } catch (\Throwable $error) {
        $failures = $state['failures'] + 1;
        $word = failure_word($error, database_file($config()));
        $state = ['failures' => $failures, 'word' => $word, 'since' => $state['since'] ?: $now] + $state;
        set_flush_due($lock, time() + retry_wait($failures));
    }
    if ($state !== read_state($folder)) {
        write_state($folder, $state);
    }
    return $written;
}

/** Seconds before the next try after $failures failed flushes in a row: 1, 2, 4, ... 60. */
function retry_wait(int $failures): int
{
    return min(MAX_RETRY_WAIT_SECONDS, 1 << min(6, $failures - 1));
}

/** The batch files of a folder, oldest first. */
function waiting_batches(string $folder): array
{
    $files = glob("$folder/" . BATCH_PATTERN) ?: [];
    sort($files, SORT_STRING);
    return array_map('basename', $files);
}

/**
 * Renames the incoming file to a new batch under its lock, so that every view is either in
 * the batch or comes to the next incoming file; the batch's name, or null when no view waits.
 */
function move_incoming_aside(string $folder): ?string
{
    $file = "$folder/" . INCOMING_FILE;
    $handle = @fopen($file, 'rb');
    if ($handle === false) {
        return null;
    }
    try {
        if (!flock($handle, LOCK_EX) || fstat($handle)['size'] <= strlen(SPOOL_HEADER)) {
            return null;
        }
        $name = sprintf('batch-%016d-%s.php', (int)(microtime(true) * 1e6), bin2hex(random_bytes(4)));
        return @rename($file, "$folder/$name") ? $name : null;
    } finally {
        fclose($handle);
    }
}

/** The lines of a batch file, without its first line. */
function batch_lines(string $folder, string $batch): array
{
    $text = @file_get_contents("$folder/$batch");
    if ($text === false || strlen($text) <= strlen(SPOOL_HEADER)) {
        return [];
    }
    $lines = explode("\n", substr($text, strlen(SPOOL_HEADER)));
    if (end($lines) === '') {
        array_pop($lines);
    }
    return $lines;
}

/**
 * Writes one batch, part after part, each once; removes its file when all are written. False
 * when $deadline came first (the parts written so far are noted in $state).
 */
function write_batch(PDO $pdo, string $folder, string $batch, array &$state, float $deadline, ?callable $hook,
    ?array $hosts = null): bool
{
    $parts = array_chunk(batch_lines($folder, $batch), PART_VIEWS);
    $first = (int)($state['partial'][$batch] ?? 0);
    for ($part = $first; $part < count($parts); ++$part) {
        if ($part > $first && microtime(true) >= $deadline) {
            $state['partial'][$batch] = $part;
            return false;
        }
        $views = [];
        $damaged = 0;
        foreach ($parts[$part] as $line) {
            $view = read_record($line);
            if ($view === null) {
                ++$damaged;
            } else {
                $views[] = $view;
            }
        }
        $sums = add_up_views($views);
        if (write_part($pdo, batch_id($batch, $part), $sums, $state['forget'], $deadline, $hook, $hosts)) {
            $state['forget'] = [];
            for ($i = 0; $i < $damaged; ++$i) {
                count_loss($folder, DAMAGED_VIEW, time());
            }
        }
    }
    @unlink("$folder/$batch");
    unset($state['partial'][$batch]);
    for ($part = 0; $part < count($parts); ++$part) {
        $state['forget'][] = bin2hex(batch_id($batch, $part));
    }
    return true;
}

/** The id a part of a batch is recorded by in the database. */
function batch_id(string $batch, int $part): string
{
    return sha1("$batch:$part", true);
}

/**
 * Writes the sums of one part in a transaction that records its id, and forgets the ids of
 * batches whose files are gone; false when the id was there: the part was written before.
 * Conflicts are tried again, until CONFLICT_TRIES or $deadline.
 */
function write_part(PDO $pdo, string $id, array $sums, array $forget, float $deadline, ?callable $hook,
    ?array $hosts = null): bool
{
    for ($try = 1;; ++$try) {
        try {
            return with_counter_tables($pdo, static function (PDO $pdo) use ($id, $sums, $forget, $hook, $hosts): bool {
                $pdo->beginTransaction();
                $claim = $pdo->prepare(claim_batch_sql($pdo));
                $claim->execute([$id, time()]);
                if ($claim->rowCount() !== 1) {
                    $pdo->rollBack();
                    return false;
                }
                foreach (array_chunk($forget, VALUES_PER_LIST) as $chunk) {
                    $marks = implode(', ', array_fill(0, count($chunk), '?'));
                    $pdo->prepare("DELETE FROM tallywick_batches WHERE id IN ($marks)")
                        ->execute(array_map('hex2bin', $chunk));
                }
                write_sums($pdo, $sums, $hosts);
                if ($hook !== null) {
                    $hook('committing');
                }
                $pdo->commit();
                if ($hook !== null) {
                    $hook('committed');
                }
                return true;
            });
        } catch (\PDOException $error) {
            if ($pdo->inTransaction()) {
                try {
                    $pdo->rollBack();
                } catch (\PDOException) {
                    // The server ended it already.
                }
            }
            $left = $deadline - microtime(true);
            if (!is_conflict($error) || $try >= CONFLICT_TRIES || $left <= 0) {
                throw $error;
            }
            usleep(min(random_int(2000, 8000) * $try, (int)($left * 1e6)));
        }
    }
}

/** True for a failure that goes away when the transaction is tried again. */
function is_conflict(\PDOException $error): bool
{
    $code = $error->errorInfo[1] ?? null;
    return in_array($code, [1213, 1205], true) // deadlock or certification failure, lock wait
        || ($error->errorInfo[0] ?? '') === '40001'
        || ($code === 5 || $code === 6) && is_string($error->errorInfo[0] ?? null) // SQLite busy or locked
        // The server rolled the transaction back under us (a cluster's conflict, a timeout).
        || str_contains($error->getMessage(), 'no active transaction');
}

/** Ends the run of losses: the spool has been emptied, so the next loss begins a new one. */
function end_loss_run(string $folder): void
{
    if (read_losses($folder)[5] === 0) {
        change_losses($folder, static fn (array $lost): array => [...array_slice($lost, 0, 5), 1]);
    }
}

/** Removes the failure markers that earlier versions of the counter left beside the scripts. */
function forget_old_markers(): void
{
    foreach ([__DIR__ . '/lastfailure.txt',
        sys_get_temp_dir() . '/tallywick-' . substr(sha1(__DIR__), 0, 16) . '-lastfailure.txt'] as $file) {
        if (is_file($file)) {
            @unlink($file);
        }
    }
}

// ---------------------------------------------------------------------------------------
// What waits and what was lost

/**
 * The spool folders together: views waiting and since when, their bytes and the spool's
 * room, the word of the last failed flush, and the losses (the latest run of them).
 */
function spool_report(): array
{
    $report = ['waiting' => 0, 'since' => 0, 'word' => '', 'bytes' => 0, 'room' => 2 * MAX_SPOOL_FILE_BYTES,
        'lost' => 0, 'lostrun' => 0, 'lostfirst' => 0, 'lostlast' => 0, 'lostwhy' => ''];
    foreach (spool_folders() as $folder) {
        if (!is_file("$folder/" . LOCK_FILE)) {
            continue;
        }
        $state = read_state($folder);
        foreach ([...waiting_batches($folder), INCOMING_FILE] as $file) {
            $lines = batch_lines($folder, $file);
            $written = $file === INCOMING_FILE ? 0 : (int)($state['partial'][$file] ?? 0) * PART_VIEWS;
            if (count($lines) <= $written) {
                continue;
            }
            $report['waiting'] += count($lines) - $written;
            $report['bytes'] += (int)@filesize("$folder/$file") - strlen(SPOOL_HEADER);
            $first = read_record($lines[$written]);
            if ($first !== null && ($report['since'] === 0 || $first['time'] < $report['since'])) {
                $report['since'] = $first['time'];
            }
        }
        if ($state['failures'] > 0) {
            $report['word'] = $state['word'];
        }
        [$total, $run, $first, $last, $word] = read_losses($folder);
        $report['lost'] += $total;
        if ($run > 0 && $last >= $report['lostlast']) {
            $report = ['lostrun' => $run, 'lostfirst' => $first, 'lostlast' => $last, 'lostwhy' => $word] + $report;
        }
    }
    return $report;
}
