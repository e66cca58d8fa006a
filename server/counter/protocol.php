<?php
// What the program and the counter say to each other: the actions, the fields each sends,
// the columns of each answer's records, and the fixed error words. The program keeps the
// same numbers, names and words in one place of its own, so they change only together.
//
// Every request is a form posted to actions.php with "action" first and "end" last. Every
// answer is "OK", a list of records ending in "^OK", or one error word that holds no "OK".
// Every request that is understood first writes what waits in the spool into the database.

declare(strict_types=1);

namespace Tallywick\Counter;

// ---------------------------------------------------------------------------------------
// Actions, the value of FIELD_ACTION

const ACTION_CHECK = '1'; // "OK" while views reach the database, else an error word
const ACTION_DELETE = '2'; // FIELD_DELETE_IDS; "OK" once the pages are deleted
const ACTION_PAGES = '3'; // the page list: PAGE_COLUMNS
const ACTION_REFERERS = '4'; // FIELD_QUERY_TYPE, FIELD_REFERER_TYPE, FIELD_PAGE_CODE: REFERER_COLUMNS
const ACTION_HISTORY = '5'; // FIELD_PAGE_CODES, FIELD_FROM_HOUR, FIELD_TO_HOUR: HISTORY_COLUMNS
const ACTION_STATE = '6'; // what waits and what was lost: one record of STATE_COLUMNS, also while
                          // the database fails
const ACTION_ROBOT_KINDS = '7'; // FIELD_FROM_HOUR, FIELD_TO_HOUR: ROBOT_KIND_COLUMNS
const ACTION_BUCKETS = '8'; // FIELD_BOUNDS: BUCKET_COLUMNS, one record per bucket
const ACTION_PERIOD_PAGES = '9'; // FIELD_FROM_HOUR, FIELD_TO_HOUR: PERIOD_PAGE_COLUMNS
const ACTION_PERIOD_REFERERS = '10'; // FIELD_QUERY_TYPE, FIELD_REFERER_TYPE, FIELD_PAGE_CODE (a code or
                                     // REFERERS_SITE), FIELD_FROM_HOUR and FIELD_TO_HOUR (both or
                                     // neither: all-time): REFERER_COLUMNS

// ---------------------------------------------------------------------------------------
// Fields and their fixed values

const FIELD_ACTION = 'action';
const FIELD_DELETE_IDS = 'deleteids'; // page codes joined by ",", empty items skipped; or DELETE_ALL
const FIELD_QUERY_TYPE = 'querytype'; // GROUP_NONE, GROUP_BY_DOMAIN or GROUP_BY_KEYWORD
const FIELD_REFERER_TYPE = 'reftype'; // REFERERS_NOT_ADVERTISING or REFERERS_ADVERTISING
const FIELD_PAGE_CODE = 'pagecod'; // one page code
const FIELD_PAGE_CODES = 'pagecods'; // page codes joined by ",", HISTORY_SITE or HISTORY_ROBOTS
const FIELD_FROM_HOUR = 'fromhour'; // the first hour asked, Unix seconds on the hour (UTC)
const FIELD_TO_HOUR = 'tohour'; // the last hour asked, the same way
const FIELD_BOUNDS = 'bounds'; // MIN_BOUNDS to MAX_BOUNDS Unix seconds, strictly ascending, joined by ","

// Sent by a program that holds the counter's key, before "end" (in the query of the GET of
// showmainpath.php): the Unix seconds of its clock, a value used once, and the HMAC-SHA256 of
// the request keyed by the key (gate.php says over what).
const FIELD_SIGN_TIME = 'signtime';
const FIELD_SIGN_NONCE = 'signnonce';
const FIELD_SIGNATURE = 'signature';

const DELETE_ALL = 'all';
const GROUP_NONE = '0'; // one record per (domain, keyword) pair
const GROUP_BY_DOMAIN = '1';
const GROUP_BY_KEYWORD = '2';
const REFERERS_NOT_ADVERTISING = '1'; // also the type flag of such a referer record
const REFERERS_ADVERTISING = '2';
const HISTORY_SITE = 'all'; // the whole site's hours
const HISTORY_ROBOTS = 'robots'; // the robots' hours, which count nowhere else
const REFERERS_SITE = 'all'; // action 10: the referers of every page together
const MIN_BOUNDS = 2; // action 8: N bounds make N - 1 buckets
const MAX_BOUNDS = 400;

// ---------------------------------------------------------------------------------------
// The columns of each answer's records, in their order

const PAGE_COLUMNS = ['code', 'url', 'hits']; // ordered by code
const REFERER_COLUMNS = ['code', 'domain', 'keyword', 'type', 'hits']; // most hits first; grouped
                                                                       // records carry their lowest code
const HISTORY_COLUMNS = ['hour', 'hits']; // hours with hits only, ascending
const ROBOT_KIND_COLUMNS = ['kind', 'hits']; // the robots' views of the hours asked by kind, most
                                             // first; kinds without views left out. The kinds
                                             // are the words of ROBOT_KINDS (robots.php).
// Action 8: every bucket in order, empty ones too. An hour belongs to the bucket whose bounds
// hold its first second: from <= hour < the next bound.
const BUCKET_COLUMNS = ['from', 'hits', 'robots'];
// Action 9: every page, ordered by code. periodhits: the hours asked, exactly; referred: views
// with a referer in the UTC days that overlap them (referer days are kept by the day).
const PERIOD_PAGE_COLUMNS = ['code', 'url', 'hits', 'periodhits', 'referred'];

// The counter's state. Times are Unix seconds; a time or word that does not apply is empty.
// Columns may be added at the end; a reader takes the ones it knows.
const STATE_COLUMNS = [
    'now', // the server's clock
    'waiting', // views in the spool, not yet in the database
    'waitingsince', // when the oldest of them was made
    'waitingwhy', // the error word that keeps them from the database; empty: they go with the next flush
    'lost', // views lost since the counter began, in all
    'lostrun', // views lost in the latest run of losses (it ends once the spool has been emptied again)
    'lostfirst', // the first loss of that run
    'lostlast', // the last loss
    'lostwhy', // why: the error word of the database that kept the views waiting, SPOOL_FULL,
               // NO_SPOOL, DISK_FULL (the spool's disk) or DAMAGED_VIEW
    'historyfrom', // the first hour the counter has hits of (hits over time begin there)
    'spoolbytes', // the bytes of the views waiting
    'spoolroom', // the bytes the spool may hold; views past it are lost
    'referersfrom', // the first UTC day the counter has referers by day of
];

// ---------------------------------------------------------------------------------------
// Answers

const ANSWER_OK = 'OK';

// Error words. The program shows a text of its own for each. Action 1 answers "OK" only while
// views reach the database: an older program then shows nothing while views wait.
const BAD_REQUEST = 'BADREQUEST'; // unknown action, a missing field, a value out of its form
const NO_CONFIG = 'NOCONFIG'; // config.php beside the scripts is missing or names no host
const DATABASE_FAILED = 'DBFAIL'; // the database cannot be reached, or failed for another reason
const READ_ONLY = 'READONLY'; // the database takes no writes: read-only file or folder, server in read-only mode
const WRITE_DENIED = 'DENIED'; // the database user lacks the right to write the counter's tables
const DISK_FULL = 'DISKFULL'; // no room left on the disk that holds the database
const COUNT_FAILED = 'COUNTFAIL'; // the database works now, but views cannot be put into the spool
const WAITING = 'WAITING'; // the database works now, but views older than the request still wait

// How a counter with a key refuses a request, before it does anything else. None holds "OK".
const REFUSED_UNSIGNED = 'UNSIGNED'; // no signature: an older program, or anyone without the key
const REFUSED_WRONG_KEY = 'WRONGKEY'; // a signature made with another key, or over other fields
const REFUSED_CLOCK_OFF = 'CLOCKOFF'; // followed by " " and the server's clock: the time sent lies
                                      // more than SIGNED_TIME_WINDOW seconds off it
const REFUSED_REPLAY = 'REPLAY'; // this one-time value was used already
const SIGNED_TIME_WINDOW = 600;

// Why views were lost, besides the words above (action 6 only).
const SPOOL_FULL = 'SPOOLFULL'; // the spool was full: views came faster than they could be written
const NO_SPOOL = 'NOSPOOL'; // no folder could take the spool: not beside the scripts, not in the temporary folder
const DAMAGED_VIEW = 'DAMAGED'; // a line of the spool held no view this version can read

/** One record: its values in double quotes, joined by ",". No value may hold `"`, `,` or `^`. */
function answer_record(array $values): string
{
    return '"' . implode('","', $values) . '"';
}

/** Records joined by "^" and closed by "^OK"; "OK" alone without any. */
function list_answer(array $records): string
{
    return $records === [] ? ANSWER_OK : implode('^', $records) . '^' . ANSWER_OK;
}
