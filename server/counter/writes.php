<?php
// Views added up and written into the database: a batch of views becomes one row change per
// page, referer, page hour and site hour, under the hour's caps on new records. The caller
// holds the transaction, so that all of a batch's rows change together or none does.
//
// The sums are one array with a part per kind of row: a new kind of row (the robots by kind)
// is one more part in add_up_views and one more writer in write_sums. Days and months (UTC)
// are added up from the hours here: page days and months beside page hours, referer days
// beside referers.

declare(strict_types=1);

namespace Tallywick\Counter;

use PDO;

require_once __DIR__ . '/counterdb.php';
require_once __DIR__ . '/robots.php';

// New records an hour: past these, views of known pages and known referers still count,
// while a flood of made-up addresses neither grows the lists nor plants links in them. A
// view that would make a page past the cap is not counted; one that would make a referer
// counts for its page without it.
const MAX_NEW_PAGES_PER_HOUR = 1000;
const MAX_NEW_REFERERS_PER_HOUR = 10000;

// Rows in one statement, and values in one IN list.
const ROWS_PER_STATEMENT = 200;
const VALUES_PER_LIST = 500;

/**
 * The sums of views as read_record gives them:
 *   'pages'  url => ['host' => first host, 'hours' => [hour => views],
 *                    'referers' => [key => ['referer' => referer, 'hours' => [hour => views]]]]
 *   'robots' hour => [kind => views]
 * Hours are Unix seconds on the hour (UTC); pages and referers in the order they first came.
 */
function add_up_views(iterable $views): array
{
    $sums = ['pages' => [], 'robots' => []];
    foreach ($views as $view) {
        $hour = intdiv($view['time'], 3600) * 3600;
        if ($view['robot'] !== '') {
            // A kind this version does not know (a spool line of another version) is "other".
            $kind = in_array($view['robot'], ROBOT_KINDS, true) ? $view['robot'] : 'other';
            $sums['robots'][$hour][$kind] = ($sums['robots'][$hour][$kind] ?? 0) + 1;
            continue;
        }
        $page = &$sums['pages'][$view['url']];
        $page['host'] ??= $view['host'];
        $page['hours'][$hour] = ($page['hours'][$hour] ?? 0) + 1;
        $page['referers'] ??= [];
        $referer = $view['referer'];
        if ($referer !== null) {
            $key = referer_key($referer);
            $page['referers'][$key]['referer'] ??= $referer;
            $page['referers'][$key]['hours'][$hour] = ($page['referers'][$key]['hours'][$hour] ?? 0) + 1;
        }
        unset($page);
    }
    return $sums;
}

/** What tells one referer of a page from another: the bytes its hash is made from. */
function referer_key(array $referer): string
{
    return $referer['advertising'] . "\n" . $referer['domain'] . "\n" . $referer['keyword'];
}

/**
 * Writes the sums of add_up_views inside the caller's transaction. Rows are taken in the
 * order every flusher and every delete takes them (pages, referers, referer days, page hours,
 * page days and months, site hours, each sorted by key), so that two writers rarely wait on each other in a circle. With $hosts
 * (config.php's list of the site's hosts), a page not yet listed is made only for a view
 * whose host is one of them: a flood of made-up Host headers cannot plant pages.
 */
function write_sums(PDO $pdo, array $sums, ?array $hosts = null): void
{
    $pages = $sums['pages'];
    $hours = [];
    foreach ($pages as $page) {
        $hours += $page['hours'];
    }
    $hours += $sums['robots'];
    $made = records_made($pdo, array_keys($hours));
    $hashes = [];
    foreach (array_keys($pages) as $url) {
        $hashes[(string)$url] = sha1((string)$url, true);
    }
    $codes = page_codes($pdo, array_values($hashes));

    // New pages past the cap of their hour are left out, with their views of that hour.
    $site = [];
    foreach ($pages as $url => &$page) {
        ksort($page['hours'], SORT_NUMERIC);
        if (!isset($codes[$hashes[(string)$url]])) {
            if (!host_may_add_pages((string)$page['host'], $hosts)) {
                unset($pages[$url]);
                continue;
            }
            $firstHour = first_hour_with_room($page['hours'], $made, 0, MAX_NEW_PAGES_PER_HOUR);
            if ($firstHour === null) {
                unset($pages[$url]);
                continue;
            }
            $page['hours'] = hours_from($page['hours'], $firstHour);
            foreach ($page['referers'] as &$referer) {
                $referer['hours'] = hours_from($referer['hours'], $firstHour);
            }
            unset($referer);
            $made[$firstHour][0] = ($made[$firstHour][0] ?? 0) + 1;
            $site[$firstHour]['newpages'] = ($site[$firstHour]['newpages'] ?? 0) + 1;
        }
        foreach ($page['hours'] as $hour => $views) {
            $site[$hour]['hits'] = ($site[$hour]['hits'] ?? 0) + $views;
        }
    }
    unset($page);

    $pageRows = [];
    foreach ($pages as $url => $page) {
        $pageRows[] = [$hashes[(string)$url], (string)$url, array_sum($page['hours'])];
    }
    add_rows($pdo, 'tallywick_pages', ['urlhash', 'url', 'hits'], ['urlhash'], ['hits'], $pageRows);
    $newHashes = [];
    foreach ($pages as $url => $page) {
        if (!isset($codes[$hashes[(string)$url]])) {
            $newHashes[] = $hashes[(string)$url];
        }
    }
    $codes += page_codes($pdo, $newHashes);

    $referred = write_referers($pdo, $pages, $hashes, $codes, $made, $site);

    $pageHours = [];
    $days = [];
    foreach ($pages as $url => $page) {
        $code = $codes[$hashes[(string)$url]];
        foreach ($page['hours'] as $hour => $views) {
            $pageHours[] = [$code, $hour, $views];
            $day = $hour - $hour % 86400;
            $days[$day][$code] = ($days[$day][$code] ?? 0) + $views;
        }
    }
    add_rows($pdo, 'tallywick_page_hours', ['page', 'hour', 'hits'], ['page', 'hour'], ['hits'], $pageHours);
    $pageDays = [];
    foreach ($days as $day => $dayPages) {
        foreach ($dayPages as $code => $views) {
            $pageDays[] = [$day, $code, $views, $referred[$day][$code] ?? 0];
        }
    }
    add_rows($pdo, 'tallywick_page_days', ['day', 'page', 'hits', 'referred'], ['day', 'page'], ['hits', 'referred'],
        $pageDays);
    $months = [];
    foreach ($pageDays as [$day, $code, $views, $withReferer]) {
        $month = &$months[month_of($day)][$code];
        $month = [($month[0] ?? 0) + $views, ($month[1] ?? 0) + $withReferer];
        unset($month);
    }
    $pageMonths = [];
    foreach ($months as $month => $monthPages) {
        foreach ($monthPages as $code => [$views, $withReferer]) {
            $pageMonths[] = [$month, $code, $views, $withReferer];
        }
    }
    add_rows($pdo, 'tallywick_page_months', ['month', 'page', 'hits', 'referred'], ['month', 'page'],
        ['hits', 'referred'], $pageMonths);

    $robotRows = [];
    foreach ($sums['robots'] as $hour => $kinds) {
        $site[$hour]['robots'] = array_sum($kinds);
        foreach ($kinds as $kind => $views) {
            $robotRows[] = [$hour, $kind, $views];
        }
    }
    ksort($site, SORT_NUMERIC);
    $siteRows = [];
    foreach ($site as $hour => $counts) {
        $siteRows[] = [$hour, $counts['hits'] ?? 0, $counts['robots'] ?? 0, $counts['newpages'] ?? 0,
            $counts['newreferers'] ?? 0];
    }
    add_rows($pdo, 'tallywick_hours', ['hour', 'hits', 'robots', 'newpages', 'newreferers'], ['hour'],
        ['hits', 'robots', 'newpages', 'newreferers'], $siteRows);
    usort($robotRows, static fn (array $a, array $b): int => [$a[0], $a[1]] <=> [$b[0], $b[1]]);
    add_rows($pdo, 'tallywick_robot_hours', ['hour', 'kind', 'hits'], ['hour', 'kind'], ['hits'], $robotRows);
}

/**
 * The referers of the pages and their days: a referer the page has not had yet is made in the
 * first of its hours with room for a new referer; its views before that count for the page
 * alone. Gives the views with a referer record per day and page: day => [page code => views].
 */
function write_referers(PDO $pdo, array $pages, array $hashes, array $codes, array &$made, array &$site): array
{
    $wanted = [];
    foreach ($pages as $url => $page) {
        foreach (array_keys($page['referers']) as $key) {
            $wanted[$codes[$hashes[(string)$url]]][sha1((string)$key, true)] = true;
        }
    }
    $known = referers_known($pdo, $wanted);
    $rows = [];
    $written = []; // [page code, referer hash, hours]
    $new = [];
    foreach ($pages as $url => $page) {
        $code = $codes[$hashes[(string)$url]];
        foreach ($page['referers'] as $key => $referer) {
            $refHash = sha1((string)$key, true);
            $hours = $referer['hours'];
            ksort($hours, SORT_NUMERIC);
            if (!isset($known[$code][$refHash])) {
                $firstHour = first_hour_with_room($hours, $made, 1, MAX_NEW_REFERERS_PER_HOUR);
                if ($firstHour === null) {
                    continue;
                }
                $hours = hours_from($hours, $firstHour);
                $made[$firstHour][1] = ($made[$firstHour][1] ?? 0) + 1;
                $site[$firstHour]['newreferers'] = ($site[$firstHour]['newreferers'] ?? 0) + 1;
                $new[$code][$refHash] = true;
            }
            $values = $referer['referer'];
            $rows[] = [
                $code, $refHash, $values['domain'], $values['keyword'], $values['advertising'], array_sum($hours),
            ];
            $written[] = [$code, $refHash, $hours];
        }
    }
    add_rows($pdo, 'tallywick_referers', ['page', 'refhash', 'domain', 'keyword', 'advertising', 'hits'],
        ['page', 'refhash'], ['hits'], $rows);
    if ($new !== []) {
        $known = array_replace_recursive($known, referers_known($pdo, $new));
    }

    $dayRows = [];
    $referred = [];
    foreach ($written as [$code, $refHash, $hours]) {
        $days = [];
        foreach ($hours as $hour => $views) {
            $days[$hour - $hour % 86400] = ($days[$hour - $hour % 86400] ?? 0) + $views;
        }
        foreach ($days as $day => $views) {
            $dayRows[] = [$day, $known[$code][$refHash], $code, $views];
            $referred[$day][$code] = ($referred[$day][$code] ?? 0) + $views;
        }
    }
    add_rows($pdo, 'tallywick_referer_days', ['day', 'referer', 'page', 'hits'], ['day', 'referer'], ['hits'],
        $dayRows);
    return $referred;
}

/** The first of these hours (ascending) whose count in $made[hour][$which] is below $cap. */
function first_hour_with_room(array $hours, array $made, int $which, int $cap): ?int
{
    foreach (array_keys($hours) as $hour) {
        if (($made[$hour][$which] ?? 0) < $cap) {
            return $hour;
        }
    }
    return null;
}

/** The views of the hours from $firstHour on. */
function hours_from(array $hours, int $firstHour): array
{
    return array_filter($hours, static fn (int $hour): bool => $hour >= $firstHour, ARRAY_FILTER_USE_KEY);
}

/** Adds rows to a table (add_rows_sql), sorted by their first values, in statements of a few hundred. */
function add_rows(PDO $pdo, string $table, array $columns, array $key, array $added, array $rows): void
{
    $keyLength = count($key);
    usort($rows, static fn (array $a, array $b): int
        => array_slice($a, 0, $keyLength) <=> array_slice($b, 0, $keyLength));
    foreach (array_chunk($rows, ROWS_PER_STATEMENT) as $chunk) {
        $pdo->prepare(add_rows_sql($pdo, $table, $columns, $key, $added, count($chunk)))
            ->execute(array_merge(...$chunk));
    }
}

/**
 * The codes of the pages with these URL hashes that have a record: hash => code. The rows
 * are held until the transaction ends: a delete meanwhile would leave hours without a page.
 */
function page_codes(PDO $pdo, array $hashes): array
{
    $codes = [];
    foreach (array_chunk($hashes, VALUES_PER_LIST) as $chunk) {
        $marks = implode(', ', array_fill(0, count($chunk), '?'));
        $rows = $pdo->prepare(
            "SELECT urlhash, id FROM tallywick_pages WHERE urlhash IN ($marks)" . locking_read_sql($pdo)
        );
        $rows->execute($chunk);
        while (($row = $rows->fetch(PDO::FETCH_NUM)) !== false) {
            $codes[$row[0]] = (int)$row[1];
        }
    }
    return $codes;
}

/** Which of the wanted referers (page code => [hash => true]) have a record: page code => [hash => code]. */
function referers_known(PDO $pdo, array $wanted): array
{
    $known = [];
    $pageCodes = array_keys($wanted);
    $refHashes = [];
    foreach ($wanted as $hashes) {
        $refHashes += $hashes;
    }
    $refHashes = array_map('strval', array_keys($refHashes));
    foreach (array_chunk($pageCodes, VALUES_PER_LIST) as $pageChunk) {
        foreach (array_chunk($refHashes, VALUES_PER_LIST) as $hashChunk) {
            $pageMarks = implode(', ', array_fill(0, count($pageChunk), '?'));
            $hashMarks = implode(', ', array_fill(0, count($hashChunk), '?'));
            $rows = $pdo->prepare(
                "SELECT page, refhash, id FROM tallywick_referers WHERE page IN ($pageMarks) AND refhash IN ($hashMarks)"
            );
            $rows->execute([...$pageChunk, ...$hashChunk]);
            while (($row = $rows->fetch(PDO::FETCH_NUM)) !== false) {
                $known[(int)$row[0]][$row[1]] = (int)$row[2];
            }
        }
    }
    return $known;
}

/** The pages and referers each of these hours has made so far: hour => [pages, referers]. */
function records_made(PDO $pdo, array $hours): array
{
    $made = [];
    foreach (array_chunk($hours, VALUES_PER_LIST) as $chunk) {
        $marks = implode(', ', array_fill(0, count($chunk), '?'));
        $rows = $pdo->prepare("SELECT hour, newpages, newreferers FROM tallywick_hours WHERE hour IN ($marks)");
        $rows->execute($chunk);
        while (($row = $rows->fetch(PDO::FETCH_NUM)) !== false) {
            $made[(int)$row[0]] = [(int)$row[1], (int)$row[2]];
        }
    }
    return $made;
}

/** True when a view of $host may make a new page: every host when config.php lists none. */
function host_may_add_pages(string $host, ?array $hosts): bool
{
    if ($hosts === null) {
        return true;
    }
    foreach ($hosts as $listed) {
        if (strtolower(rtrim(trim($listed), '.')) === $host) {
            return true;
        }
    }
    return false;
}
