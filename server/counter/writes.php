<?php
// Writing one view into the database: its page, its referer, the hours of both, under the
// hour's caps on new records.

declare(strict_types=1);

namespace Tallywick\Counter;

use PDO;

require_once __DIR__ . '/counterdb.php';

// New records an hour: past these, views of known pages and known referers still count,
// while a flood of made-up addresses neither grows the lists nor plants links in them.
const MAX_NEW_PAGES_PER_HOUR = 1000;
const MAX_NEW_REFERERS_PER_HOUR = 10000;

// Outcomes of writing a view.
const VIEW_STORED = 0;
const TOO_MANY_NEW_PAGES = 1;
const TOO_MANY_NEW_REFERERS = 2;

/** Records one view described by describe_view, at the time $now. */
function record_view(PDO $pdo, array $view, int $now): void
{
    $hour = intdiv($now, 3600) * 3600;
    with_counter_tables($pdo, static function (PDO $pdo) use ($view, $hour): void {
        // Everything a view changes changes together. Past the hour's cap of new referers the
        // view still counts for its page, without the referer. MySQL may pick the view as the
        // one to give way when two transactions wait on each other; it tries once more then.
        for ($deadlocks = 0;;) {
            try {
                $pdo->beginTransaction();
                $outcome = write_view($pdo, $view, $hour);
            } catch (\PDOException $error) {
                if (($error->errorInfo[1] ?? null) !== 1213 || ++$deadlocks > 1) {
                    throw $error;
                }
                $pdo->rollBack();
                continue;
            }
            if ($outcome === VIEW_STORED) {
                $pdo->commit();
                return;
            }
            $pdo->rollBack();
            if ($outcome !== TOO_MANY_NEW_REFERERS) {
                return;
            }
            $view['referer'] = null;
        }
    });
}

/**
 * The statements of one view, inside a transaction that the caller ends: its outcome, which
 * is not VIEW_STORED when the view would make a record past the hour's cap. A robot's view
 * adds to the robots' hour alone.
 */
function write_view(PDO $pdo, array $view, int $hour): int
{
    if ($view['robot'] !== '') {
        count_hours($pdo, null, $hour, 0, 1, 0, 0);
        return VIEW_STORED;
    }
    [$pageId, $newPage] = count_page($pdo, $view['url']);
    $newReferer = $view['referer'] !== null && count_referer($pdo, $pageId, $view['referer']);
    [$newPages, $newReferers] = count_hours($pdo, $pageId, $hour, 1, 0, $newPage ? 1 : 0, $newReferer ? 1 : 0);
    if ($newPage && $newPages > MAX_NEW_PAGES_PER_HOUR) {
        return TOO_MANY_NEW_PAGES;
    }
    if ($newReferer && $newReferers > MAX_NEW_REFERERS_PER_HOUR) {
        return TOO_MANY_NEW_REFERERS;
    }
    return VIEW_STORED;
}

/** Adds one hit to the page of this URL, making its record if it has none: [code, made]. */
function count_page(PDO $pdo, string $url): array
{
    $page = $pdo->prepare(page_hit_sql($pdo));
    $page->execute([sha1($url, true), $url]);
    if (is_sqlite($pdo)) {
        [$pageId, $hits] = $page->fetch(PDO::FETCH_NUM);
        $page->closeCursor();
        return [(int)$pageId, (int)$hits === 1];
    }
    // One affected row for a new record, two for a changed one.
    return [(int)$pdo->lastInsertId(), $page->rowCount() === 1];
}

/** Adds one hit to this referer of the page, making its record if it has none; true if made. */
function count_referer(PDO $pdo, int $pageId, array $referer): bool
{
    $refHash = sha1($referer['advertising'] . "\n" . $referer['domain'] . "\n" . $referer['keyword'], true);
    $row = $pdo->prepare(referer_hit_sql($pdo));
    $row->execute([$pageId, $refHash, $referer['domain'], $referer['keyword'], $referer['advertising']]);
    if (is_sqlite($pdo)) {
        $hits = (int)$row->fetchColumn();
        $row->closeCursor();
        return $hits === 1;
    }
    return $row->rowCount() === 1;
}

/**
 * Adds to the page's bucket of the hour (no page: a robot's view) and to the site's row of
 * the hour: its hits, its robots and the records made in it. How many pages and referers the
 * hour made so far; [0, 0] on MySQL when this view made none, which spares the question.
 */
function count_hours(PDO $pdo, ?int $pageId, int $hour, int $hits, int $robots, int $pages, int $referers): array
{
    $counts = [$hour, $hits, $robots, $pages, $referers];
    if (is_sqlite($pdo)) {
        if ($pageId !== null) {
            $pdo->prepare(page_hour_hit_sql($pdo))->execute([$pageId, $hour]);
        }
        $row = $pdo->prepare(site_hour_sql($pdo));
        $row->execute($counts);
        $made = $row->fetch(PDO::FETCH_NUM);
        $row->closeCursor();
        return [(int)$made[0], (int)$made[1]];
    }
    // Both rows in one round trip: the server is a network away.
    $statements = site_hour_sql($pdo);
    $values = [...$counts, $hits, $robots, $pages, $referers];
    if ($pageId !== null) {
        // The page's row first, in the order every view and every delete takes its rows.
        $statements = page_hour_hit_sql($pdo) . '; ' . $statements;
        array_unshift($values, $pageId, $hour);
    }
    $both = $pdo->prepare($statements);
    $both->execute($values);
    while ($both->nextRowset()) {
        // Each statement's outcome is read, so that the connection is free for the next.
    }
    $both->closeCursor();
    if ($pages === 0 && $referers === 0) {
        return [0, 0];
    }
    $row = $pdo->prepare('SELECT newpages, newreferers FROM tallywick_hours WHERE hour = ?');
    $row->execute([$hour]);
    $made = $row->fetch(PDO::FETCH_NUM);
    $row->closeCursor();
    return [(int)$made[0], (int)$made[1]];
}
