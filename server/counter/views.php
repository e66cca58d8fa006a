<?php
// Counting the view of a request: what the request says (classify.php), and its rows in the
// database (writes.php), unless an earlier failure keeps the views away for a while.

declare(strict_types=1);

namespace Tallywick\Counter;

require_once __DIR__ . '/classify.php';
require_once __DIR__ . '/writes.php';

/**
 * Counts the view of this request, if it is one. A view that cannot be stored is lost, and
 * leaves a marker that keeps the following views away from the database for a while.
 */
function count_request(array $server): void
{
    $view = describe_view($server);
    if ($view === null) {
        return;
    }
    $now = time();
    $failure = standing_failure();
    if (is_paused($failure, $now)) {
        return;
    }
    if ($failure !== null) {
        claim_retry($failure);
    }
    $config = null;
    try {
        $config = counter_config();
        record_view(open_database($config, true), $view, $now);
    } catch (\Throwable $error) {
        remember_failure(failure_word($error, database_file($config)));
        return;
    }
    if ($failure !== null) {
        forget_failure();
    }
}
