<?php
// Every statement whose words differ between SQLite and MySQL/MariaDB, in one place: the
// tables, and the statements that add a view to its rows. The rest of the scripts speak the
// SQL both understand.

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
            PRIMARY KEY (page, hour))',
    ];
}

/**
 * Adds one hit to the page of a URL hash and URL, making its record if it has none. SQLite
 * returns the page's code and hits; on MySQL the code is the last insert id, and one
 * affected row means a new record.
 */
function page_hit_sql(PDO $pdo): string
{
    return is_sqlite($pdo)
        ? 'INSERT INTO tallywick_pages (urlhash, url, hits) VALUES (?, ?, 1)
           ON CONFLICT (urlhash) DO UPDATE SET hits = hits + 1 RETURNING id, hits'
        : 'INSERT INTO tallywick_pages (urlhash, url, hits) VALUES (?, ?, 1)
           ON DUPLICATE KEY UPDATE hits = hits + 1, id = LAST_INSERT_ID(id)';
}

/**
 * Adds one hit to a referer of a page (page, hash, domain, keyword, advertising), making its
 * record if it has none. SQLite returns the hits; on MySQL one affected row means a new record.
 */
function referer_hit_sql(PDO $pdo): string
{
    return is_sqlite($pdo)
        ? 'INSERT INTO tallywick_referers (page, refhash, domain, keyword, advertising, hits)
           VALUES (?, ?, ?, ?, ?, 1) ON CONFLICT (page, refhash) DO UPDATE SET hits = hits + 1 RETURNING hits'
        : 'INSERT INTO tallywick_referers (page, refhash, domain, keyword, advertising, hits)
           VALUES (?, ?, ?, ?, ?, 1) ON DUPLICATE KEY UPDATE hits = hits + 1';
}

/** Adds one hit to the bucket of a page and an hour. */
function page_hour_hit_sql(PDO $pdo): string
{
    return is_sqlite($pdo)
        ? 'INSERT INTO tallywick_page_hours (page, hour, hits) VALUES (?, ?, 1)
           ON CONFLICT (page, hour) DO UPDATE SET hits = hits + 1'
        : 'INSERT INTO tallywick_page_hours (page, hour, hits) VALUES (?, ?, 1)
           ON DUPLICATE KEY UPDATE hits = hits + 1';
}

/**
 * Adds to the site's row of an hour (hour, hits, robots, new pages, new referers). SQLite
 * returns the pages and referers the hour made so far; MySQL takes the four numbers twice.
 */
function site_hour_sql(PDO $pdo): string
{
    return is_sqlite($pdo)
        ? 'INSERT INTO tallywick_hours (hour, hits, robots, newpages, newreferers) VALUES (?, ?, ?, ?, ?)
           ON CONFLICT (hour) DO UPDATE SET hits = hits + excluded.hits, robots = robots + excluded.robots,
               newpages = newpages + excluded.newpages, newreferers = newreferers + excluded.newreferers
           RETURNING newpages, newreferers'
        : 'INSERT INTO tallywick_hours (hour, hits, robots, newpages, newreferers) VALUES (?, ?, ?, ?, ?)
           ON DUPLICATE KEY UPDATE hits = hits + ?, robots = robots + ?, newpages = newpages + ?,
               newreferers = newreferers + ?';
}
