<?php
// What writing a counted view into the database costs the flusher, through the scripts' own
// write_part, without the web server around it:
//   php flush-cost.php COUNTERFOLDER [VIEWS]
// writes VIEWS views (default 20,000) of a day of a site of 500 pages, six in ten with one of
// 2,000 referers, in parts of PART_VIEWS views (one transaction each, as the flusher does),
// and prints "us_per_view" and the microseconds a view took. The same views every run, so
// that the scripts of two versions can be compared on the same database.

declare(strict_types=1);

namespace Tallywick\Counter;

use PDO;

[, $folder, $count] = $argv + [null, null, '20000'];
if ($folder === null || !ctype_digit((string)$count)) {
    fwrite(STDERR, "usage: php flush-cost.php COUNTERFOLDER [VIEWS]\n");
    exit(2);
}
require $folder . '/flusher.php';

$pdo = open_database(counter_config(), false);
mt_srand(27);
$start = intdiv(time(), 86400) * 86400 - 86400;
$views = [];
for ($i = 0; $i < (int)$count; ++$i) {
    $page = (int)(500 * (mt_rand() / mt_getrandmax()) ** 2);
    $referer = mt_rand(0, 9) < 6 ? mt_rand(0, 1999) : null;
    $views[] = [
        'time' => $start + intdiv($i * 86400, (int)$count),
        'robot' => '',
        'host' => 'bench.example',
        'url' => "http://bench.example/flush/page$page.php",
        'referer' => $referer === null ? null : [
            'domain' => 'site' . ($referer % 700) . '.example',
            'keyword' => $referer % 3 === 0 ? '' : "keyword $referer",
            'advertising' => $referer % 50 === 0 ? 1 : 0,
        ],
    ];
}
// The tables first, outside the time measured.
write_part($pdo, random_bytes(20), add_up_views([$views[0]]), [], microtime(true) + 60, null);
$began = microtime(true);
foreach (array_chunk($views, PART_VIEWS) as $part) {
    write_part($pdo, random_bytes(20), add_up_views($part), [], microtime(true) + 60, null);
}
printf("us_per_view %.2f\n", (microtime(true) - $began) * 1e6 / count($views));
