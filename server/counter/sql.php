<?php
// Every statement whose words differ between SQLite and MySQL/MariaDB, in one place: the
// tables, adding to rows that may be there already, and how long to wait for a held row.
// The rest of the scripts speak the SQL both understand.

declare(strict_types=1);

namespace Tallywick\Counter;

use PDO;

function is_sqlite(PDO $pdo): bool
{
    return $pdo->getAttribute(PDO::ATTR_DRIVER_NAME) === 'sqlite';
}

/** The statements that create the tables where they are missing (schema.sql holds the same). */
function schema(PDO $pdo): array
{
    if (is_sqlite($pdo)) {
        return [
            'CREATE TABLE IF NOT EXISTS tallywick_pages (
                id INTEGER PRIMARY KEY AUTOINCREMENT,
                urlhash BLOB NOT NULL UNIQUE,
                url BLOB NOT NULL,
                hits INTEGER NOT NULL DEFAULT 0)',
            'CREATE TABLE IF NOT EXISTS tallywick_referers (
                id INTEGER PRIMARY KEY AUTOINCREMENT,
                page INTEGER NOT NULL,
                refhash BLOB NOT NULL,
                domain BLOB NOT NULL,
                keyword BLOB NOT NULL,
                advertising INTEGER NOT NULL,
                hits INTEGER NOT NULL DEFAULT 0,
                UNIQUE (page, refhash))',
            'CREATE TABLE IF NOT EXISTS tallywick_hours (
                hour INTEGER PRIMARY KEY,
                hits INTEGER NOT NULL DEFAULT 0,
                robots INTEGER NOT NULL DEFAULT 0,
                newpages INTEGER NOT NULL DEFAULT 0,
                newreferers INTEGER NOT NULL DEFAULT 0)',
            'CREATE TABLE IF NOT EXISTS tallywick_page_hours (
                page INTEGER NOT NULL,
                hour INTEGER NOT NULL,
                hits INTEGER NOT NULL DEFAULT 0,
                PRIMARY KEY (page, hour)) WITHOUT ROWID',
            'CREATE TABLE IF NOT EXISTS tallywick_batches (
                id BLOB NOT NULL PRIMARY KEY,
                written INTEGER NOT NULL) WITHOUT ROWID',
            'CREATE TABLE IF NOT EXISTS tallywick_robot_hours (
                hour INTEGER NOT NULL,
                kind TEXT NOT NULL,
                hits INTEGER NOT NULL DEFAULT 0,
                PRIMARY KEY (hour, kind)) WITHOUT ROWID',
            // Edge hours of a period are summed over every page: found by their hour.
            'CREATE INDEX IF NOT EXISTS tallywick_page_hours_hour ON tallywick_page_hours (hour)',
            'CREATE TABLE IF NOT EXISTS tallywick_page_days (
                day INTEGER NOT NULL,
                page INTEGER NOT NULL,
                hits INTEGER NOT NULL DEFAULT 0,
                referred INTEGER NOT NULL DEFAULT 0,
                PRIMARY KEY (day, page)) WITHOUT ROWID',
            'CREATE INDEX IF NOT EXISTS tallywick_page_days_page ON tallywick_page_days (page)',
            'CREATE TABLE IF NOT EXISTS tallywick_page_months (
                month INTEGER NOT NULL,
                page INTEGER NOT NULL,
                hits INTEGER NOT NULL DEFAULT 0,
                referred INTEGER NOT NULL DEFAULT 0,
                PRIMARY KEY (month, page)) WITHOUT ROWID',
            'CREATE INDEX IF NOT EXISTS tallywick_page_months_page ON tallywick_page_months (page)',
            'CREATE TABLE IF NOT EXISTS tallywick_referer_days (
                day INTEGER NOT NULL,
                referer INTEGER NOT NULL,
                page INTEGER NOT NULL,
                hits INTEGER NOT NULL DEFAULT 0,
                PRIMARY KEY (day, referer)) WITHOUT ROWID',
            'CREATE INDEX IF NOT EXISTS tallywick_referer_days_page ON tallywick_referer_days (page, day)',
        ];
    }
    return [
        'CREATE TABLE IF NOT EXISTS tallywick_pages (
            id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
            urlhash BINARY(20) NOT NULL,
            url VARBINARY(1000) NOT NULL,
            hits INT UNSIGNED NOT NULL DEFAULT 0,
            UNIQUE KEY urlhash (urlhash))',
        'CREATE TABLE IF NOT EXISTS tallywick_referers (
            id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
            page INT UNSIGNED NOT NULL,
            refhash BINARY(20) NOT NULL,
            domain VARBINARY(1000) NOT NULL,
            keyword VARBINARY(1000) NOT NULL,
            advertising TINYINT NOT NULL,
            hits INT UNSIGNED NOT NULL DEFAULT 0,
            UNIQUE KEY pageref (page, refhash))',
        'CREATE TABLE IF NOT EXISTS tallywick_hours (
            hour INT UNSIGNED NOT NULL PRIMARY KEY,
            hits INT UNSIGNED NOT NULL DEFAULT 0,
            robots INT UNSIGNED NOT NULL DEFAULT 0,
            newpages INT UNSIGNED NOT NULL DEFAULT 0,
            newreferers INT UNSIGNED NOT NULL DEFAULT 0)',
        'CREATE TABLE IF NOT EXISTS tallywick_page_hours (
            page INT UNSIGNED NOT NULL,
            hour INT UNSIGNED NOT NULL,
            hits INT UNSIGNED NOT NULL DEFAULT 0,
            PRIMARY KEY (page, hour),
            KEY hour (hour))',
        'CREATE TABLE IF NOT EXISTS tallywick_batches (
            id BINARY(20) NOT NULL PRIMARY KEY,
            written INT UNSIGNED NOT NULL)',
        'CREATE TABLE IF NOT EXISTS tallywick_robot_hours (
            hour INT UNSIGNED NOT NULL,
            kind VARBINARY(16) NOT NULL,
            hits INT UNSIGNED NOT NULL DEFAULT 0,
            PRIMARY KEY (hour, kind))',
        'CREATE TABLE IF NOT EXISTS tallywick_page_days (
            day INT UNSIGNED NOT NULL,
            page INT UNSIGNED NOT NULL,
            hits INT UNSIGNED NOT NULL DEFAULT 0,
            referred INT UNSIGNED NOT NULL DEFAULT 0,
            PRIMARY KEY (day, page),
            KEY page (page))',
        'CREATE TABLE IF NOT EXISTS tallywick_page_months (
            month INT UNSIGNED NOT NULL,
            page INT UNSIGNED NOT NULL,
            hits INT UNSIGNED NOT NULL DEFAULT 0,
            referred INT UNSIGNED NOT NULL DEFAULT 0,
            PRIMARY KEY (month, page),
            KEY page (page))',
        'CREATE TABLE IF NOT EXISTS tallywick_referer_days (
            day INT UNSIGNED NOT NULL,
            referer INT UNSIGNED NOT NULL,
            page INT UNSIGNED NOT NULL,
            hits INT UNSIGNED NOT NULL DEFAULT 0,
            PRIMARY KEY (day, referer),
            KEY pageday (page, day))',
    ];
}

/**
 * Brings the tables of an earlier version up to this one, after the missing tables were made:
 * the hour key of the page hours (made with the table since), and the page days and months
 * filled once from the page hours, so that periods from before the upgrade sum up exactly.
 * Days and months are written with page hours and deleted with them: while page hours exist,
 * empty days or months can only be new ones.
 */
function upgrade_tables(PDO $pdo): void
{
    if (!is_sqlite($pdo)) {
        try {
            $pdo->exec('ALTER TABLE tallywick_page_hours ADD KEY hour (hour)');
        } catch (\PDOException $error) {
            if (($error->errorInfo[1] ?? null) !== 1061) { // the key is there already
                throw $error;
            }
        }
    }
    $pdo->exec(
        'INSERT INTO tallywick_page_days (day, page, hits)
         SELECT hour - hour % 86400, page, SUM(hits) FROM tallywick_page_hours
         WHERE NOT EXISTS (SELECT 1 FROM tallywick_page_days) GROUP BY hour - hour % 86400, page'
    );
    $empty = $pdo->query('SELECT 1 FROM tallywick_page_months LIMIT 1')->fetchAll() === [];
    $days = $pdo->query('SELECT MIN(day), MAX(day) FROM tallywick_page_days')->fetchAll(PDO::FETCH_NUM)[0];
    if (!$empty || $days[0] === null) {
        return;
    }
    $fill = $pdo->prepare(
        'INSERT INTO tallywick_page_months (month, page, hits, referred)
         SELECT ?, page, SUM(hits), SUM(referred) FROM tallywick_page_days WHERE day >= ? AND day < ? GROUP BY page'
    );
    for ($month = month_of((int)$days[0]); $month <= (int)$days[1]; $month = next_month($month)) {
        $fill->execute([$month, $month, next_month($month)]);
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

/**
 * An INSERT of $rows rows of $columns into $table that, for a row whose $key is there
 * already, adds the new values of the $added columns to it instead.
 */
function add_rows_sql(PDO $pdo, string $table, array $columns, array $key, array $added, int $rows): string
{
    $marks = '(' . implode(', ', array_fill(0, count($columns), '?')) . ')';
    $insert = "INSERT INTO $table (" . implode(', ', $columns) . ') VALUES '
        . implode(', ', array_fill(0, $rows, $marks));
    if (is_sqlite($pdo)) {
        $sums = array_map(static fn (string $column): string => "$column = $column + excluded.$column", $added);
        return $insert . ' ON CONFLICT (' . implode(', ', $key) . ') DO UPDATE SET ' . implode(', ', $sums);
    }
    $sums = array_map(static fn (string $column): string => "$column = $column + VALUES($column)", $added);
    return $insert . ' ON DUPLICATE KEY UPDATE ' . implode(', ', $sums);
}

/** An INSERT of one batch id and its time that changes no row when the id is there already. */
function claim_batch_sql(PDO $pdo): string
{
    return is_sqlite($pdo)
        ? 'INSERT INTO tallywick_batches (id, written) VALUES (?, ?) ON CONFLICT (id) DO NOTHING'
        : 'INSERT INTO tallywick_batches (id, written) VALUES (?, ?) ON DUPLICATE KEY UPDATE id = id';
}

/**
 * What makes a SELECT in a transaction take the rows it reads, so that nobody deletes them
 * before the transaction ends. SQLite needs none: one writer at a time, and a transaction
 * that read before another's commit cannot write after it.
 */
function locking_read_sql(PDO $pdo): string
{
    return is_sqlite($pdo) ? '' : ' FOR UPDATE';
}

/**
 * Statements that make waiting for a row held by someone else give up at once (a flush in a
 * page's time must not hold the page), or wait up to $seconds.
 */
function lock_wait_sql(PDO $pdo, int $seconds): string
{
    return is_sqlite($pdo)
        ? 'PRAGMA busy_timeout = ' . max(20, $seconds * 1000)
        : "SET SESSION innodb_lock_wait_timeout = $seconds";
}
