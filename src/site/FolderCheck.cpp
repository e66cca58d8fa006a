/*
 * Tests the counter's folder with the Site URL and key typed in the Settings window, and returns
 * one sentence for the user. The checks run in a fixed order and stop at the first problem: the
 * address itself, then the counter's Check answer, then the main-path answer, then whether a key
 * protects the statistics. Each later step assumes the earlier ones passed.
 */
#include "site/FolderCheck.h"

#include "counter/CounterErrors.h"
#include "counter/CounterRequests.h"
#include "site/PagePreparation.h"
#include "site/SiteUrl.h"

#include <optional>

std::string CheckCounterFolder(net::HttpClient& client, const counter::Site& site)
{
    if (!IsSiteAddress(site.url))
        return kSiteUrlNotWebText;
    // The sentence may be read over the user's shoulder: no password in it.
    const std::string shown = SiteUrlWithoutPassword(site.url);
    const std::string actions = shown + "/" + counter::kActionsScript;
    const std::optional<std::string> check = counter::PostActionAnswer(client, site, counter::Action::Check).answer;
    if (!check)
        return "Nothing answers at " + actions
            + ": the address was not found or the server cannot be reached. Check the Site URL.";
    // Key refusals are matched before CounterErrorText, so they get advice about uploading
    // config.php rather than a generic error text.
    if (*check == counter::refusal::kWrongKey)
        return "The counter answers, but holds another key: after Ok, upload the new config.php into its folder.";
    if (*check == counter::refusal::kUnsigned)
        return "The counter answers, but has a key and this program none yet: Ok makes one, then upload the new "
               "config.php into its folder.";
    // The counter reads the database settings from the config.php in its folder, not from here.
    if (const std::string problem = counter::CounterErrorText(*check); !problem.empty())
        return problem + " (The counter uses the config.php in its folder: the values above reach it once you upload "
                         "the new one.)";
    // Any answer other than kOk that is not a known refusal or error, such as a page from another
    // script, means this address is not the counter's folder.
    if (*check != counter::kOk)
        return shown + " answers, but not as the counter does: is it the folder you uploaded the counter's "
                          "scripts into?";

    const std::optional<std::string> path = counter::GetMainPathAnswer(client, site);
    // An answer that IncludePathFromAnswer rejects counts the same as no answer.
    if (!path || !IncludePathFromAnswer(*path))
        return "The counter and its database work, but " + std::string(counter::kMainPathScript)
            + " gives no path for your pages' include line: upload every counter script of this version.";

    if (site.key.empty())
        return "The counter and its database work. It has no key yet: Ok makes one; upload the new config.php "
               "then, or anyone who knows the address can read and delete the statistics.";
    // The settings hold a key here, but the counter may still be running without one, so the
    // counter is asked whether it is open.
    if (counter::AskOpenness(client, site.url) == counter::Openness::Open)
        return "The counter and its database work, but the counter has no key yet: after Ok, upload the new "
               "config.php, or anyone who knows the address can read and delete the statistics.";
    return "Everything works: the counter answers, its database works and it holds this program's key.";
}
