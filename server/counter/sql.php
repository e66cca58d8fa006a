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
