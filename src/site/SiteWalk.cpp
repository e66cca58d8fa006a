#include "site/SiteWalk.h"

#include "counter/CounterProtocol.h"
#include "platform/ReplaceFile.h"
#include "text/TextRoutines.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {

// What a killed page write left: our temporary file of a page, never anything else.
bool IsPageWriteLeftover(const std::string& name)
{
    const std::optional<std::string_view> page = platform::ReplacedFileNameOf(name);
    return page && IsPageFileName(*page);
}

const std::string kSeparator(1, static_cast<char>(fs::path::preferred_separator));

struct Entry {
    std::string name;
    fs::file_type type;
};

// The entries of a folder with the type the listing gave, without following links; nothing
// when it cannot be listed.
std::optional<std::vector<Entry>> ListFolder(const std::string& folder)
{
    std::vector<Entry> entries;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    for (; !error && listing != fs::directory_iterator(); listing.increment(error)) {
        const fs::file_type type = listing->symlink_status(error).type();
        if (error)
            break;
        entries.push_back({listing->path().filename().string(), type});
    }
    if (error)
        return std::nullopt;
    return entries;
}

// A count.php beside an actions.php, each a file or a link to one.
bool HoldsCounterScripts(const std::string& folder, const std::vector<Entry>& entries)
{
    bool count = false;
    bool actions = false;
    for (const Entry& entry : entries) {
        const bool isCount = EqualsIgnoringCase(entry.name, counter::kCountScript);
        if (!isCount && !EqualsIgnoringCase(entry.name, counter::kActionsScript))
            continue;
        std::error_code error;
        if (entry.type != fs::file_type::regular
            && !(entry.type == fs::file_type::symlink && fs::is_regular_file(folder + kSeparator + entry.name, error)))
            continue;
        (isCount ? count : actions) = true;
    }
    return count && actions;
}

struct Walker {
    bool subFolders;
    SiteWalk& result;
    // Real folders walked so far, by their path without links, so each is walked once.
    std::set<fs::path> walked;

    void Walk(const std::string& folder, const fs::path& realFolder)
    {
        std::optional<std::vector<Entry>> listed = ListFolder(folder);
        if (!listed || HoldsCounterScripts(folder, *listed))
            return;
        std::vector<Entry>& entries = *listed;

        // The file system gives no useful order; name order makes every run the same.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

        for (const Entry& entry : entries) {
            const bool pageName = IsPageFileName(entry.name);
            if (entry.type == fs::file_type::regular) {
                if (pageName)
                    result.pages.push_back(folder + kSeparator + entry.name);
                else if (IsPageWriteLeftover(entry.name))
                    result.leftovers.push_back(folder + kSeparator + entry.name);
                continue;
            }
            if (!subFolders && !pageName)
                continue;
            std::string path = folder + kSeparator + entry.name;
            if (entry.type == fs::file_type::directory) {
                if (subFolders && walked.insert(realFolder / entry.name).second)
                    Walk(path, realFolder / entry.name);
                continue;
            }
            // A link, or a type the listing did not say: look where it leads.
            std::error_code error;
            const fs::file_status target = fs::status(path, error);
            if (error)
                continue;
            if (fs::is_regular_file(target)) {
                // Only plain files: reading a pipe or a device named *.php would never end.
                if (pageName)
                    result.pages.push_back(std::move(path));
            } else if (subFolders && fs::is_directory(target)) {
                fs::path real = fs::canonical(path, error);
                if (!error && walked.insert(real).second)
                    Walk(path, real);
            }
        }
    }
};

} // namespace

bool IsPageFileName(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = name.substr(dot);
    static constexpr std::string_view kPage = ".php";
    if (extension.size() != kPage.size())
        return false;
    for (size_t i = 0; i < kPage.size(); ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kPage[i])
            return false;
    }
    return true;
}

SiteWalk WalkSite(const std::string& folder, bool subFolders)
{
    SiteWalk result;
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return result;
    fs::path real = fs::canonical(folder, error);
    if (error)
        return result;
    Walker walker{subFolders, result, {real}};
    walker.Walk(folder, real);
    return result;
}

bool IsCounterFolder(const std::string& path)
{
    const std::optional<std::vector<Entry>> entries = ListFolder(path);
    return entries && HoldsCounterScripts(path, *entries);
}

bool IsExistingFolder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::path(path).is_absolute() && fs::is_directory(path, error);
}
