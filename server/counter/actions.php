<?php
// The program's requests (protocol.php names them): each field is read and checked here, then
// the work is done by answers.php. A request that is not understood changes nothing.

declare(strict_types=1);

namespace Tallywick\Counter;

use PDO;

ini_set('display_errors', '0');
ob_start();
require_once __DIR__ . '/answers.php';

/** A field of the posted form, or null when it is missing or not a plain text. */
function field(string $name): ?string
{
    $value = $_POST[$name] ?? null;
    return is_string($value) ? $value : null;
}

/** A page code: decimal digits only, few enough to stay an integer. */
function code(?string $text): ?int
{
    return ($text !== null && preg_match('/^[0-9]{1,18}$/', $text)) ? (int)$text : null;
}

/** Action 2: page codes joined by ",", empty items skipped, or every page. */
function delete_request(?string $deleteIds): ?callable
{
    if ($deleteIds === null) {
        return null;
    }
    $codes = null;
    if ($deleteIds !== DELETE_ALL) {
        $codes = [];
        foreach (explode(',', $deleteIds) as $item) {
            if ($item === '') {
                continue;
            }
            $code = code($item);
            if ($code === null) {
                return null;
            }
            $codes[] = $code;
        }
    }
    return static function (PDO $pdo) use ($codes): string {
        delete_pages($pdo, $codes);
        return ANSWER_OK;
    };
}

/** Action 4: a grouping, advertising referers or the others, and a page code. */
function referer_request(?string $queryType, ?string $refType, ?string $pageCode): ?callable
{
    $grouping = [GROUP_NONE => 0, GROUP_BY_DOMAIN => 1, GROUP_BY_KEYWORD => 2][$queryType ?? ''] ?? null;
    $advertising = [REFERERS_NOT_ADVERTISING => false, REFERERS_ADVERTISING => true][$refType ?? ''] ?? null;
    $page = code($pageCode);
    if ($grouping === null || $advertising === null || $page === null) {
        return null;
    }
    return static fn (PDO $pdo): string => referer_list($pdo, $page, $grouping, $advertising);
}

/** An hour as action 5 names it: Unix seconds, a whole hour. */
function hour(?string $text): ?int
{
    return ($text !== null && preg_match('/^[0-9]{1,12}$/', $text) && (int)$text % 3600 === 0) ? (int)$text : null;
}

/**
 * Action 5: the whole site, the robots or page codes joined by ","; the first and the last
 * hour wanted, at most MAX_HISTORY_HOURS of them.
 */
function history_request(?string $pageCodes, ?string $fromHour, ?string $toHour): ?callable
{
    $from = hour($fromHour);
    $to = hour($toHour);
    if ($pageCodes === null || $from === null || $to === null || $from > $to
        || intdiv($to - $from, 3600) >= MAX_HISTORY_HOURS) {
        return null;
    }
    $robots = $pageCodes === HISTORY_ROBOTS;
    $pages = null;
    if (!$robots && $pageCodes !== HISTORY_SITE) {
        $pages = [];
        foreach (explode(',', $pageCodes) as $item) {
            $code = code($item);
            if ($code === null) {
                return null;
            }
            $pages[] = $code;
        }
    }
    return static fn (PDO $pdo): string => history($pdo, $pages, $robots, $from, $to);
}

/** Action 7: the first and the last hour wanted, at most MAX_HISTORY_HOURS of them. */
function robot_kinds_request(?string $fromHour, ?string $toHour): ?callable
{
    $from = hour($fromHour);
    $to = hour($toHour);
    if ($from === null || $to === null || $from > $to || intdiv($to - $from, 3600) >= MAX_HISTORY_HOURS) {
        return null;
    }
    return static fn (PDO $pdo): string => robot_kinds($pdo, $from, $to);
}

/**
 * The answer to the posted form. Every request first writes what waits in the spool, so that
 * the program sees the views made up to now; the state (action 6) answers even while the
 * database cannot be opened.
 */
function answer(): string
{
    // Every field is checked before the database is opened, so a bad request touches nothing.
    $action = field(FIELD_ACTION);
    $request = match ($action) {
        ACTION_CHECK => static fn (PDO $pdo, ?string $sqliteFile, bool $written): string
            => check_counting($pdo, $sqliteFile, $written),
        ACTION_DELETE => delete_request(field(FIELD_DELETE_IDS)),
        ACTION_PAGES => static fn (PDO $pdo): string => page_list($pdo),
        ACTION_REFERERS => referer_request(field(FIELD_QUERY_TYPE), field(FIELD_REFERER_TYPE), field(FIELD_PAGE_CODE)),
        ACTION_HISTORY => history_request(field(FIELD_PAGE_CODES), field(FIELD_FROM_HOUR), field(FIELD_TO_HOUR)),
        ACTION_STATE => static fn (PDO $pdo): string => counter_state($pdo, ''),
        ACTION_ROBOT_KINDS => robot_kinds_request(field(FIELD_FROM_HOUR), field(FIELD_TO_HOUR)),
        default => null,
    };
    if ($request === null) {
        return BAD_REQUEST;
    }
    $config = null;
    try {
        $config = counter_config();
        $database = database_once($config);
        $written = flush_for_action($database, $config);
        return $request($database(), database_file($config), $written);
    } catch (\Throwable $error) {
        $word = failure_word($error, database_file($config));
        return $action === ACTION_STATE ? counter_state(null, $word) : $word;
    }
}

$answer = answer();
while (ob_get_level() > 0) {
    ob_end_clean();
}
header('Content-Type: text/plain; charset=ISO-8859-1');
header('Cache-Control: no-store');
echo $answer;
