#pragma once

// Reading the news server's replies. A reply is the trimmed response body; records are
// separated by the byte 0xAF, fields by "^", and a success reply ends with 0xAF "OK".
// A record is the news id, the title, the publication text and, from services that write
// titles in UTF-8, the exact title with every byte outside printable ASCII (and "$", "^") as
// "$" plus two hexadecimal digits. The second field then holds the title as older programs
// can show it, which may have lost characters; the fourth is the one to show.
// Every routine takes any bytes and returns a value; none shows anything.

#include <string>
#include <string_view>
#include <vector>

inline constexpr char kNewsRecordSeparator = '\xAF';
inline constexpr std::string_view kNewsEndMarker = "\xAFOK";

// A reply holding "OK" anywhere (case-sensitive) is a success; anything else is an error answer.
bool IsNewsSuccess(std::string_view reply);

// Appends the list reply's records to `list` in reply order. Entries that are empty or exactly
// "OK" are skipped wherever they stand. A record with an exact title gets it as its second field,
// so whoever splits the record at "^" shows it; a "^" in it is written there as the look-alike
// modifier letter U+02C6, and ReadNewsRecord still gives it exactly.
void ReadNewsListReply(const std::string& reply, std::vector<std::string>& list);

struct NewsRecord {
    std::string id;
    std::string title; // the exact title where the record carries one
    std::string published;
};
// One record of the list as sent or as ReadNewsListReply keeps it; missing fields are empty.
NewsRecord ReadNewsRecord(std::string_view record);

struct LatestNews {
    std::string id;
    std::string title;
};
// The newest item's id and title, the exact title where the reply carries one. "OK" alone,
// once the end markers are gone, is no item (both empty); missing fields are empty.
LatestNews ReadLatestNewsReply(std::string_view reply);

// The item's HTML: the end markers removed, then the "$" escapes decoded. A malformed escape
// gives the empty text.
std::string ReadNewsDetailsReply(std::string_view reply);

enum class NewsFetch { List, Details };
// The warning an error answer gets from that fetch, or nullptr when it gets none.
const char* NewsErrorMessage(std::string_view reply, NewsFetch fetch);
