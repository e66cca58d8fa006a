<?php
// Fills the counter's tables for the first screen's answers through the scripts' own code:
//   php fill-first-screen.php COUNTERFOLDER
// 10,000 pages; a year of the site's hours; in each hour 200 pages with a page hour (some
// pages far more often than others), their page days and months beside them; 100,000 referer records
// (10 a page, 5,000 domains) and a million referer days over the year, added to the
// referred views of their page days. Prints the code of the first page, then the number of
// rows of each table.

declare(strict_types=1);

namespace Tallywick\Counter;

use PDO;

const PAGES = 10000;
const REFERERS_PER_PAGE = 10;
const PAGES_PER_HOUR = 200;
const REFERER_DAYS = 1000000;
const DAYS = 365;

[, $folder] = $argv + [null, null];
if ($folder === null) {
    fwrite(STDERR, "usage: php fill-first-screen.php COUNTERFOLDER\n");
    exit(2);
}
require $folder . '/counterdb.php';

/** Inserts rows in statements of up to 500 rows each. */
function insert_rows(PDO $pdo, string $table, array $columns, array $rows): void
{
    $marks = '(' . implode(', ', array_fill(0, count($columns), '?')) . ')';
    foreach (array_chunk($rows, 500) as $chunk) {
        $pdo->prepare("INSERT INTO $table (" . implode(', ', $columns) . ') VALUES '
            . implode(', ', array_fill(0, count($chunk), $marks)))->execute(array_merge(...$chunk));
    }
}

$pdo = \Tallywick\connect(\Tallywick\read_config($folder), $folder, 600);
if ($pdo->getAttribute(PDO::ATTR_DRIVER_NAME) !== 'sqlite') {
    $pdo->setAttribute(PDO::MYSQL_ATTR_USE_BUFFERED_QUERY, false);
    $pdo->setAttribute(PDO::ATTR_EMULATE_PREPARES, true);
}
with_counter_tables($pdo, static fn (PDO $pdo): int => (int)$pdo->query('SELECT COUNT(*) FROM tallywick_page_days')
    ->fetchColumn());
mt_srand(27);

$pdo->beginTransaction();
$pages = [];
for ($i = 0; $i < PAGES; ++$i) {
    $url = "http://bench.example/section" . ($i % 100) . "/page$i.php";
    $pages[] = [sha1($url, true), $url, 0];
}
insert_rows($pdo, 'tallywick_pages', ['urlhash', 'url', 'hits'], $pages);
$first = (int)$pdo->query('SELECT MIN(id) FROM tallywick_pages')->fetchColumn();
$referers = [];
for ($i = 0; $i < PAGES * REFERERS_PER_PAGE; ++$i) {
    $domain = 'site' . ($i % 5000) . '.example';
    $keyword = $i % 3 === 0 ? '' : 'keyword number ' . ($i % 7000);
    $referers[] = [$first + $i % PAGES, sha1("0\n$domain\n$keyword\n$i", true), $domain, $keyword, $i % 17 === 0 ? 1 : 0,
        0];
}
insert_rows($pdo, 'tallywick_referers', ['page', 'refhash', 'domain', 'keyword', 'advertising', 'hits'], $referers);
$firstReferer = (int)$pdo->query('SELECT MIN(id) FROM tallywick_referers')->fetchColumn();
$pdo->commit();
unset($pages, $referers);

// A page drawn with a long tail: low numbers far more often.
$page = static fn (): int => (int)(PAGES * (mt_rand() / mt_getrandmax()) ** 3);
$thisDay = intdiv(time(), 86400) * 86400;
$firstDay = $thisDay - (DAYS - 1) * 86400;
$counts = ['tallywick_hours' => 0, 'tallywick_page_hours' => 0, 'tallywick_page_days' => 0,
    'tallywick_referer_days' => 0];
$pageHits = [];
$refererHits = [];
$months = [];
for ($day = $firstDay; $day <= $thisDay; $day += 86400) {
    $pdo->beginTransaction();
    $pageDays = [];
    $siteHours = [];
    $pageHours = [];
    for ($hour = $day; $hour < $day + 86400 && $hour <= time(); $hour += 3600) {
        $hourPages = [];
        for ($i = 0; $i < PAGES_PER_HOUR; ++$i) {
            $hourPages[$page()] = mt_rand(1, 9);
        }
        foreach ($hourPages as $p => $hits) {
            $pageHours[] = [$first + $p, $hour, $hits];
            $pageDays[$p] = ($pageDays[$p] ?? 0) + $hits;
        }
        $siteHours[] = [$hour, array_sum($hourPages), mt_rand(0, 300)];
    }
    insert_rows($pdo, 'tallywick_page_hours', ['page', 'hour', 'hits'], $pageHours);
    insert_rows($pdo, 'tallywick_hours', ['hour', 'hits', 'robots'], $siteHours);
    // The referer days of the day, of pages with views that day.
    $dayPages = array_keys($pageDays);
    $referred = [];
    $rows = [];
    while (count($rows) < intdiv(REFERER_DAYS, DAYS) + 1) {
        $p = $dayPages[mt_rand(0, count($dayPages) - 1)];
        $referer = $firstReferer + $p + PAGES * mt_rand(0, REFERERS_PER_PAGE - 1);
        if (isset($rows[$referer])) {
            continue;
        }
        $hits = mt_rand(1, 3);
        $rows[$referer] = [$day, $referer, $first + $p, $hits];
        $referred[$p] = ($referred[$p] ?? 0) + $hits;
        $refererHits[$referer] = ($refererHits[$referer] ?? 0) + $hits;
    }
    insert_rows($pdo, 'tallywick_referer_days', ['day', 'referer', 'page', 'hits'], array_values($rows));
    $dayRows = [];
    foreach ($pageDays as $p => $hits) {
        $dayRows[] = [$day, $first + $p, max($hits, $referred[$p] ?? 0), $referred[$p] ?? 0];
        $pageHits[$p] = ($pageHits[$p] ?? 0) + max($hits, $referred[$p] ?? 0);
        $month = &$months[month_of($day)][$p];
        $month = [($month[0] ?? 0) + max($hits, $referred[$p] ?? 0), ($month[1] ?? 0) + ($referred[$p] ?? 0)];
        unset($month);
    }
    insert_rows($pdo, 'tallywick_page_days', ['day', 'page', 'hits', 'referred'], $dayRows);
    $pdo->commit();
    $counts['tallywick_hours'] += count($siteHours);
    $counts['tallywick_page_hours'] += count($pageHours);
    $counts['tallywick_page_days'] += count($dayRows);
    $counts['tallywick_referer_days'] += count($rows);
}
$pdo->beginTransaction();
$monthRows = [];
foreach ($months as $month => $monthPages) {
    foreach ($monthPages as $p => [$hits, $referred]) {
        $monthRows[] = [$month, $first + $p, $hits, $referred];
    }
}
insert_rows($pdo, 'tallywick_page_months', ['month', 'page', 'hits', 'referred'], $monthRows);
$counts['tallywick_page_months'] = count($monthRows);
$addHits = $pdo->prepare('UPDATE tallywick_pages SET hits = ? WHERE id = ?');
foreach ($pageHits as $p => $hits) {
    $addHits->execute([$hits, $first + $p]);
}
$addHits = $pdo->prepare('UPDATE tallywick_referers SET hits = ? WHERE id = ?');
foreach ($refererHits as $referer => $hits) {
    $addHits->execute([$hits, $referer]);
}
$pdo->commit();
echo $first, "\n";
foreach ($counts as $table => $rows) {
    echo $table, ' ', $rows, "\n";
}
