<?php
// The news of a product: every item ("conttype" all), newest first, or the newest one only
// ("lastcode"), each as a record of newstext.php. Fields: memusername (publisher id),
// prodcode, prodtype (BM, BP or BG), conttype, newstarget, and from newer programs
// appversion, which only counts how many copies run which version.

declare(strict_types=1);

namespace Tallywick\News;

ini_set('display_errors', '0');
require_once __DIR__ . '/newsdb.php';
require_once __DIR__ . '/newsreach.php';

reply(static function (): string {
    $kind = field('conttype');
    $target = field('newstarget');
    if (($kind !== 'all' && $kind !== 'lastcode') || $target === null) {
        return BAD_REQUEST;
    }
    $pdo = open_database();
    $product = requested_product($pdo);
    count_request($pdo, $product);
    $items = news_items($pdo, $product, $target, $kind === 'lastcode' ? 1 : null);
    if ($items === []) {
        return 'OK';
    }
    $records = array_map(
        static fn (array $item): string => news_record($item[0], (string)$item[1], (string)$item[2]),
        $items
    );
    return implode(RECORD_SEPARATOR, $records) . END_MARKER;
});
