<?php
// The program's requests (protocol.php names them): each field is read and checked here, then
// the work is done by answers.php. A request that is not understood changes nothing.

declare(strict_types=1);

namespace Tallywick\Counter;

use PDO;

ini_set('display_errors', '0');
ob_start();
require_once __DIR__ . '/gate.php';
require_once __DIR__ . '/answers.php';

/** A field of the posted form, or null when it is missing or not a plain text. */
function field(string $name): ?string
{
    $value = $_POST[$name] ?? null;
    return is_string($value) ? $value : null;
}

/** A field that may be left out: null when it is, '' (out of form) when it is there but not a plain text. */
function optional_field(string $name): ?string
{
    return array_key_exists($name, $_POST) ? (field($name) ?? '') : null;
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

/** The first and the last hour of a request, at most MAX_HISTORY_HOURS of them; null when out of form. */
function hour_range(?string $fromHour, ?string $toHour): ?array
{
    $from = hour($fromHour);
    $to = hour($toHour);
    if ($from === null || $to === null || $from > $to || intdiv($to - $from, 3600) >= MAX_HISTORY_HOURS) {
        return null;
    }
    return [$from, $to];
}

/**
 * Action 5: the whole site, the robots or page codes joined by ","; the first and the last
 * hour wanted, at most MAX_HISTORY_HOURS of them.
 */
function history_request(?string $pageCodes, ?string $fromHour, ?string $toHour): ?callable
{
    $range = hour_range($fromHour, $toHour);
    if ($pageCodes === null || $range === null) {
        return null;
    }
    [$from, $to] = $range;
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
    $range = hour_range($fromHour, $toHour);
    if ($range === null) {
        return null;
    }
    return static fn (PDO $pdo): string => robot_kinds($pdo, ...$range);
}

/**
 * Action 8: MIN_BOUNDS to MAX_BOUNDS times in Unix seconds (any second: a local midnight
 * need not fall on a UTC hour), strictly ascending, at most MAX_HISTORY_HOURS apart in all.
 */
function buckets_request(?string $bounds): ?callable
{
    if ($bounds === null) {
        return null;
    }
    $times = [];
    foreach (explode(',', $bounds, MAX_BOUNDS + 1) as $item) {
        if (!preg_match('/^[0-9]{1,12}$/', $item) || ($times !== [] && (int)$item <= end($times))) {
            return null;
        }
        $times[] = (int)$item;
    }
    if (count($times) < MIN_BOUNDS || count($times) > MAX_BOUNDS
        || end($times) - $times[0] > MAX_HISTORY_HOURS * 3600) {
        return null;
    }
    return static fn (PDO $pdo): string => site_buckets($pdo, $times);
}

/** Action 9: the first and the last hour of the period. */
function period_pages_request(?string $fromHour, ?string $toHour): ?callable
{
    $range = hour_range($fromHour, $toHour);
    if ($range === null) {
        return null;
    }
    return static fn (PDO $pdo): string => period_pages($pdo, ...$range);
}

/**
 * Action 10: as action 4, with "all" for the whole site, and the hours of a period, both or
 * neither (all-time).
 */
function period_referers_request(?string $queryType, ?string $refType, ?string $pageCode, ?string $fromHour,
    ?string $toHour): ?callable
{
    $grouping = [GROUP_NONE => 0, GROUP_BY_DOMAIN => 1, GROUP_BY_KEYWORD => 2][$queryType ?? ''] ?? null;
    $advertising = [REFERERS_NOT_ADVERTISING => false, REFERERS_ADVERTISING => true][$refType ?? ''] ?? null;
    $page = $pageCode === REFERERS_SITE ? null : code($pageCode);
    $range = null;
    if ($fromHour !== null || $toHour !== null) {
        $range = hour_range($fromHour, $toHour);
        if ($range === null) {
            return null;
        }
    }
    if ($grouping === null || $advertising === null || ($page === null && $pageCode !== REFERERS_SITE)) {
        return null;
    }
    return static fn (PDO $pdo): string => period_referers($pdo, $page, $grouping, $advertising, $range);
}

/**
 * The answer to the posted form. Every request first writes what waits in the spool, so that
 * the program sees the views made up to now; the state (action 6) answers even while the
 * database cannot be opened.
 */
function answer(): string
{
    // The signature first: a request the owner did not make reads nothing and changes nothing.
    $refusal = gate_refusal('actions.php', $_POST, time());
    if ($refusal !== null) {
        return $refusal;
    }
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
        ACTION_BUCKETS => buckets_request(field(FIELD_BOUNDS)),
        ACTION_PERIOD_PAGES => period_pages_request(field(FIELD_FROM_HOUR), field(FIELD_TO_HOUR)),
        ACTION_PERIOD_REFERERS => period_referers_request(field(FIELD_QUERY_TYPE), field(FIELD_REFERER_TYPE),
            field(FIELD_PAGE_CODE), optional_field(FIELD_FROM_HOUR), optional_field(FIELD_TO_HOUR)),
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
