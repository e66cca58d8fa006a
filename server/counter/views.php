<?php
// Counting the view of a request: what the request says (classify.php) goes as one line into
// the spool (spool.php), and now and then the view that finds the spool's flush due writes
// what waits into the database (flusher.php) once the page is done.

declare(strict_types=1);

namespace Tallywick\Counter;

require_once __DIR__ . '/classify.php';
require_once __DIR__ . '/spool.php';

/** Counts the view of this request, if it is one. */
function count_request(array $server): void
{
    $view = describe_view($server);
    if ($view === null) {
        return;
    }
    $now = time();
    $folder = spool_view(view_record($view, $now), $now);
    if ($folder !== null && flush_due($folder, $now)) {
        // Registered from a shutdown function, it runs after the page's own ones: the flush is
        // the last thing this request does.
        register_shutdown_function(static function () use ($folder): void {
            register_shutdown_function(static function () use ($folder): void {
                quietly(static function () use ($folder): void {
                    require_once __DIR__ . '/flusher.php';
                    flush_after_page($folder);
                });
            });
        });
    }
}

/** Runs $work with no output and no error escaping, as everything inside a page must. */
function quietly(callable $work): void
{
    set_error_handler(static fn (): bool => true);
    $level = ob_get_level();
    ob_start();
    try {
        $work();
    } catch (\Throwable) {
        // The page has no part in the counter's troubles; the state file tells the owner.
    } finally {
        while (ob_get_level() > $level) {
            ob_end_clean();
        }
        restore_error_handler();
    }
}
