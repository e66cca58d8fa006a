<?php
// The counter's database: opening it, making its tables on first use and bringing those of an
// earlier version up to date, and the UTC days and months its sums are kept by.

declare(strict_types=1);

namespace Tallywick\Counter;

use PDO;

require_once __DIR__ . '/database.php';
require_once __DIR__ . '/failures.php';
require_once __DIR__ . '/sql.php';

// Connecting and every wait on the database. A page view gives up soon, so that a hung
// server never holds a page up for long. The program's requests may wait longer, but with a
// connection and a statement each waiting at most this long they answer well inside the
// minute after which the program gives up on them.
const VIEW_TIMEOUT_SECONDS = 1;
const ACTION_TIMEOUT_SECONDS = 10;

/** The settings of config.php beside the scripts; throws NoConfig when there are none. */
function counter_config(): array
{
    $config = \Tallywick\read_config(__DIR__);
    if ($config === null) {
        throw new NoConfig();
    }
    return $config;
}

/** The SQLite file the settings name; null for MySQL or when they name none. */
function database_file(?array $config): ?string
{
    try {
        return $config === null ? null : \Tallywick\sqlite_path($config, __DIR__);
    } catch (\RuntimeException) {
        return null;
    }
}

/**
 * The database of these settings, for counting a view (quick to give up, a few rows) or for
 * the program's requests; throws on any failure.
 */
function open_database(array $config, bool $forView): PDO
{
    $pdo = $forView
        ? \Tallywick\connect($config, __DIR__, VIEW_TIMEOUT_SECONDS, false)
        : \Tallywick\connect($config, __DIR__, ACTION_TIMEOUT_SECONDS);
    if (!is_sqlite($pdo)) {
        // Rows are read as they arrive, so a long list is not held twice. Placeholders are
        // filled in by PDO (the default), each value escaped for the binary connection: one
        // round trip a statement instead of two halves the time a counted view takes.
        $pdo->setAttribute(PDO::MYSQL_ATTR_USE_BUFFERED_QUERY, false);
        $pdo->setAttribute(PDO::ATTR_EMULATE_PREPARES, true);
        if (!$forView) {
            read_what_every_node_wrote($pdo);
        }
    }
    return $pdo;
}

/**
 * On a Galera cluster a node applies what the others committed a little later, and under load
 * seconds later: the program's reads first wait until this node has applied every write the
 * cluster committed before them, so views flushed through another web server are seen. A
 * server that is no cluster node ignores the setting; one that does not know it refuses it,
 * and reads as before.
 */
function read_what_every_node_wrote(PDO $pdo): void
{
    try {
        $pdo->exec('SET SESSION wsrep_sync_wait = 1');
    } catch (\PDOException) {
        // Not MariaDB, or a server built without Galera's variables.
    }
}

/**
 * Puts an SQLite database into write-ahead logging, once: the mode stays with the file. A
 * reader of a long list then never holds up the views being counted. A database in use
 * refuses the switch; the next try comes with the program's next check.
 */
function use_write_ahead_log(PDO $pdo): void
{
    if (!is_sqlite($pdo)) {
        return;
    }
    try {
        $mode = $pdo->query('PRAGMA journal_mode')->fetchColumn();
        if (strtolower((string)$mode) !== 'wal') {
            $pdo->query('PRAGMA journal_mode = WAL')->fetchAll();
        }
    } catch (\PDOException) {
        // Counting works without it, only slower under a long read.
    }
}

/** Runs $work, creating the tables first if it fails for want of them. */
function with_counter_tables(PDO $pdo, callable $work): mixed
{
    return \Tallywick\with_tables($pdo, static function (PDO $pdo): array {
        foreach (schema($pdo) as $statement) {
            $pdo->exec($statement);
        }
        upgrade_tables($pdo);
        use_write_ahead_log($pdo);
        return [];
    }, $work);
}

/**
 * Brings the tables of an earlier version up to this one, after the missing tables were made:
 * the hour key of the page hours (made with the table since), and the page days and months
 * made from the page hours, so that periods from before the upgrade sum up exactly.
 */
function upgrade_tables(PDO $pdo): void
{
    if (!is_sqlite($pdo)) {
        try {
            $pdo->exec('ALTER TABLE tallywick_page_hours ADD KEY hour (hour)');
        } catch (\PDOException) {
            // There already; or the user may not alter tables: the key only makes the edge
            // hours of a period quicker to find, and counting must not wait for it.
        }
    }
    fill_page_days($pdo);
}

// The page month row that says the page days and months were made from the page hours: no
// page has code 0, and no period asks for a page by it.
const FILLED_MONTH = 0;
const FILLED_PAGE = 0;

/**
 * Makes the page days and months from the page hours, unless that was done: after an upgrade
 * they lack the days before it, and a fill that failed or was stopped is tried again here.
 * Every flush adds to page hours, days and months in one transaction, so days set to the sums
 * of their hours, and months to those of their days, in one transaction that no flush commits
 * into are right whatever was flushed before or after; the referred views of days are kept.
 */
function fill_page_days(PDO $pdo): void
{
    $filled = $pdo->prepare('SELECT 1 FROM tallywick_page_months WHERE month = ? AND page = ?');
    $filled->execute([FILLED_MONTH, FILLED_PAGE]);
    if ($filled->fetchAll() !== []) {
        return;
    }
    $sqlite = is_sqlite($pdo);
    if ($sqlite) {
        // Taken for writing at once, so no flusher commits between the reads and the writes.
        $pdo->exec('BEGIN IMMEDIATE');
    } else {
        $pdo->beginTransaction();
    }
    try {
        // The page hours are read locking, so a flush waits for the fill or the fill for it.
        $pdo->exec(
            'INSERT INTO tallywick_page_days (day, page, hits)
             SELECT hour - hour % 86400, page, SUM(hits) FROM (
                 SELECT hour, page, hits FROM tallywick_page_hours WHERE 1 = 1' . locking_read_sql($pdo) . '
             ) hours GROUP BY hour - hour % 86400, page'
            . ($sqlite ? ' ON CONFLICT (day, page) DO UPDATE SET hits = excluded.hits'
                : ' ON DUPLICATE KEY UPDATE hits = VALUES(hits)')
        );
        $days = $pdo->query('SELECT MIN(day), MAX(day) FROM tallywick_page_days')->fetchAll(PDO::FETCH_NUM)[0];
        if ($days[0] !== null) {
            $month = $pdo->prepare(
                'INSERT INTO tallywick_page_months (month, page, hits, referred)
                 SELECT ?, page, SUM(hits), SUM(referred) FROM tallywick_page_days WHERE day >= ? AND day < ?
                 GROUP BY page'
                . ($sqlite ? ' ON CONFLICT (month, page) DO UPDATE SET hits = excluded.hits, referred = excluded.referred'
                    : ' ON DUPLICATE KEY UPDATE hits = VALUES(hits), referred = VALUES(referred)')
            );
            for ($first = month_of((int)$days[0]); $first <= (int)$days[1]; $first = next_month($first)) {
                $month->execute([$first, $first, next_month($first)]);
            }
        }
        // Another request may have filled them at the same time, to the same sums.
        $pdo->prepare('INSERT INTO tallywick_page_months (month, page, hits, referred) VALUES (?, ?, 0, 0)'
            . ($sqlite ? ' ON CONFLICT (month, page) DO NOTHING' : ' ON DUPLICATE KEY UPDATE hits = hits'))
            ->execute([FILLED_MONTH, FILLED_PAGE]);
        if ($sqlite) {
            $pdo->exec('COMMIT');
        } else {
            $pdo->commit();
        }
    } catch (\Throwable $error) {
        try {
            if ($sqlite) {
                $pdo->exec('ROLLBACK');
            } elseif ($pdo->inTransaction()) {
                $pdo->rollBack();
            }
        } catch (\Throwable) {
            // The fill's failure is the one worth reporting.
        }
        throw $error;
    }
}

/** The first second (UTC) of the calendar month that holds $time, and of the month after. */
function month_of(int $time): int
{
    return gmmktime(0, 0, 0, (int)gmdate('n', $time), 1, (int)gmdate('Y', $time));
}

function next_month(int $month): int
{
    return gmmktime(0, 0, 0, (int)gmdate('n', $month) + 1, 1, (int)gmdate('Y', $month));
}

/** The UTC day that holds this second, and the first day that begins at or after it. */
function day_of(int $time): int
{
    return $time - $time % 86400;
}

function day_from(int $time): int
{
    return day_of($time + 86399);
}
