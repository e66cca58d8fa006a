<?php
// How many copies of a product ask for news, without keeping anything that names one. A copy
// is known for one day (UTC) only, by a hash of its address and user agent under a salt that
// is replaced, and so lost, on the first request or page view of the next day; that day's
// copies are then added up into counts per version and their hashes deleted.

declare(strict_types=1);

namespace Tallywick\News;

use PDO;

require_once __DIR__ . '/newsdb.php';

// What the program sends as "appversion": a version such as 2.01. Anything else is not counted as one.
const VERSION_PATTERN = '/^[0-9A-Za-z.+_-]{1,20}$/';

function is_sqlite(PDO $pdo): bool
{
    return $pdo->getAttribute(PDO::ATTR_DRIVER_NAME) === 'sqlite';
}

/**
 * Today's salt. On a new day the days before are added up, their copies forgotten and a new
 * salt drawn, once, however many requests arrive together.
 */
function reach_salt(PDO $pdo, string $today): string
{
    return with_news_tables($pdo, static function (PDO $pdo) use ($today): string {
        $read = static function (bool $lock) use ($pdo): array|false {
            $rows = $pdo->query('SELECT day, salt FROM tallywick_news_reach_salt WHERE id = 1'
                . ($lock && !is_sqlite($pdo) ? ' FOR UPDATE' : ''));
            $row = $rows->fetch(PDO::FETCH_NUM);
            $rows->closeCursor();
            return $row;
        };
        $row = $read(false);
        if ($row !== false && (string)$row[0] === $today) {
            return (string)$row[1];
        }
        // SQLite takes its write lock at the start, so two requests never both add the days up.
        is_sqlite($pdo) ? $pdo->exec('BEGIN IMMEDIATE') : $pdo->beginTransaction();
        $end = static fn (string $how) => is_sqlite($pdo) ? $pdo->exec($how) : ($how === 'COMMIT' ? $pdo->commit() : $pdo->rollBack());
        try {
            $row = $read(true);
            if ($row !== false && (string)$row[0] === $today) {
                $end('COMMIT');
                return (string)$row[1];
            }
            $pdo->prepare(
                'INSERT INTO tallywick_news_reach_days (day, publisher, prodcode, version, copies, requests)
                 SELECT day, publisher, prodcode, version, COUNT(*), SUM(requests) FROM tallywick_news_reach_copies
                 WHERE day < ? GROUP BY day, publisher, prodcode, version'
            )->execute([$today]);
            $pdo->prepare('DELETE FROM tallywick_news_reach_copies WHERE day < ?')->execute([$today]);
            $salt = random_bytes(32);
            $pdo->exec('DELETE FROM tallywick_news_reach_salt');
            $pdo->prepare('INSERT INTO tallywick_news_reach_salt (id, day, salt) VALUES (1, ?, ?)')
                ->execute([$today, $salt]);
            $end('COMMIT');
            return $salt;
        } catch (\Throwable $error) {
            try {
                $end('ROLLBACK');
            } catch (\Throwable) {
                // The first failure is the one worth reporting.
            }
            throw $error;
        }
    });
}

/**
 * Counts a news request of a known product. Never lets a failure reach the reply: the
 * news matter more than their count.
 */
function count_request(PDO $pdo, array $product): void
{
    [$publisher, $prodcode] = $product;
    $version = field('appversion') ?? '';
    $version = preg_match(VERSION_PATTERN, $version) ? $version : '';
    $address = (string)($_SERVER['REMOTE_ADDR'] ?? '');
    $agent = (string)($_SERVER['HTTP_USER_AGENT'] ?? '');
    try {
        $today = gmdate('Y-m-d');
        $copy = substr(hash_hmac('sha256', $address . "\n" . $agent, reach_salt($pdo, $today), true), 0, 16);
        $statement = is_sqlite($pdo)
            ? 'INSERT INTO tallywick_news_reach_copies (day, publisher, prodcode, copy, version, requests)
               VALUES (?, ?, ?, ?, ?, 1)
               ON CONFLICT (day, publisher, prodcode, copy) DO UPDATE SET requests = requests + 1,
               version = CASE WHEN excluded.version = \'\' THEN version ELSE excluded.version END'
            : 'INSERT INTO tallywick_news_reach_copies (day, publisher, prodcode, copy, version, requests)
               VALUES (?, ?, ?, ?, ?, 1)
               ON DUPLICATE KEY UPDATE requests = requests + 1,
               version = IF(VALUES(version) = \'\', version, VALUES(version))';
        with_news_tables($pdo, static fn (PDO $pdo) => $pdo->prepare($statement)
            ->execute([$today, $publisher, $prodcode, $copy, $version]));
    } catch (\Throwable) {
        // Not counted.
    }
}

/**
 * The reach of every product, newest day first: [publisher, prodcode, day, requests, copies,
 * [version => copies]], "" standing for copies that did not say their version.
 */
function reach(PDO $pdo, int $days): array
{
    $today = gmdate('Y-m-d');
    reach_salt($pdo, $today);
    $since = gmdate('Y-m-d', time() - ($days - 1) * 86400);
    $rows = with_news_tables($pdo, static function (PDO $pdo) use ($since): array {
        $rows = $pdo->prepare(
            'SELECT publisher, prodcode, day, version, copies, requests FROM tallywick_news_reach_days WHERE day >= ?
             UNION ALL
             SELECT publisher, prodcode, day, version, COUNT(*), SUM(requests) FROM tallywick_news_reach_copies
             WHERE day >= ? GROUP BY publisher, prodcode, day, version
             ORDER BY 1, 2, 3 DESC'
        );
        $rows->execute([$since, $since]);
        return $rows->fetchAll(PDO::FETCH_NUM);
    });
    $reach = [];
    foreach ($rows as [$publisher, $prodcode, $day, $version, $copies, $requests]) {
        $key = $publisher . "\0" . $prodcode . "\0" . $day;
        $reach[$key] ??= [(string)$publisher, (string)$prodcode, (string)$day, 0, 0, []];
        $reach[$key][3] += (int)$requests;
        $reach[$key][4] += (int)$copies;
        $reach[$key][5][(string)$version] = ($reach[$key][5][(string)$version] ?? 0) + (int)$copies;
    }
    return array_values($reach);
}
