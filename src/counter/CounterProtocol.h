#pragma once

// What the program and the counter's actions.php say to each other: the actions, the names of
// their fields, and the values of each answer's records in the order the counter sends them.
// Answers to the list actions are records of quoted values joined by "," and "^", closed by
// "^OK", or "OK" alone when there are none; the check and the deletion answer "OK" alone.

#include <cstddef>
#include <string_view>

namespace counter {

// The script beside config.php that answers every action.
inline constexpr const char* kActionsScript = "actions.php";
// The script that answers a GET with the path on the server's disk of the file every page
// includes, "BADPATH" when it has none.
inline constexpr const char* kMainPathScript = "showmainpath.php";
// The file every counted page includes.
inline constexpr const char* kCountScript = "count.php";

// Sent as the decimal text of its number in the field "action", always the first field.
enum class Action {
    Check = 1, // whether the scripts and their database work: exactly "OK"
    DeletePages = 2, // "deleteids": exactly "OK"
    PageList = 3, // every page with its hits: PageRecord
    Referers = 4, // "querytype", "reftype", "pagecod": RefererRecord
    History = 5, // "pagecods", "fromhour", "tohour": HourRecord
    State = 6, // what waits in the counter's spool and what was lost: one StateRecord
    RobotKinds = 7, // "fromhour", "tohour": RobotKindRecord; an older counter answers without "OK"
    // The three questions of the first screen; an older counter answers them without "OK".
    SiteBuckets = 8, // "bounds": one BucketRecord per bucket, every bucket, in order
    PeriodPages = 9, // "fromhour", "tohour": PeriodPageRecord, every page, ordered by code
    // "querytype", "reftype", "pagecod" (a code or kAllPages), and "fromhour" with "tohour"
    // for the referers of those hours' UTC days, or neither for all time: RefererRecord
    PeriodReferers = 10,
};

// The columns of the state record this program reads (columns may be added at its end).
inline constexpr std::size_t kStateHistoryFromColumn = 9; // the first hour with hits, Unix seconds

namespace field {
inline constexpr const char* kAction = "action";
inline constexpr const char* kQueryType = "querytype"; // 0 one by one, 1 by domain, 2 by keyword
inline constexpr const char* kRefererType = "reftype"; // kNotAdvertising or kAdvertising
inline constexpr const char* kPageCode = "pagecod";
inline constexpr const char* kDeleteIds = "deleteids"; // page codes joined by ",", or kAllPages
inline constexpr const char* kPageCodes = "pagecods"; // page codes joined by ",", kAllPages or kRobots
inline constexpr const char* kFromHour = "fromhour"; // Unix seconds, on the hour
inline constexpr const char* kToHour = "tohour";
// Unix seconds, strictly ascending, joined by ",": N of them make N - 1 buckets, and an hour
// counts in the bucket its first second falls in.
inline constexpr const char* kBounds = "bounds";
// Sent by a program that holds the counter's key, before "end", in every form and in the query
// of the GET of kMainPathScript: the Unix seconds of this computer's clock, a value used once,
// and the HMAC-SHA256 over the request keyed by the key (RequestSigning.h says over what).
inline constexpr const char* kSignTime = "signtime";
inline constexpr const char* kSignNonce = "signnonce";
inline constexpr const char* kSignature = "signature";
} // namespace field

// "deleteids" and "pagecods" for every page of the site, and "pagecod" of action 10 for the site.
inline constexpr const char* kAllPages = "all";
// "pagecods" for the robots the counter did not count.
inline constexpr const char* kRobots = "robots";

// "reftype", and the type flag of a referer record.
inline constexpr std::string_view kNotAdvertising = "1";
inline constexpr std::string_view kAdvertising = "2";

// How a counter with a key refuses a request, before it does anything else. None holds "OK".
namespace refusal {
inline constexpr std::string_view kUnsigned = "UNSIGNED"; // no signature, or not a multipart form
inline constexpr std::string_view kWrongKey = "WRONGKEY"; // a signature made with another key
// Followed by a blank and the server's clock in Unix seconds: the time sent was more than
// kSignedTimeWindow seconds off it.
inline constexpr std::string_view kClockOff = "CLOCKOFF";
inline constexpr std::string_view kReplay = "REPLAY"; // this one-time value was used already
} // namespace refusal
// How far the time of a signed request may lie from the counter's clock, either way.
inline constexpr long long kSignedTimeWindow = 600;

// What every answer that succeeded holds; the list answers end with kEndMarker.
inline constexpr std::string_view kOk = "OK";
inline constexpr std::string_view kEndMarker = "^OK";
// A counter's answer to an action it does not know: an older counter's to one added since.
inline constexpr std::string_view kBadRequest = "BADREQUEST";
// The check's answers while the database works: views still wait to be written, or views
// cannot be put into the spool. The lists can be read all the same.
inline constexpr std::string_view kWaiting = "WAITING";
inline constexpr std::string_view kCountFailed = "COUNTFAIL";
// Why views were lost, besides the database's error words (action 6 only).
inline constexpr std::string_view kSpoolFull = "SPOOLFULL";
inline constexpr std::string_view kNoSpool = "NOSPOOL";
inline constexpr std::string_view kDamagedView = "DAMAGED";
inline constexpr char kRecordSeparator = '^';
inline constexpr char kValueSeparator = ',';

// True when the answer holds "OK" anywhere (letter case counts): the test of the list actions'
// answers. The check and the deletion want exactly kOk.
inline bool HoldsOk(std::string_view answer)
{
    return answer.find(kOk) != std::string_view::npos;
}

// The values of an action 3 record.
enum class PageRecord { Code, Url, Hits, ValueCount };
// The values of an action 4 record.
enum class RefererRecord { Code, Domain, Keyword, Type, Hits, ValueCount };
// The values of an action 5 record: an hour with hits.
enum class HourRecord { Hour, Hits, ValueCount };
// The values of the action 6 record, times in Unix seconds, a value that does not apply empty.
// A newer counter may add values at the end.
enum class StateRecord {
    Now,
    Waiting, // views in the spool, not yet in the database
    WaitingSince,
    WaitingWhy, // the error word that holds them back; empty: they go with the next write
    Lost, // views lost since the counter began
    LostRun, // views lost in the latest run of losses
    LostFirst,
    LostLast,
    LostWhy, // an error word of the database, or one of the spool's words below
    HistoryFrom, // the first hour the counter has hits of
    SpoolBytes,
    SpoolRoom,
    ReferersFrom, // the first UTC day the counter keeps referers by day of; empty from an older counter
    ValueCount
};
// The values of an action 7 record: a kind of robot and its views in the hours asked.
enum class RobotKindRecord { Kind, Hits, ValueCount };
// The values of an action 8 record: a bucket's first second, its counted views and its robots.
enum class BucketRecord { From, Hits, Robots, ValueCount };
// The values of an action 9 record: a page's hits of all time and of the hours asked, and how
// many of the latter came with a referer (over the UTC days that overlap those hours).
enum class PeriodPageRecord { Code, Url, Hits, PeriodHits, Referred, ValueCount };

// The place of a record's value, for indexing the fields of a split record.
template <class Record> constexpr std::size_t At(Record value)
{
    return static_cast<std::size_t>(value);
}

} // namespace counter
