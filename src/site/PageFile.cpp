#include "site/PageFile.h"

#include "platform/ReadFile.h"
#include "platform/ReplaceFile.h"
#include "site/PagePreparation.h"
#include "site/SiteWalk.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// ": reason" from the platform's "PATH: reason".
std::string ReasonOf(const std::string& failure, const std::string& path)
{
    if (failure.compare(0, path.size() + 2, path + ": ") == 0)
        return failure.substr(path.size());
    const size_t reason = failure.rfind(": ");
    return reason == std::string::npos ? "" : failure.substr(reason);
}

} // namespace

PageFileResult PreparePageFile(const std::string& path, const std::string& includePath)
{
    PageFileResult result;
    std::string failure;
    const std::optional<std::string> bytes = platform::ReadFileContents(path, platform::kNoSizeLimit, &failure);
    if (!bytes) {
        result.error = "Unable to read " + path + ReasonOf(failure, path);
        return result;
    }
    PreparedPage prepared = PreparePage(*bytes, includePath);
    if (prepared.leftAlone) {
        result.leftAlone = true;
        return result;
    }
    // A page that has our line already is not touched: rewritten, it would look changed to a
    // version control system or an upload by date.
    if (prepared.bytes == *bytes)
        return result;
    // A linked page is rewritten where the link leads, so the link itself stays a link.
    std::string target = path;
    std::error_code linkError;
    if (fs::is_symlink(path, linkError)) {
        fs::path resolved = fs::canonical(path, linkError);
        if (!linkError)
            target = resolved.string();
    }
    // No flush to disk: the rename alone already leaves either the old or the new page
    // after a killed program, and a flush per page would make large sites crawl.
    failure = platform::ReplaceFileContents(target, prepared.bytes, {.durable = false});
    if (!failure.empty())
        result.error = "Unable to write to " + path + ReasonOf(failure, target);
    return result;
}

std::vector<std::string> FindPagesAndRemoveLeftovers(const std::string& folder, bool subFolders)
{
    SiteWalk walk = WalkSite(folder, subFolders);
    // Before any page is written, so that no copy of a page's source goes up with the site.
    RemovePageWriteLeftovers(walk.leftovers);
    return std::move(walk.pages);
}

void RemovePageWriteLeftovers(const std::vector<std::string>& leftovers)
{
    // A leftover that cannot go does no harm to the run; the pages are written all the same.
    std::error_code ignored;
    for (const std::string& path : leftovers)
        fs::remove(path, ignored);
}
