<?php
// Gives the demo's sample site 90 days of history before this hour, written straight into the
// counter's tables, since views cannot be sent into the past:
//   php seed-history.php COUNTERFOLDER
// Every listed page gets views with the rhythm of a day and of a week, a rising trend and the
// day a blog post was shared widely, most of them from search engines and sites that link to
// it; robots come around the clock, by kind. They are written as the flusher writes views, so
// that the site's hours, the pages' totals, page days and referers by day all agree. Prints
// the views written. The same on every run. The demo keeps its counter in SQLite.

declare(strict_types=1);

namespace Tallywick\Counter;

use PDO;

[, $folder] = $argv + [null, null];
if ($folder === null || !is_file($folder . '/answers.php')) {
    fwrite(STDERR, "usage: php seed-history.php COUNTERFOLDER\n");
    exit(2);
}
require $folder . '/answers.php';

const DAYS = 90;

// How much of the site's traffic each page draws; pages not named here draw a little.
const PAGE_SHARES = [
    '/index.php' => 1.0, '/bread.php' => 0.55, '/cakes.php' => 0.5, '/opening-hours.php' => 0.45,
    '/contact.php' => 0.25, '/blog/index.php' => 0.2, '/blog/sourdough-starter.php' => 0.3,
    '/blog/crisp-crust.php' => 0.25,
];
// A bakery's day (UTC hours) and week (Monday first): busy mornings and weekends.
const HOUR_SHARES = [
    0.05, 0.03, 0.02, 0.02, 0.03, 0.08, 0.25, 0.6, 0.9, 1.0, 0.95, 0.9,
    1.0, 0.9, 0.8, 0.75, 0.8, 0.85, 0.9, 0.8, 0.6, 0.4, 0.2, 0.1,
];
const WEEKDAY_SHARES = [1 => 0.85, 0.9, 0.95, 1.0, 1.15, 1.35, 1.2];
const PEAK_VIEWS_AN_HOUR = 6.0;
// Robots by kind, around the clock: an uptime monitor every hour or so, the search engines,
// AI crawlers, SEO tools, link previews of shared posts and a script now and then.
const ROBOTS_AN_HOUR = ['monitor' => 1.0, 'search' => 0.8, 'ai' => 0.4, 'seo' => 0.25, 'preview' => 0.2,
    'library' => 0.15];
// What people search for to find each page; others are found by the bakery's name.
const PAGE_KEYWORDS = [
    '/index.php' => ['lakeside bakery', 'bakery near me'], '/bread.php' => ['sourdough bread', 'rye bread'],
    '/cakes.php' => ['birthday cake order', 'cheesecake'], '/opening-hours.php' => ['lakeside bakery opening hours'],
    '/contact.php' => ['lakeside bakery address'], '/blog/index.php' => ['baking blog'],
    '/blog/sourdough-starter.php' => ['sourdough starter', 'feed sourdough starter'],
    '/blog/crisp-crust.php' => ['crisp crust tips', 'why is my crust soft'],
];
// Where visitors come from, as the counter records it (domain without "www."), and how often
// in a hundred: search engines, sites that link to the page, paid clicks; the rest typed the
// address in or kept a bookmark.
const SEARCH_ENGINES = ['google.com' => 24, 'bing.com' => 5, 'duckduckgo.com' => 4, 'google.de' => 3,
    'ecosia.org' => 2, 'search.yahoo.com' => 1];
const LINKING_SITES = ['facebook.com' => 5, 'reddit.com' => 3, 't.co' => 2, 'tripadvisor.com' => 3,
    'maps.google.com' => 4, 'en.wikipedia.org' => 1, 'news.ycombinator.com' => 1, 'github.com' => 1];
const ADS = ['google.com' => 3, 'facebook.com' => 2, 'googleads.g.doubleclick.net' => 1];

/** A count drawn around $mean, as visits arrive (Knuth's way, fine for small means). */
function poisson(float $mean): int
{
    $limit = exp(-$mean);
    $count = -1;
    for ($product = 1.0; $product > $limit; $product *= mt_rand() / mt_getrandmax()) {
        ++$count;
    }
    return max(0, $count);
}

/** A referer of a view of the page at $path, as the counter records it; null for none. */
function referer_of(string $path, bool $shared): ?array
{
    $draw = mt_rand(1, 100);
    // The shared post's visitors come from the sites it was shared on.
    if ($shared && $draw <= 60) {
        return ['domain' => ['reddit.com', 'news.ycombinator.com', 'facebook.com'][mt_rand(0, 2)], 'keyword' => '',
            'advertising' => 0];
    }
    $keywords = PAGE_KEYWORDS[$path] ?? ['lakeside bakery'];
    foreach ([[SEARCH_ENGINES, 0], [LINKING_SITES, 0], [ADS, 1]] as [$sources, $advertising]) {
        foreach ($sources as $domain => $share) {
            $draw -= $share;
            if ($draw <= 0) {
                $search = $advertising === 1 ? $domain === 'google.com' : isset(SEARCH_ENGINES[$domain]);
                return ['domain' => $domain, 'keyword' => $search ? $keywords[mt_rand(0, count($keywords) - 1)] : '',
                    'advertising' => $advertising];
            }
        }
    }
    return null;
}

mt_srand(2024);
$pdo = open_database(counter_config(), false);
$pages = with_counter_tables($pdo, static function (PDO $pdo): array {
    return $pdo->query('SELECT id, url FROM tallywick_pages ORDER BY id')->fetchAll(PDO::FETCH_NUM);
});
$thisHour = intdiv(time(), 3600) * 3600;
$firstHour = $thisHour - DAYS * 24 * 3600;
$viralDay = DAYS - 38;

// Adding to what is there: the demo's own visits may have begun in the hour before this one.
$written = 0;
for ($dayStart = $firstHour; $dayStart < $thisHour; $dayStart += 86400) {
    $views = [];
    for ($hour = $dayStart; $hour < min($dayStart + 86400, $thisHour); $hour += 3600) {
        $day = intdiv($hour - $firstHour, 86400);
        $trend = 0.65 + 0.5 * $day / (DAYS - 1);
        $rhythm = HOUR_SHARES[(int)gmdate('G', $hour)] * WEEKDAY_SHARES[(int)gmdate('N', $hour)];
        foreach ($pages as [, $url]) {
            $path = (string)parse_url((string)$url, PHP_URL_PATH);
            $share = PAGE_SHARES[$path] ?? 0.15;
            $shared = $path === '/blog/sourdough-starter.php' && $day >= $viralDay && $day < $viralDay + 10;
            if ($shared) {
                $share *= 1 + 7 * exp(-($day - $viralDay) / 2.5); // shared widely, then forgotten
            }
            for ($hits = poisson(PEAK_VIEWS_AN_HOUR * $share * $rhythm * $trend); $hits > 0; --$hits) {
                $views[] = ['time' => $hour + mt_rand(0, 3599), 'robot' => '',
                    'host' => (string)parse_url((string)$url, PHP_URL_HOST), 'url' => (string)$url,
                    'referer' => referer_of($path, $shared)];
            }
        }
        foreach (ROBOTS_AN_HOUR as $kind => $mean) {
            for ($count = poisson($mean); $count > 0; --$count) {
                $url = (string)$pages[mt_rand(0, count($pages) - 1)][1];
                $views[] = ['time' => $hour + mt_rand(0, 3599), 'robot' => $kind,
                    'host' => (string)parse_url($url, PHP_URL_HOST), 'url' => $url, 'referer' => null];
            }
        }
    }
    with_counter_tables($pdo, static function (PDO $pdo) use ($views): void {
        $pdo->beginTransaction();
        write_sums($pdo, add_up_views($views));
        $pdo->commit();
    });
    $written += count(array_filter($views, static fn (array $view): bool => $view['robot'] === ''));
}
echo $written, "\n";
