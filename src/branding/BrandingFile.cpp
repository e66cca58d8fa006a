/*
 * Reads the branding file's tag text in memory and writes back its one changing value.
 * ReadBrandingFile decrypts the file beside the program and keeps the plain text only when it is
 * authentic. BrandingLines normalizes that text. ReadBrandingText then walks it key by key through
 * ExtractAt with one shared search position, and the tier helpers pick values from the result.
 * Writing goes the other way: ReplaceLastNewsId edits the plain text around its one tag, and
 * WriteBrandingFile encrypts it and replaces the whole file.
 */
#include "branding/BrandingFile.h"

#include "branding/BrandingContainer.h"
#include "platform/ReadFile.h"
#include "platform/ReplaceFile.h"
#include "text/TextRoutines.h"

#include <algorithm>
#include <filesystem>

namespace {

// Replaced by AffiliateID wherever it stands in AffiliateURL, once the ordered keys have been
// read.
constexpr const char* kAffiliatePlaceholder = "%%AFFILIATEID%%";
constexpr const char* kLastNewsIdKey = "LastNewsId";

// The first seventeen keys, in the order the program reads them.
constexpr std::pair<const char*, std::string BrandingInfo::*> kInfoKeys[] = {
    {"ApplicationName", &BrandingInfo::ApplicationName},
    {"BranderCode", &BrandingInfo::BranderCode},
    {"BranderType", &BrandingInfo::BranderType},
    {"AffiliateURL", &BrandingInfo::AffiliateURL},
    {"AffiliateTYPE", &BrandingInfo::AffiliateTYPE},
    {"AffiliateID", &BrandingInfo::AffiliateID},
    {"MasterNewsBaseURL", &BrandingInfo::MasterNewsBaseURL},
    {"PlatinumNewsBaseURL", &BrandingInfo::PlatinumNewsBaseURL},
    {"GoldNewsBaseURL", &BrandingInfo::GoldNewsBaseURL},
    {"MasterPublID", &BrandingInfo::MasterPublID},
    {"PlatinumPublID", &BrandingInfo::PlatinumPublID},
    {"GoldPublID", &BrandingInfo::GoldPublID},
    {"MakeMoneyButton", &BrandingInfo::MakeMoneyButton},
    {"AppHelpURL", &BrandingInfo::AppHelpURL},
    {"CopyrightYears", &BrandingInfo::CopyrightYears},
    {"CopyrightCompany", &BrandingInfo::CopyrightCompany},
    {"AboutText", &BrandingInfo::AboutText},
};

// Keys added later, read from the whole text wherever the ordered keys stand.
constexpr std::pair<const char*, std::string BrandingInfo::*> kAnywhereKeys[] = {
    {"UpdateBaseURL", &BrandingInfo::UpdateBaseURL},
    {"DownloadPageURL", &BrandingInfo::DownloadPageURL},
};

// ExtractTagValue over a position in a text that stays whole, so reading many keys from a
// large text never copies it.
std::string_view ExtractAt(std::string_view text, std::size_t& position, std::string_view openingTag,
    std::string_view closingTag, std::size_t skipCount, BrandingTag* seen = nullptr)
{
    if (seen != nullptr)
        seen->searchedFrom = position;
    const std::size_t opening = FindIgnoringCase(text, openingTag, position);
    if (opening == std::string_view::npos)
        return {};
    // Both the skip and the sum are clamped to the text size, so a huge skip cannot run past the
    // end; e.g. a 10-byte text, an opening at 2, a 5-byte tag and a skip of 100 give min(10, 2 + 5
    // + 10) = 10.
    const std::size_t valueStart
        = std::min(text.size(), opening + openingTag.size() + std::min(skipCount, text.size()));
    // The position moves past the opening tag even when no closing tag follows, so the next search
    // starts behind this unclosed tag.
    position = valueStart;
    if (seen != nullptr)
        seen->opened = true;
    const std::size_t closing = FindIgnoringCase(text, closingTag, valueStart);
    if (closing == std::string_view::npos)
        return {};
    if (seen != nullptr)
        seen->closed = true;
    // With a skip of 0, as ReadBrandingText uses, the position lands on the closing tag itself,
    // and the next key's different opening tag is searched from there.
    position = std::min(text.size(), closing + std::min(skipCount, text.size()));
    return text.substr(valueStart, closing - valueStart);
}

std::string JoinPath(const std::string& folder, const char* name)
{
    return (std::filesystem::path(folder) / name).string();
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

std::string ExtractTagValue(
    std::string& remaining, const std::string& openingTag, const std::string& closingTag, std::size_t skipCount)
{
    std::size_t position = 0;
    // The value is copied out before the erase because the returned view points into remaining.
    const std::string value(ExtractAt(remaining, position, openingTag, closingTag, skipCount));
    // When no opening tag was found, position is still 0 and nothing is erased.
    remaining.erase(0, position);
    return value;
}

std::string BrandingLines(std::string_view plain)
{
    const std::size_t end = plain.find('\0');
    if (end != std::string_view::npos)
        plain = plain.substr(0, end);
    std::string joined;
    // Room for the text plus one byte in sixteen for line ends that grow from one byte to two, and
    // two for a final CR LF; the string still grows if that is not enough.
    joined.reserve(plain.size() + plain.size() / 16 + 2);
    ForEachLine(plain, [&](std::string_view line) {
        joined.append(line);
        joined.append("\r\n");
    });
    return joined;
}

std::string OpeningTag(std::string_view key)
{
    return "<%%" + std::string(key) + "%%>";
}

std::string ClosingTag(std::string_view key)
{
    return "<%%/" + std::string(key) + "%%>";
}

BrandingText ReadBrandingText(std::string_view text)
{
    BrandingText read;
    std::size_t position = 0;
    // All ordered keys share position. A found key moves it on, and a missing key leaves it where
    // it was, so the next key is searched from the same place.
    auto extract = [&](std::string key) {
        BrandingTag tag;
        tag.key = std::move(key);
        tag.value = ExtractAt(text, position, OpeningTag(tag.key), ClosingTag(tag.key), 0, &tag);
        read.tags.push_back(tag);
        return tag.value;
    };
    for (const auto& [key, member] : kInfoKeys)
        read.BrandingInfo.*member = extract(key);
    BrandingInfo& info = read.BrandingInfo;
    info.AffiliateURL = ReplaceAll(info.AffiliateURL, kAffiliatePlaceholder, info.AffiliateID);

    for (const auto& [name, list] : {std::pair{"Welcome", &read.welcomePages}, std::pair{"Banner", &read.banners},
             std::pair{"Link", &read.links}}) {
        for (int number = 1; number <= kMaxBrandingEntries; ++number) {
            std::string value = extract(name + std::to_string(number));
            // The first empty value ends its list, so with Banner3 empty or absent, Banner4 onward
            // are never read; each list holds at most kMaxBrandingEntries.
            if (value.empty())
                break;
            list->push_back(std::move(value));
        }
    }
    for (const auto& [key, member] : kAnywhereKeys) {
        BrandingTag tag;
        tag.key = key;
        tag.anywhere = true;
        // A fresh position of 0 for each key finds its first occurrence anywhere and leaves the
        // shared position of the ordered keys untouched.
        std::size_t from = 0;
        tag.value = ExtractAt(text, from, OpeningTag(tag.key), ClosingTag(tag.key), 0, &tag);
        info.*member = tag.value;
        read.tags.push_back(std::move(tag));
    }
    return read;
}

bool NewsButtonVisible(const BrandingInfo& branding)
{
    auto both = [](const std::string& publisher, const std::string& address) {
        return !publisher.empty() && !address.empty();
    };
    const std::string& tier = branding.BranderType;
    // Free uses the Master values here, while NewsTierFor gives no row for Free.
    if (tier == "Master" || tier == "Free")
        return both(branding.MasterPublID, branding.MasterNewsBaseURL);
    if (tier == "Platinum")
        return both(branding.PlatinumPublID, branding.PlatinumNewsBaseURL);
    if (tier == "Gold")
        return both(branding.GoldPublID, branding.GoldNewsBaseURL);
    return false;
}

std::optional<NewsTier> NewsTierFor(const BrandingInfo& branding)
{
    std::optional<NewsTier> tier;
    if (branding.BranderType == "Master")
        tier = NewsTier{branding.MasterPublID, "BM", branding.MasterNewsBaseURL};
    else if (branding.BranderType == "Platinum")
        tier = NewsTier{branding.PlatinumPublID, "BP", branding.PlatinumNewsBaseURL};
    else if (branding.BranderType == "Gold")
        tier = NewsTier{branding.GoldPublID, "BG", branding.GoldNewsBaseURL};
    // Only an empty publisher id drops the row; an empty base URL still yields one.
    if (tier && tier->publisherId.empty())
        tier.reset();
    return tier;
}

std::string MakeMoneyCaption(const BrandingInfo& branding)
{
    return branding.MakeMoneyButton.empty() ? "Make Money" : branding.MakeMoneyButton;
}

std::optional<BrandingFileContents> ReadBrandingFile(const std::string& programDirectory)
{
    const std::string path = JoinPath(programDirectory, kBrandingFileName);
    std::error_code error;
    // With the error_code overload a failing check does not throw; it returns false and counts as
    // no file.
    if (!std::filesystem::exists(path, error))
        return std::nullopt;
    const std::optional<std::string> container = platform::ReadFileContents(path, kMaxBrandingFileSize);
    if (!container)
        return std::nullopt;
    // A file that fails its password verifier or its authentication code (one flipped bit in
    // the salt does the former) may hold anything: as if there were no file.
    OpenedContainer opened = DecryptBrandingBytes(*container);
    if (opened.check != ContainerCheck::Authentic)
        return std::nullopt;
    return BrandingFileContents{std::move(opened.plain)};
}

std::string WriteBrandingFile(const std::string& programDirectory, std::string_view plain)
{
    const std::optional<std::string> container = EncryptBrandingBytes(plain);
    if (!container)
        return "cannot encrypt the branding text";
    return platform::ReplaceFileContents(JoinPath(programDirectory, kBrandingFileName), *container);
}

std::string ReplaceLastNewsId(std::string_view plain, std::string_view id)
{
    const std::string openingTag = OpeningTag(kLastNewsIdKey);
    const std::string closingTag = ClosingTag(kLastNewsIdKey);
    // Only what lies before a NUL byte is ever read, so that is where the tag must be.
    const std::size_t readable = std::min(plain.find('\0'), plain.size());
    const std::string_view text = plain.substr(0, readable);
    std::string result(plain);

    const std::size_t opening = FindIgnoringCase(text, openingTag);
    if (opening == std::string_view::npos) {
        std::string line;
        // A line break is added first only when the readable text does not already end in one, so
        // the new tag starts its own line; an empty text gets just the tag line.
        if (readable > 0 && !IsLineBreak(text.back()))
            line = "\r\n";
        line += openingTag + std::string(id) + closingTag + "\r\n";
        // Inserted at the end of the readable text, so any bytes from the NUL on stay behind the
        // new line.
        result.insert(readable, line);
        return result;
    }
    const std::size_t valueStart = opening + openingTag.size();
    // The closing tag counts only on the opening tag's own line: one further down may belong
    // to a later LastNewsId, or stand alone, and all the keys in between would be lost.
    const std::size_t lineEnd = static_cast<std::size_t>(
        std::find_if(text.begin() + static_cast<std::ptrdiff_t>(valueStart), text.end(), IsLineBreak) - text.begin());
    const std::size_t closing = FindIgnoringCase(text.substr(0, lineEnd), closingTag, valueStart);
    if (closing != std::string_view::npos) {
        // Only the value between the tags changes, along with their case as written; e.g.
        // "<%%LastNewsId%%>12<%%/LastNewsId%%>" with id 345 keeps both tags and replaces the two
        // bytes "12".
        result.replace(valueStart, closing - valueStart, id);
        return result;
    }
    // From the opening tag to the line end becomes one complete tag; the line break and every
    // later line stay as they were.
    result.replace(opening, lineEnd - opening, openingTag + std::string(id) + closingTag);
    return result;
}

std::string LastNewsIdOf(std::string_view plain)
{
    // Read through BrandingLines so the text is seen as the start-up read sees it, and searched
    // from the start so the tag counts wherever it stands.
    std::string remaining = BrandingLines(plain);
    return ExtractTagValue(remaining, OpeningTag(kLastNewsIdKey), ClosingTag(kLastNewsIdKey), 0);
}

std::string ReadLastNewsId(const std::string& programDirectory)
{
    const std::optional<BrandingFileContents> file = ReadBrandingFile(programDirectory);
    return file ? LastNewsIdOf(file->plain) : std::string();
}

void WriteLastNewsId(const std::string& programDirectory, const std::string& id)
{
    // An id that would read back differently is not stored: the old one stays in force.
    if (id.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos
        || FindIgnoringCase(id, ClosingTag(kLastNewsIdKey)) != std::string::npos)
        return;
    const std::optional<BrandingFileContents> file = ReadBrandingFile(programDirectory);
    // A file that no longer decrypts cleanly would lose the reseller's values if rewritten.
    if (!file || file->plain.empty())
        return;
    // When the file cannot be replaced (a read-only program folder) the id is not stored.
    WriteBrandingFile(programDirectory, ReplaceLastNewsId(file->plain, id));
}
