/*
 * CheckBrandingText runs a fixed series of checks over one branding text, and each check adds
 * findings, keyed by branding key, to a shared Findings list. Most checks first ask
 * Findings::About whether the key already has a finding and stay silent if so. The order of calls
 * in CheckBrandingText therefore decides which of several mistakes on a key gets reported: tag
 * placement comes first and the one-line check comes last. The checks draw on three inputs: the
 * raw bytes, only for the NUL test; the line text, for searches of tags and numbers; and the
 * parsed BrandingText, for values. AddressProblem and Quoted are helpers shared by several checks.
 */
#include "BrandingCheck.h"

#include "branding/BrandingRotation.h"
#include "shell/AppVersion.h"
#include "text/TextRoutines.h"

#include <set>

namespace {

// Quoted shows at most this many bytes of a value, then appends the value's full length.
constexpr std::size_t kShownValueLength = 160;
// CheckAffiliate finds this in any letter case but treats only this exact spelling as the
// placeholder.
constexpr std::string_view kAffiliatePlaceholder = "%%AFFILIATEID%%";
// BranderType must equal one of these exactly; CheckTier also compares them ignoring case, after
// trimming, to suggest the one meant.
constexpr const char* kTiers[] = {"Master", "Platinum", "Gold", "Free"};

// The numbers written after a list key's name anywhere in the text ("<%%Welcome4%%>" gives
// "4"), as they are written, leading zeros included.
std::set<std::string> NumbersOfKey(std::string_view text, const std::string& name)
{
    // A set removes repeats, so a number written twice is reported once; its order is lexical, not
    // numeric.
    std::set<std::string> numbers;
    const std::string prefix = "<%%" + name;
    // Each search starts one past the last hit and ignores case, so "<%%banner03%%>" with name
    // "Banner" yields "03".
    for (std::size_t at = FindIgnoringCase(text, prefix); at != std::string_view::npos;
         at = FindIgnoringCase(text, prefix, at + 1)) {
        std::size_t end = at + prefix.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        // At least one digit must follow, then "%%>" at once, so "<%%Welcome%%>" adds nothing;
        // near the end of the text substr returns fewer than three bytes and the comparison fails.
        if (end > at + prefix.size() && text.substr(end, 3) == "%%>")
            numbers.insert(std::string(text.substr(at + prefix.size(), end - at - prefix.size())));
    }
    return numbers;
}

void CheckTags(std::string_view text, const BrandingText& read, Findings& findings)
{
    // The last tag that was opened and is not read from anywhere: the point the sequential reading
    // had reached.
    const BrandingTag* lastFound = nullptr;
    for (const BrandingTag& tag : read.tags) {
        // The reader never opened this tag, yet its opening tag is in the text, which is taken to
        // mean it stands above a key read before it.
        if (!tag.opened && FindIgnoringCase(text, OpeningTag(tag.key)) != std::string_view::npos) {
            // When no sequential tag has been opened yet, there is no key to name.
            const std::string before = lastFound != nullptr ? lastFound->key : std::string("the place reached");
            findings.Error(tag.key,
                "stands before " + before + ", which is read earlier, so the program reads it as empty",
                "move it below " + before + ", in the order of the template");
        } else if (tag.opened && !tag.closed) {
            findings.Error(tag.key,
                "has no closing tag " + ClosingTag(tag.key)
                    + (tag.anywhere ? std::string(", so the program reads it as empty")
                                    : ", so the program reads it as empty and searches the keys after it from just "
                                      "behind its opening tag"),
                "write " + ClosingTag(tag.key) + " right after its value");
        }
        // Tags read from anywhere do not move the reading point, so they never become lastFound.
        if (tag.opened && !tag.anywhere)
            lastFound = &tag;
        const std::string opening = OpeningTag(tag.key);
        const std::size_t first = FindIgnoringCase(text, opening);
        // About also sees a finding added just above, so a misplaced or unclosed tag gets no
        // duplicate warning; the second search starts one past the first hit.
        if (!findings.About(tag.key) && first != std::string_view::npos
            && FindIgnoringCase(text, opening, first + 1) != std::string_view::npos)
            findings.Warning(tag.key,
                "is written more than once, and the program reads only one of them: "
                    + (tag.opened ? Quoted(tag.value) : std::string("none")),
                "keep one " + tag.key + " and delete the others");
    }
}

// Reports every list number written in the text that the reader does not account for, taking the
// lists' read sizes as the counts.
void CheckListNumbers(std::string_view text, const BrandingText& read, Findings& findings)
{
    const std::pair<const char*, const std::vector<std::string>*> lists[]
        = {{"Welcome", &read.welcomePages}, {"Banner", &read.banners}, {"Link", &read.links}};
    for (const auto& [name, list] : lists) {
        const std::size_t count = list->size();
        for (const std::string& number : NumbersOfKey(text, name)) {
            // "03" is not canonical; a lone "0" is not either.
            const bool canonical = number.front() != '0';
            // Numbers of three or more digits skip stoi and count as over the limit, so a long
            // digit run cannot overflow the conversion; for example "123" becomes
            // kMaxBrandingEntries + 1.
            const int value = number.size() <= 2 ? std::stoi(number) : kMaxBrandingEntries + 1;
            // Numbers from 1 to the read count, with no leading zero, are the entries that were
            // read.
            if (canonical && value >= 1 && static_cast<std::size_t>(value) <= count)
                continue;
            const std::string key = name + number;
            if (findings.About(key))
                continue;
            // For "Welcome03" the suggestion is stoi("003") = 3, giving "Welcome3".
            if (!canonical)
                findings.Error(key, "is never read: the program looks for numbers without leading zeros",
                    "write " + std::string(name) + std::to_string(std::stoi("0" + number)) + " instead");
            else if (value > kMaxBrandingEntries)
                findings.Error(key, "is never read: the program reads at most 16 of each list", "keep 16 at most");
            else
                findings.Error(key,
                    "is never read: the list ends at " + std::string(name) + std::to_string(count + 1)
                        + ", which is missing or empty",
                    "number the entries from 1 without gaps");
        }
    }
}

// Keys shown or sent as they are, where a line break or a space at an end is a slip.
void CheckOneLineValues(const BrandingText& read, Findings& findings)
{
    // Runs last, so any key already reported by an earlier check is skipped here.
    for (const BrandingTag& tag : read.tags) {
        // Multi-line texts are meant to be; list entries are checked field by field.
        const bool free = tag.key == "AboutText" || tag.key.starts_with("Welcome") || tag.key.starts_with("Banner")
            || tag.key.starts_with("Link");
        if (free || findings.About(tag.key) || tag.value.empty())
            continue;
        // A CR or LF anywhere in the value counts, not only at its ends.
        if (tag.value.find_first_of("\r\n") != std::string::npos)
            findings.Warning(tag.key, "runs over more than one line, and the program keeps the line break in it",
                "write the value on one line with its two tags");
        else if (TrimControls(tag.value).size() != tag.value.size())
            findings.Warning(tag.key, "begins or ends with a space, and the program keeps it",
                "remove the spaces between the value and its tags");
    }
}

void CheckApplicationName(const BrandingInfo& info, Findings& findings)
{
    // An empty value and one of only spaces both count as missing a name; any visible character
    // passes.
    if (findings.About("ApplicationName") || !TrimControls(info.ApplicationName).empty())
        return;
    findings.Error("ApplicationName",
        std::string(info.ApplicationName.empty() ? "is missing or empty" : "holds only spaces")
            + ", so the caption reads \" v" + kAppVersion + "\" and the About window shows no name",
        "write your product's name between its tags, as the first key");
}

// Ties each news-serving tier to its key names and the matching BrandingInfo members, so one loop
// checks whichever tier applies.
struct TierKeys {
    const char* tier;
    const char* publisherKey;
    const std::string BrandingInfo::*publisher;
    const char* addressKey;
    const std::string BrandingInfo::*address;
};

// Free has no entry because it needs no news keys.
constexpr TierKeys kTierKeys[] = {
    {"Master", "MasterPublID", &BrandingInfo::MasterPublID, "MasterNewsBaseURL", &BrandingInfo::MasterNewsBaseURL},
    {"Platinum", "PlatinumPublID", &BrandingInfo::PlatinumPublID, "PlatinumNewsBaseURL",
        &BrandingInfo::PlatinumNewsBaseURL},
    {"Gold", "GoldPublID", &BrandingInfo::GoldPublID, "GoldNewsBaseURL", &BrandingInfo::GoldNewsBaseURL},
};

void CheckTier(const BrandingInfo& info, Findings& findings)
{
    if (findings.About("BranderType"))
        return;
    const std::string& tier = info.BranderType;
    bool known = false;
    // Exact, case-sensitive comparison: "gold" or "Gold " is not known.
    for (const char* name : kTiers)
        known = known || tier == name;
    if (!known) {
        const std::string_view trimmed = TrimControls(tier);
        std::string meant;
        // The names differ even ignoring case, so at most one can match the trimmed value.
        for (const char* name : kTiers)
            if (EqualsIgnoringCase(trimmed, name))
                meant = name;
        // Three outcomes: empty; unknown; or known apart from case or spaces, which adds a note
        // that these count.
        const std::string problem = tier.empty()
            ? "is missing or empty"
            : Quoted(tier) + " is no tier the program knows" + (meant.empty() ? "" : " (letter case and spaces count)");
        findings.Error("BranderType", problem + ", so the program hides the News button and asks for no news",
            meant.empty() ? "write Master, Platinum, Gold or Free (Free: no news), in this letter case"
                          : "write " + meant + " exactly so");
        return;
    }
    // A Free tier can still show the News button when the Master keys are filled, as
    // NewsButtonVisible decides.
    if (tier == "Free") {
        if (NewsButtonVisible(info))
            findings.Warning("BranderType",
                "is Free, yet MasterPublID and MasterNewsBaseURL are filled: the program shows the News button, "
                "asks no news server and reports that there is no news",
                "empty MasterPublID to hide the button, or choose the tier whose news you serve");
        return;
    }
    // Only the entry whose tier equals BranderType is checked; the other tiers' keys are ignored.
    for (const TierKeys& keys : kTierKeys) {
        if (tier != keys.tier)
            continue;
        const std::string& address = info.*keys.address;
        const bool publisherEmpty = (info.*keys.publisher).empty();
        if (publisherEmpty && !findings.About(keys.publisherKey))
            findings.Error(keys.publisherKey,
                "is empty, and BranderType " + tier + " needs it, so the program hides the News button",
                "write the publisher id your news server knows you by, or make BranderType Free for no news");
        // The address is checked for form only when it is not empty, and mailto is not accepted.
        if (address.empty() && !findings.About(keys.addressKey))
            findings.Error(keys.addressKey,
                "is empty, and BranderType " + tier + " needs it, so the program hides the News button",
                "write the address of the folder where the news scripts run, such as http://news.example.com/news/");
        else if (const std::string problem = AddressProblem(address, false); !problem.empty())
            findings.Warning(keys.addressKey, Quoted(address) + " " + problem + ", so news requests may fail",
                "write the whole address of the news folder, beginning with http:// or https://");
    }
}

void CheckAffiliate(const BrandingText& read, Findings& findings)
{
    // The address as written: the read value has the placeholder replaced already.
    const BrandingTag* urlTag = nullptr;
    // If AffiliateURL appears more than once among the tags, the last one is used.
    for (const BrandingTag& tag : read.tags)
        if (tag.key == "AffiliateURL")
            urlTag = &tag;
    const std::string written = urlTag != nullptr ? urlTag->value : std::string();
    const BrandingInfo& info = read.BrandingInfo;
    // A case-insensitive search finds the placeholder in any case, and the exact comparison at the
    // next step picks out wrong-case spellings.
    for (std::size_t at = FindIgnoringCase(written, kAffiliatePlaceholder); at != std::string::npos;
         at = FindIgnoringCase(written, kAffiliatePlaceholder, at + 1)) {
        const std::string_view found = std::string_view(written).substr(at, kAffiliatePlaceholder.size());
        if (found != kAffiliatePlaceholder) {
            findings.Error("AffiliateURL",
                "holds " + std::string(found)
                    + ", which the program leaves as it is: it replaces the placeholder only when written in capitals",
                "write " + std::string(kAffiliatePlaceholder));
            // One wrong-case spelling is enough; later ones are not reported.
            break;
        }
    }
    // Only the exact-case placeholder is replaced, so only that form matters when AffiliateID is
    // empty.
    if (written.find(kAffiliatePlaceholder) != std::string::npos && info.AffiliateID.empty()
        && !findings.About("AffiliateID"))
        findings.Warning("AffiliateID",
            "is empty, so the program removes " + std::string(kAffiliatePlaceholder)
                + " from AffiliateURL and the affiliate button opens the address without your id",
            "write your affiliate id");
    // A case error above already covers AffiliateURL, so the emptiness and form checks are
    // skipped.
    if (findings.About("AffiliateURL"))
        return;
    // These checks use the value after substitution, not the text as written.
    if (info.AffiliateURL.empty())
        findings.Warning("AffiliateURL",
            "is empty, so the affiliate button (\"" + MakeMoneyCaption(info)
                + "\") starts the browser on no page of yours",
            "write the address of your partner program");
    else if (const std::string problem = AddressProblem(info.AffiliateURL, false); !problem.empty())
        findings.Warning("AffiliateURL", Quoted(info.AffiliateURL) + " " + problem + ", so the browser may not open it",
            "write the whole address, beginning with http:// or https://");
}

void CheckHelp(const BrandingInfo& info, Findings& findings)
{
    // Like the affiliate address, the help address is optional and gets warnings only, never
    // errors.
    if (findings.About("AppHelpURL"))
        return;
    if (info.AppHelpURL.empty())
        findings.Warning("AppHelpURL", "is empty, so the Help button starts the browser on no page of yours",
            "write the address of your help");
    else if (const std::string problem = AddressProblem(info.AppHelpURL, false); !problem.empty())
        findings.Warning("AppHelpURL", Quoted(info.AppHelpURL) + " " + problem + ", so the browser may not open it",
            "write the whole address, beginning with http:// or https://");
}

// The update addresses are optional; given, they replace the built-in one, so a wrong one
// cuts the copies off from every update.
void CheckUpdateAddresses(const BrandingInfo& info, Findings& findings)
{
    // An empty value means the key was left out, so nothing is checked.
    if (!findings.About("UpdateBaseURL") && !info.UpdateBaseURL.empty()) {
        if (const std::string problem = AddressProblem(info.UpdateBaseURL, false); !problem.empty())
            findings.Error("UpdateBaseURL",
                Quoted(info.UpdateBaseURL) + " " + problem + ", so the update check would find no update",
                "write the whole address of your update folder, beginning with http:// or https:// and ending "
                "in /, or delete the key for the built-in address");
        else if (info.UpdateBaseURL.back() != '/')
            findings.Error("UpdateBaseURL",
                Quoted(info.UpdateBaseURL) + " does not end in /, so the program would ask "
                    + Quoted(info.UpdateBaseURL + kUpdateDescriptionFile) + " and find no update",
                "end the folder's address with /");
    }
    if (!findings.About("DownloadPageURL") && !info.DownloadPageURL.empty()) {
        if (const std::string problem = AddressProblem(info.DownloadPageURL, false); !problem.empty())
            findings.Error("DownloadPageURL",
                Quoted(info.DownloadPageURL) + " " + problem + ", so the browser may not open it",
                "write the whole address of your download page, beginning with http:// or https://");
    }
}

void CheckLinks(const BrandingText& read, Findings& findings)
{
    // Keys are numbered from list position, index 0 giving "Link1", which matches how the list was
    // read.
    for (std::size_t index = 0; index < read.links.size(); ++index) {
        const std::string key = "Link" + std::to_string(index + 1);
        const EntryFields fields = SplitEntry(read.links[index]);
        // No About check here, so one entry can get a caption error and an address error together.
        if (fields.first.empty())
            findings.Error(key, "has no caption, so when it is picked first the program hides the link panel",
                "write the caption before the \"^\": caption^address");
        if (fields.second.empty())
            findings.Error(key, "has no address, so clicking it opens nothing",
                "write the address after a \"^\": caption^https://...");
        else if (const std::string problem = AddressProblem(fields.second, true); !problem.empty())
            findings.Error(key, Quoted(fields.second) + " " + problem + ", so clicking it may open nothing",
                "write the whole address, beginning with http://, https:// or mailto:");
    }
}

} // namespace

void Findings::Error(std::string key, std::string problem, std::string fix)
{
    // Findings are kept in call order, which is the order CheckBrandingText runs its checks.
    list_.push_back({Severity::Error, std::move(key), std::move(problem), std::move(fix)});
}

void Findings::Warning(std::string key, std::string problem, std::string fix)
{
    list_.push_back({Severity::Warning, std::move(key), std::move(problem), std::move(fix)});
}

bool Findings::About(std::string_view key) const
{
    // A linear, case-sensitive match on the key, whether the finding was an error or a warning.
    for (const Finding& finding : list_)
        if (finding.key == key)
            return true;
    return false;
}

int Findings::Count(Severity severity) const
{
    int count = 0;
    for (const Finding& finding : list_)
        count += finding.severity == severity ? 1 : 0;
    return count;
}

std::string AddressProblem(std::string_view address, bool mailAllowed)
{
    // The unsigned cast lets bytes of 128 and above pass, while space (32), all lower control
    // bytes and DEL are rejected.
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= 32 || c == 0x7f)
            return "holds a space, line break or control character";
    // Schemes are matched ignoring case. mailto: is tried only when mailAllowed is set; otherwise
    // a mailto address fails as a missing scheme.
    for (const std::string_view scheme : {"http://", "https://", "mailto:"}) {
        if (scheme == "mailto:" && !mailAllowed)
            continue;
        if (StartsWithIgnoringCase(address, scheme))
            return address.size() > scheme.size() ? "" : "names nothing after " + std::string(scheme);
    }
    return mailAllowed ? "does not begin with http://, https:// or mailto:" : "does not begin with http:// or https://";
}

void CheckBrandingText(std::string_view plain, std::string_view text, const BrandingText& read, Findings& findings)
{
    // Only the first NUL is reported, under the key "(text)" because it belongs to no key.
    if (const std::size_t nul = plain.find('\0'); nul != std::string_view::npos)
        findings.Error("(text)",
            "a NUL byte at offset " + std::to_string(nul) + " ends the text; the program reads nothing after it",
            "save the file as plain text, without that byte");
    // The order matters: each check can silence a later one on the same key through
    // Findings::About.
    CheckTags(text, read, findings);
    CheckApplicationName(read.BrandingInfo, findings);
    CheckTier(read.BrandingInfo, findings);
    CheckAffiliate(read, findings);
    CheckHelp(read.BrandingInfo, findings);
    CheckUpdateAddresses(read.BrandingInfo, findings);
    CheckListNumbers(text, read, findings);
    CheckLinks(read, findings);
    CheckOneLineValues(read, findings);
}

void PrintFinding(std::ostream& out, const Finding& finding)
{
    // Problem and fix are written without final full stops, since this adds them.
    out << (finding.severity == Severity::Error ? "error: " : "warning: ") << finding.key << ": " << finding.problem
        << ". Fix: " << finding.fix << ".\n";
}

std::string Quoted(std::string_view value)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown = "\"";
    // Cuts the value at kShownValueLength bytes before escaping, so the escaped text can be
    // longer.
    for (std::size_t index = 0; index < value.size() && index < kShownValueLength; ++index) {
        const auto c = static_cast<unsigned char>(value[index]);
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '"' || c == '\\')
            shown += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c == 0x7f)
            shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
        else
            shown += static_cast<char>(c);
    }
    shown += "\"";
    // The note appended after a cut value gives its full size in bytes.
    if (value.size() > kShownValueLength)
        shown += " ... (" + std::to_string(value.size()) + " bytes)";
    return shown;
}
