/*
 * Keeps the list of sites. The first site lives in the settings directory itself, and each further
 * site lives in a numbered folder under the sites folder; each has its own hsettings.dat.
 * sites.ini holds the first site's name, the last id given and the chosen id. Load rebuilds the
 * in-memory list from disk and records why any folder was left out. Save, Rename, Add and Remove
 * write to disk first and change the list only after the settings write succeeds. Removing the
 * first site moves the next site's settings into the first place.
 */
#include "site/SiteStore.h"

#include "platform/ReadFile.h"
#include "platform/ReplaceFile.h"
#include "site/SettingsFiles.h"
#include "site/SiteUrl.h"
#include "text/IniText.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kNameSection = "Site"; // in a further site's hsettings.dat
constexpr const char* kSitesSection = "Sites"; // in sites.ini
// 1 MiB, passed to every read of sites.ini and of a site's hsettings.dat.
constexpr std::size_t kSiteFileLimit = 1u << 20;

namespace fs = std::filesystem;

// The number a folder under "sites" is named by; 0 for any other name.
unsigned FolderNumber(const std::string& name)
{
    unsigned number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // Accepts only a whole decimal name with no leading zero and a value of at least 2: "12" gives
    // 12, while "012", "1", "12a", "-3" and an overflowing number give 0. An empty name fails
    // from_chars before front() is read.
    if (error != std::errc() || end != name.data() + name.size() || name.front() == '0' || number < 2)
        return 0;
    return number;
}

// "PATH: reason" without the path, which the sentence names already.
std::string ReasonOnly(const std::string& error)
{
    // The last ": " is used, so "/a/x: denied" gives "denied"; text without a separator comes back
    // whole.
    const std::size_t separator = error.rfind(": ");
    return separator == std::string::npos ? error : error.substr(separator + 2);
}

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

} // namespace

std::string SiteDisplayName(const StoredSite& site)
{
    // Chosen in order: the given name, then the Site URL's first host, then a label by id, so an
    // unnamed site "3" with no host shows as "Site 3".
    if (!site.name.empty())
        return site.name;
    if (const std::vector<std::string> hosts = SiteHostsOf(site.settings.siteUrl); !hosts.empty())
        return hosts.front();
    return site.id == kFirstSiteId ? "First site" : "Site " + site.id;
}

SiteStore::SiteStore(std::string settingsDirectory)
    : directory_(std::move(settingsDirectory))
{
}

std::string SiteStore::SitesFilePath() const
{
    return (fs::path(directory_) / kSitesFileName).string();
}

// The first site's files lie in the settings directory itself; further sites use the sites folder
// plus their id.
std::string SiteStore::FolderOf(const std::string& id) const
{
    if (id == kFirstSiteId)
        return directory_;
    return (fs::path(directory_) / kSitesFolderName / id).string();
}

int SiteStore::IndexOf(const std::string& id) const
{
    const auto found = std::find_if(sites_.begin(), sites_.end(), [&](const StoredSite& site) { return site.id == id; });
    // Gives -1 when no site has the id; callers treat this as a site that has left the list.
    return found == sites_.end() ? -1 : static_cast<int>(found - sites_.begin());
}

void SiteStore::Load()
{
    sites_.clear();
    problems_.clear();
    // A missing or unreadable sites.ini reads as empty text, which leaves the first site's name
    // empty. The first site is always listed, with empty settings when it has no settings file.
    const std::string sitesText = platform::ReadFileContents(SitesFilePath(), kSiteFileLimit).value_or(std::string());
    StoredSite first{.id = kFirstSiteId, .name = ReadIniValue(sitesText, kSitesSection, "firstname"), .settings = {}};
    if (std::optional<ServerSettings> settings = LoadServerSettingsFile(directory_))
        first.settings = *settings;
    sites_.push_back(first);

    // The number is kept beside the name so the sort is numeric, which puts "10" after "9", unlike
    // a sort by name.
    std::vector<std::pair<unsigned, std::string>> folders;
    std::error_code error;
    // Any error ends the walk quietly: a missing sites folder means no further sites, and an
    // is_directory failure sets the same error, which stops the loop.
    for (fs::directory_iterator entry(fs::path(directory_) / kSitesFolderName, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (const unsigned number = FolderNumber(name); number != 0 && entry->is_directory(error))
            folders.emplace_back(number, name);
    }
    // In the order they were added.
    std::sort(folders.begin(), folders.end());
    for (const auto& [number, id] : folders) {
        const std::string path = (fs::path(FolderOf(id)) / kSettingsFileName).string();
        std::string reason;
        const std::optional<std::string> text = platform::ReadFileContents(path, kSiteFileLimit, &reason);
        // An unreadable folder is left out with its reason in problems_, and the remaining sites
        // still load.
        if (!text) {
            problems_.push_back("The site in " + path + " was left out: it could not be read (" + ReasonOnly(reason) + ").");
            continue;
        }
        // A NUL byte or a missing Settings section marks the file as damaged, rather than letting
        // it load as an empty site.
        if (text->find('\0') != std::string::npos || !HasIniSection(*text, "Settings")) {
            problems_.push_back("The site in " + path + " was left out: the file is damaged (it holds no settings).");
            continue;
        }
        sites_.push_back({.id = id, .name = ReadIniValue(*text, kNameSection, "name"),
            .settings = ReadServerSettingsText(*text)});
    }
}

std::string SiteStore::Save(const std::string& id, const ServerSettings& settings)
{
    const int index = IndexOf(id);
    if (index < 0)
        return "The settings were not saved: the site is no longer in the list.";
    // The list takes the new settings only after both files are saved, so a failure leaves the
    // list and the disk in agreement.
    if (const std::string failure = SaveServerSettingsFiles(FolderOf(id), settings); !failure.empty())
        return failure;
    sites_[index].settings = settings;
    return {};
}

std::string SiteStore::WriteSitesValue(const char* key, const std::string& value)
{
    std::string existing;
    std::error_code error;
    // An existing sites.ini that cannot be read is not overwritten, because that would lose its
    // other keys; a missing file starts from empty text.
    if (fs::exists(SitesFilePath(), error)) {
        const std::optional<std::string> text = platform::ReadFileContents(SitesFilePath(), kSiteFileLimit);
        if (!text)
            return SitesFilePath() + " could not be read";
        existing = *text;
    }
    return platform::ReplaceFileContents(
        SitesFilePath(), WriteIniValue(existing, kSitesSection, key, value), {.newFileMode = 0600});
}

std::string SiteStore::Rename(const std::string& id, const std::string& name)
{
    const int index = IndexOf(id);
    if (index < 0)
        return "The site was not renamed: it is no longer in the list.";
    std::string failure;
    // The first site's name lives in sites.ini; a further site's name lives in the Site section of
    // its own hsettings.dat.
    if (id == kFirstSiteId) {
        failure = WriteSitesValue("firstname", name);
    } else {
        const std::string path = (fs::path(FolderOf(id)) / kSettingsFileName).string();
        std::string reason;
        const std::optional<std::string> text = platform::ReadFileContents(path, kSiteFileLimit, &reason);
        // The name is written into the file's existing text, so its settings are kept; an
        // unreadable file gives its reason, and nothing is written.
        failure = !text ? reason
                        : platform::ReplaceFileContents(
                            path, WriteIniValue(*text, kNameSection, "name", name), {.newFileMode = 0600});
    }
    if (!failure.empty())
        return "The site was not renamed: " + failure + ".";
    sites_[index].name = name;
    return {};
}

std::string SiteStore::Add(const std::string& name, const ServerSettings& settings, std::string* addedId)
{
    // A number is never given twice, so nothing kept of a removed site (its watch state, the
    // choice of it) passes to a new one.
    const std::string sitesText = platform::ReadFileContents(SitesFilePath(), kSiteFileLimit).value_or(std::string());
    // The number is the largest of 2, lastid plus 1, and one past every listed further site. For
    // example, lastid "5" with sites 2 and 7 gives 8; with no lastid, FolderNumber("") is 0, so
    // the start is 2.
    unsigned number = std::max(2u, FolderNumber(ReadIniValue(sitesText, kSitesSection, "lastid")) + 1);
    for (const StoredSite& site : sites_)
        if (site.id != kFirstSiteId)
            number = std::max(number, FolderNumber(site.id) + 1);
    // A folder left out as damaged keeps its number, so its files are never written over.
    std::error_code error;
    while (fs::exists(fs::path(FolderOf(std::to_string(number))), error))
        ++number;
    const std::string id = std::to_string(number);
    const std::string folder = FolderOf(id);
    const std::string notAdded = "The site " + Quoted(name) + " was not added: ";

    fs::create_directories(folder, error);
    if (error)
        return notAdded + "the folder " + folder + " could not be made (" + error.message() + ").";
    const std::string path = (fs::path(folder) / kSettingsFileName).string();
    // The name is written first; SaveServerSettingsFiles then rewrites this file while keeping the
    // Site section.
    std::string failure = platform::ReplaceFileContents(
        path, WriteIniValue(std::string(), kNameSection, "name", name), {.newFileMode = 0600});
    if (failure.empty())
        failure = SaveServerSettingsFiles(folder, settings);
    if (!failure.empty()) {
        // Any failure deletes the whole new folder, so Load never finds a half-made site.
        fs::remove_all(folder, error);
        return notAdded + failure;
    }
    sites_.push_back({.id = id, .name = name, .settings = settings});
    // lastid records the number given, so a later Add starts past it even after this site is
    // removed.
    WriteSitesValue("lastid", id);
    if (addedId)
        *addedId = id;
    return {};
}

std::string SiteStore::Remove(const std::string& id, std::string* leftOver)
{
    const int index = IndexOf(id);
    // An id that is not in the list counts as already removed: the result is empty text and
    // nothing is done.
    if (index < 0)
        return {};
    const std::string notRemoved = "The site " + Quoted(SiteDisplayName(sites_[index])) + " was not removed: ";
    // The first site cannot be deleted with its folder, because that folder is the settings
    // directory; the next site's data is copied into it instead.
    if (index == 0) {
        if (sites_.size() == 1)
            return notRemoved + "it is the only one. Empty its settings instead.";
        // The next site takes the first place, where an older program finds it.
        const StoredSite next = sites_[1];
        // If this save fails, nothing has changed yet and the removal stops.
        if (const std::string failure = SaveServerSettingsFiles(directory_, next.settings); !failure.empty())
            return notRemoved + failure;
        // The settings have moved whatever happens next; what cannot be tidied is told, so the
        // owner can mend it by hand.
        const std::string removedName = SiteDisplayName(sites_[0]);
        const std::string nextName = SiteDisplayName(next);
        std::vector<std::string> untidy;
        if (const std::string failure = WriteSitesValue("firstname", next.name); !failure.empty())
            untidy.push_back("its name could not be kept (" + failure + "): from the next start it shows as "
                + Quoted(removedName) + " until it is renamed in Settings");
        std::error_code error;
        // The next site's own folder is deleted so it does not load twice; a failure here only
        // adds to the told text and does not undo the move.
        fs::remove_all(FolderOf(next.id), error);
        if (error)
            untidy.push_back("its old folder " + FolderOf(next.id) + " could not be deleted (" + error.message()
                + "): delete that folder by hand, or the site shows twice from the next start");
        std::string told;
        for (const std::string& part : untidy)
            told += (told.empty() ? "" : "; also ") + part;
        if (!told.empty())
            told = "The site " + Quoted(removedName) + " was removed and " + Quoted(nextName) + " took its place, but "
                + told + ".";
        // leftOver receives empty text when all the tidying worked.
        if (leftOver)
            *leftOver = told;
        // A choice of the moved site follows it to the first place, because its old id no longer
        // exists.
        if (ChosenId() == next.id)
            Choose(kFirstSiteId);
        // The list mirrors the move: the first entry keeps the first id but takes the next site's
        // name and settings, and the next site's entry is removed.
        sites_[0].name = next.name;
        sites_[0].settings = next.settings;
        sites_.erase(sites_.begin() + 1);
        return {};
    }
    std::error_code error;
    // A further site is removed by deleting its folder; the list changes only if the deletion
    // succeeded.
    fs::remove_all(FolderOf(id), error);
    if (error)
        return notRemoved + FolderOf(id) + " could not be deleted (" + error.message() + ").";
    sites_.erase(sites_.begin() + index);
    return {};
}

std::string SiteStore::ChosenId() const
{
    const std::string text = platform::ReadFileContents(SitesFilePath(), kSiteFileLimit).value_or(std::string());
    const std::string id = ReadIniValue(text, kSitesSection, "chosen");
    // A chosen id that is missing, empty or no longer listed falls back to the first site.
    return IndexOf(id) < 0 ? kFirstSiteId : id;
}

std::string SiteStore::Choose(const std::string& id)
{
    // Gives back the write's failure text, which is empty on success.
    return WriteSitesValue("chosen", id);
}
