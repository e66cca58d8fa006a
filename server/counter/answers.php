<?php
// The work behind the program's requests: the check, the page list, the referers of a page,
// deleting pages, and the hits of each hour.

declare(strict_types=1);

namespace Tallywick\Counter;

use PDO;

require_once __DIR__ . '/flusher.php';

/**
 * Action 1: "OK" when views reach the database now, else the word of what stands in the way.
 * The database must take a view: the check writes what a view writes, in a transaction that
 * it rolls back. The spool must take views, and no view older than this request may still
 * wait ($written: the flush before this request wrote them all).
 */
function check_counting(PDO $pdo, ?string $sqliteFile, bool $written): string
{
    // A full disk fails the test write with "disk I/O error" as often as with "full".
    if ($sqliteFile !== null && no_room_for($sqliteFile)) {
        return DISK_FULL;
    }
    use_write_ahead_log($pdo);
    $probe = [
        'time' => time(),
        'robot' => '',
        'host' => 'check.tallywick',
        'url' => 'tallywick:check',
        'referer' => ['domain' => 'check.tallywick', 'keyword' => '', 'advertising' => 0],
    ];
    with_counter_tables($pdo, static function (PDO $pdo) use ($probe): void {
        $pdo->beginTransaction();
        write_sums($pdo, add_up_views([$probe]));
        $pdo->rollBack();
    });
    if (!spool_takes_views()) {
        return COUNT_FAILED;
    }
    return $written ? ANSWER_OK : WAITING;
}

/**
 * Action 6: one record of STATE_COLUMNS. $pdo is null while the database cannot be opened;
 * $failure is then its word, which keeps any views waiting.
 */
function counter_state(?PDO $pdo, string $failure): string
{
    $spool = spool_report();
    $historyFrom = $referersFrom = '';
    if ($pdo !== null) {
        try {
            $historyFrom = first_value($pdo, 'SELECT MIN(hour) FROM tallywick_hours');
            $referersFrom = first_value($pdo, 'SELECT MIN(day) FROM tallywick_referer_days');
        } catch (\PDOException) {
            // A counter without hours or referer days yet.
        }
    }
    $waiting = $spool['waiting'] > 0;
    $state = [
        'now' => time(),
        'waiting' => $spool['waiting'],
        'waitingsince' => $waiting ? $spool['since'] : '',
        'waitingwhy' => $waiting ? ($failure ?: $spool['word']) : '',
        'lost' => $spool['lost'],
        'lostrun' => $spool['lostrun'],
        'lostfirst' => $spool['lostfirst'] ?: '',
        'lostlast' => $spool['lostlast'] ?: '',
        'lostwhy' => $spool['lostwhy'],
        'historyfrom' => $historyFrom,
        'spoolbytes' => $spool['bytes'],
        'spoolroom' => $spool['room'],
        'referersfrom' => $referersFrom,
    ];
    return list_answer([answer_record(array_map(static fn (string $column): mixed => $state[$column], STATE_COLUMNS))]);
}

/** The one value a query gives (the first hour the counter keeps hits of, ...), '' for none. */
function first_value(PDO $pdo, string $query): string
{
    $row = $pdo->prepare($query);
    $row->execute();
    $value = $row->fetchColumn();
    $row->closeCursor();
    return $value === null || $value === false ? '' : (string)$value;
}

/** The rows of a statement as an answer's records, their columns in the answer's order. */
function rows_answer(\PDOStatement $rows): string
{
    $answer = '';
    while (($row = $rows->fetch(PDO::FETCH_NUM)) !== false) {
        $answer .= answer_record($row) . '^';
    }
    return $answer === '' ? ANSWER_OK : $answer . ANSWER_OK;
}

function page_list(PDO $pdo): string
{
    return with_counter_tables($pdo, static function (PDO $pdo): string {
        $rows = $pdo->prepare('SELECT id, url, hits FROM tallywick_pages ORDER BY id');
        $rows->execute();
        return rows_answer($rows);
    });
}

/**
 * The referers of one page of one kind (advertising or not): one row per (domain, keyword)
 * pair, per domain, or per keyword, most hits first. The type flag is "1" for
 * non-advertising referers, "2" for advertising ones; a grouped row carries the lowest
 * record code of its group.
 */
function referer_list(PDO $pdo, int $page, int $queryType, bool $advertising): string
{
    // Grouped and sorted here, not in the database: databases sort rows that carry long byte
    // values slowly (a page with 100,000 referers took several times as long), and this way
    // both databases give the same order.
    $rows = with_counter_tables($pdo, static function (PDO $pdo) use ($page, $advertising): \PDOStatement {
        $rows = $pdo->prepare(
            'SELECT id, domain, keyword, hits FROM tallywick_referers WHERE page = ? AND advertising = ?'
        );
        $rows->execute([$page, $advertising ? 1 : 0]);
        return $rows;
    });
    $flag = $advertising ? REFERERS_ADVERTISING : REFERERS_NOT_ADVERTISING;
    $records = [];
    if ($queryType === 0) {
        // Hit counts are few distinct numbers: rows go into one bucket per count.
        $byHits = [];
        while (($row = $rows->fetch(PDO::FETCH_NUM)) !== false) {
            [$id, $domain, $keyword, $hits] = $row;
            $byHits[(int)$hits][] = answer_record([$id, $domain, $keyword, $flag, $hits]);
        }
        krsort($byHits, SORT_NUMERIC);
        foreach ($byHits as $bucket) {
            $records[] = implode('^', $bucket);
        }
    } else {
        $column = $queryType === 1 ? 1 : 2;
        $sums = $firstCodes = [];
        while (($row = $rows->fetch(PDO::FETCH_NUM)) !== false) {
            $key = $row[$column];
            $sums[$key] = ($sums[$key] ?? 0) + (int)$row[3];
            $firstCodes[$key] = min($firstCodes[$key] ?? PHP_INT_MAX, (int)$row[0]);
        }
        arsort($sums, SORT_NUMERIC);
        foreach ($sums as $key => $total) {
            // A key that looks like a number came back as an integer; it prints the same.
            [$domain, $keyword] = $queryType === 1 ? [$key, ''] : ['', $key];
            $records[] = answer_record([$firstCodes[$key], $domain, $keyword, $flag, $total]);
        }
    }
    return list_answer($records);
}

/**
 * Deletes the pages with these codes, their referers and their hours and days, and takes their hits
 * out of the site's hours; null deletes every page and every hour, the robots' included.
 * Pages go first and the site's hours last, in the order in which a view takes its rows, so
 * that the two never wait on each other in a circle.
 */
function delete_pages(PDO $pdo, ?array $pageIds): void
{
    with_counter_tables($pdo, static function (PDO $pdo) use ($pageIds): void {
        $pdo->beginTransaction();
        if ($pageIds === null) {
            foreach (['tallywick_pages', 'tallywick_referers'] as $table) {
                $pdo->prepare("DELETE FROM $table")->execute();
            }
            $counts = ['tallywick_referer_days', 'tallywick_page_hours', 'tallywick_page_days', 'tallywick_page_months',
                'tallywick_hours', 'tallywick_robot_hours'];
            if (is_sqlite($pdo)) {
                // Emptying a whole table is quick in SQLite: its pages are handed back at once.
                foreach ($counts as $table) {
                    $pdo->prepare("DELETE FROM $table")->execute();
                }
                $pdo->commit();
                return;
            }
            $pdo->commit();
            // Millions of hours take MySQL longer to delete one by one than the program waits:
            // emptied at once where the user may, row by row where not. They belong to no page now.
            foreach ($counts as $table) {
                try {
                    $pdo->exec("TRUNCATE TABLE $table");
                } catch (\PDOException) {
                    $pdo->prepare("DELETE FROM $table")->execute();
                }
            }
            return;
        }
        $chunks = [];
        foreach (array_chunk(array_values(array_unique($pageIds)), 500) as $chunk) {
            $chunks[] = [$chunk, implode(',', array_fill(0, count($chunk), '?'))];
        }
        foreach ($chunks as [$chunk, $marks]) {
            $pdo->prepare("DELETE FROM tallywick_pages WHERE id IN ($marks)")->execute($chunk);
        }
        // No view adds to these pages any more: their hours stand still while they are summed.
        $sums = hits_by_hour($pdo, $pageIds, 0, PHP_INT_MAX);
        foreach ($chunks as [$chunk, $marks]) {
            foreach (['tallywick_referers', 'tallywick_referer_days', 'tallywick_page_hours', 'tallywick_page_days',
                'tallywick_page_months'] as $table) {
                $pdo->prepare("DELETE FROM $table WHERE page IN ($marks)")->execute($chunk);
            }
        }
        $subtract = $pdo->prepare(
            'UPDATE tallywick_hours SET hits = CASE WHEN hits > ? THEN hits - ? ELSE 0 END WHERE hour = ?'
        );
        foreach ($sums as $hour => $hits) {
            $subtract->execute([$hits, $hits, $hour]);
        }
        $pdo->commit();
    });
}

// The longest stretch one request may ask for: eleven years of hours.
const MAX_HISTORY_HOURS = 100000;

/**
 * The hits of the pages with these codes in each hour from $from to $to that has any, added
 * up over the pages: hour => hits, in ascending hours.
 */
function hits_by_hour(PDO $pdo, array $pageIds, int $from, int $to): array
{
    $sums = [];
    foreach (array_chunk(array_values(array_unique($pageIds)), 500) as $chunk) {
        $marks = implode(',', array_fill(0, count($chunk), '?'));
        $rows = $pdo->prepare(
            "SELECT hour, SUM(hits) FROM tallywick_page_hours
             WHERE page IN ($marks) AND hour >= ? AND hour <= ? GROUP BY hour"
        );
        $rows->execute([...$chunk, $from, $to]);
        while (($row = $rows->fetch(PDO::FETCH_NUM)) !== false) {
            $sums[(int)$row[0]] = ($sums[(int)$row[0]] ?? 0) + (int)$row[1];
        }
    }
    ksort($sums, SORT_NUMERIC);
    return $sums;
}

/**
 * Action 5: one record "hour","hits" for each hour from $from to $to that has hits, in
 * ascending hours. The site's own hours answer for the whole site, whatever its number of
 * pages; the robots have their own column there.
 */
function history(PDO $pdo, ?array $pageIds, bool $robots, int $from, int $to): string
{
    return with_counter_tables($pdo, static function (PDO $pdo) use ($pageIds, $robots, $from, $to): string {
        if ($pageIds === null) {
            $column = $robots ? 'robots' : 'hits';
            $rows = $pdo->prepare(
                "SELECT hour, $column FROM tallywick_hours WHERE hour >= ? AND hour <= ? AND $column > 0 ORDER BY hour"
            );
            $rows->execute([$from, $to]);
            return rows_answer($rows);
        }
        $records = [];
        foreach (hits_by_hour($pdo, $pageIds, $from, $to) as $hour => $hits) {
            if ($hits > 0) {
                $records[] = answer_record([$hour, $hits]);
            }
        }
        return list_answer($records);
    });
}

/**
 * Action 7: one record "kind","hits" for each kind of robot with views from $from to $to,
 * most views first. Views of robots from before their kinds were kept are in the robots'
 * hours of action 5 only.
 */
function robot_kinds(PDO $pdo, int $from, int $to): string
{
    return with_counter_tables($pdo, static function (PDO $pdo) use ($from, $to): string {
        $rows = $pdo->prepare(
            'SELECT kind, SUM(hits) FROM tallywick_robot_hours WHERE hour >= ? AND hour <= ?
             GROUP BY kind HAVING SUM(hits) > 0 ORDER BY SUM(hits) DESC, kind'
        );
        $rows->execute([$from, $to]);
        return rows_answer($rows);
    });
}

/**
 * Action 8: the site's hits and robots in each bucket between the bounds, every bucket in
 * order, empty ones too. An hour counts in the bucket that holds its first second.
 */
function site_buckets(PDO $pdo, array $bounds): string
{
    return with_counter_tables($pdo, static function (PDO $pdo) use ($bounds): string {
        $buckets = count($bounds) - 1;
        $hits = $robots = array_fill(0, $buckets, 0);
        $rows = $pdo->prepare(
            'SELECT hour, hits, robots FROM tallywick_hours WHERE hour >= ? AND hour < ? ORDER BY hour'
        );
        $rows->execute([$bounds[0], $bounds[$buckets]]);
        $i = 0;
        while (($row = $rows->fetch(PDO::FETCH_NUM)) !== false) {
            while ((int)$row[0] >= $bounds[$i + 1]) {
                ++$i;
            }
            $hits[$i] += (int)$row[1];
            $robots[$i] += (int)$row[2];
        }
        $records = [];
        for ($i = 0; $i < $buckets; ++$i) {
            $records[] = answer_record([$bounds[$i], $hits[$i], $robots[$i]]);
        }
        return list_answer($records);
    });
}

/**
 * Adds each page's hits of the hours from $from up to (not with) $end to $sums: page => hits.
 * The hours of a day or two at most: whole days come from the page days.
 */
function add_page_hours(PDO $pdo, int $from, int $end, array &$sums): void
{
    if ($from >= $end) {
        return;
    }
    $rows = $pdo->prepare('SELECT page, SUM(hits) FROM tallywick_page_hours WHERE hour >= ? AND hour < ? GROUP BY page');
    $rows->execute([$from, $end]);
    while (($row = $rows->fetch(PDO::FETCH_NUM)) !== false) {
        $sums[(int)$row[0]] = ($sums[(int)$row[0]] ?? 0) + (int)$row[1];
    }
}

/**
 * Adds each page's sums of a range of days (or months) to $sums: page => [hits, referred].
 * Hits count only for the days from $hitsFrom up to (not with) $hitsEnd.
 */
function add_page_days(PDO $pdo, string $table, string $column, int $from, int $end, int $hitsFrom, int $hitsEnd,
    array &$sums): void
{
    if ($from >= $end) {
        return;
    }
    $rows = $pdo->prepare(
        "SELECT page, SUM(CASE WHEN $column >= ? AND $column < ? THEN hits ELSE 0 END), SUM(referred)
         FROM $table WHERE $column >= ? AND $column < ? GROUP BY page"
    );
    $rows->execute([$hitsFrom, $hitsEnd, $from, $end]);
    while (($row = $rows->fetch(PDO::FETCH_NUM)) !== false) {
        $sum = &$sums[(int)$row[0]];
        $sum = [($sum[0] ?? 0) + (int)$row[1], ($sum[1] ?? 0) + (int)$row[2]];
        unset($sum);
    }
}

/**
 * Action 9: every page, ordered by code, with its all-time hits, its hits of the hours from
 * $from to $to and its views with a referer in the UTC days that overlap them. Long periods
 * cost little: whole months come from the page months, whole days at either side from the
 * page days, and the hours at either edge from the page hours.
 */
function period_pages(PDO $pdo, int $from, int $to): string
{
    return with_counter_tables($pdo, static function (PDO $pdo) use ($from, $to): string {
        fill_page_days($pdo);
        $end = $to + 3600;
        // Hits: the whole days within the hours; referred: every day the hours touch.
        $hitsFrom = day_from($from);
        $hitsEnd = max($hitsFrom, day_of($end));
        $daysFrom = day_of($from);
        $daysEnd = day_from($end);
        $monthsFrom = month_of($hitsFrom) === $hitsFrom ? $hitsFrom : next_month($hitsFrom);
        $monthsEnd = max($monthsFrom, month_of($hitsEnd));
        $sums = [];
        if ($monthsFrom < $monthsEnd) {
            add_page_days($pdo, 'tallywick_page_months', 'month', $monthsFrom, $monthsEnd, $monthsFrom, $monthsEnd,
                $sums);
            add_page_days($pdo, 'tallywick_page_days', 'day', $daysFrom, $monthsFrom, $hitsFrom, $hitsEnd, $sums);
            add_page_days($pdo, 'tallywick_page_days', 'day', $monthsEnd, $daysEnd, $hitsFrom, $hitsEnd, $sums);
        } else {
            add_page_days($pdo, 'tallywick_page_days', 'day', $daysFrom, $daysEnd, $hitsFrom, $hitsEnd, $sums);
        }
        $hours = [];
        if ($hitsFrom < $hitsEnd) {
            add_page_hours($pdo, $from, $hitsFrom, $hours);
            add_page_hours($pdo, $hitsEnd, $end, $hours);
        } else {
            add_page_hours($pdo, $from, $end, $hours);
        }
        $pages = $pdo->prepare('SELECT id, url, hits FROM tallywick_pages ORDER BY id');
        $pages->execute();
        $answer = '';
        while (($row = $pages->fetch(PDO::FETCH_NUM)) !== false) {
            $code = (int)$row[0];
            $answer .= answer_record([$code, $row[1], $row[2], ($sums[$code][0] ?? 0) + ($hours[$code] ?? 0),
                $sums[$code][1] ?? 0]) . '^';
        }
        return $answer === '' ? ANSWER_OK : $answer . ANSWER_OK;
    });
}

/**
 * Action 10: the referers of a page, or of the whole site ($page null), of one kind, in the
 * UTC days that overlap the hours of $range, or all-time without it. Grouped as action 4:
 * per (domain, keyword), per domain or per keyword, each group summed over its records and
 * pages and carrying its lowest record code; most hits first, then the lowest code.
 */
function period_referers(PDO $pdo, ?int $page, int $grouping, bool $advertising, ?array $range): string
{
    $rows = with_counter_tables($pdo, static function (PDO $pdo) use ($page, $advertising, $range): \PDOStatement {
        $onPage = $page === null ? '' : ' AND page = ?';
        $values = $page === null ? [] : [$page];
        if ($range === null) {
            $rows = $pdo->prepare(
                "SELECT id, domain, keyword, hits FROM tallywick_referers WHERE advertising = ?$onPage"
            );
            $rows->execute([$advertising ? 1 : 0, ...$values]);
            return $rows;
        }
        $rows = $pdo->prepare(
            "SELECT r.id, r.domain, r.keyword, d.hits FROM
             (SELECT referer, SUM(hits) AS hits FROM tallywick_referer_days WHERE day >= ? AND day < ?$onPage
              GROUP BY referer) d
             JOIN tallywick_referers r ON r.id = d.referer WHERE r.advertising = ?"
        );
        $rows->execute([day_of($range[0]), day_from($range[1] + 3600), ...$values, $advertising ? 1 : 0]);
        return $rows;
    });
    $groups = [];
    while (($row = $rows->fetch(PDO::FETCH_NUM)) !== false) {
        [$id, $domain, $keyword, $hits] = $row;
        $domain = $grouping === 2 ? '' : (string)$domain;
        $keyword = $grouping === 1 ? '' : (string)$keyword;
        $group = &$groups["$domain\n$keyword"];
        if ($group === null) {
            $group = [(int)$id, $domain, $keyword, 0];
        }
        $group[0] = min($group[0], (int)$id);
        $group[3] += (int)$hits;
        unset($group);
    }
    usort($groups, static fn (array $a, array $b): int => [$b[3], $a[0]] <=> [$a[3], $b[0]]);
    $flag = $advertising ? REFERERS_ADVERTISING : REFERERS_NOT_ADVERTISING;
    $records = [];
    foreach ($groups as [$code, $domain, $keyword, $hits]) {
        $records[] = answer_record([$code, $domain, $keyword, $flag, $hits]);
    }
    return list_answer($records);
}
