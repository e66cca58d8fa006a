<?php
// Gives a counter hours of its site for the tests, through the scripts' own database code:
//   php seed-hours.php COUNTERFOLDER FROMHOUR TOHOUR HITS
// writes HITS views into every hour from FROMHOUR to TOHOUR (Unix seconds on the hour, both
// included), as the flusher would have.

declare(strict_types=1);

namespace Tallywick\Counter;

[, $folder, $from, $to, $hits] = $argv + [null, null, null, null, null];
if ($folder === null || !ctype_digit((string)$from) || !ctype_digit((string)$to) || !ctype_digit((string)$hits)) {
    fwrite(STDERR, "usage: php seed-hours.php COUNTERFOLDER FROMHOUR TOHOUR HITS\n");
    exit(2);
}
require $folder . '/counterdb.php';

$pdo = \Tallywick\connect(\Tallywick\read_config($folder), $folder, 60);
foreach (schema($pdo) as $statement) {
    $pdo->exec($statement);
}
$pdo->beginTransaction();
$insert = $pdo->prepare('INSERT INTO tallywick_hours (hour, hits, robots) VALUES (?, ?, 0)');
for ($hour = (int)$from; $hour <= (int)$to; $hour += 3600) {
    $insert->execute([$hour, (int)$hits]);
}
$pdo->commit();
