/*
 * Turns each news request into a form post to the product tier's news site and reads the trimmed
 * reply with the NewsReply routines. Every fetch goes through Post, which adds the version field
 * and takes the base URL from the branding by product-type code. Each Fetch method then tests the
 * reply with IsNewsSuccess before parsing it. List and details failures become warnings through
 * ReportError, while the latest-news fetch shows nothing. The client keeps references to the HTTP
 * client, branding and message box, so they must outlive it.
 */
#include "news/NewsClient.h"

#include "net/Requests.h"
#include "news/NewsReply.h"
#include "ui/MessageBox.h"

// Only the three known codes map to branding fields; for example "BP" gives PlatinumNewsBaseURL,
// and any other code, empty included, gives an empty URL.
std::string NewsBaseUrl(const BrandingInfo& branding, std::string_view productType)
{
    if (productType == "BM")
        return branding.MasterNewsBaseURL;
    if (productType == "BP")
        return branding.PlatinumNewsBaseURL;
    if (productType == "BG")
        return branding.GoldNewsBaseURL;
    return {};
}

TNewsClient::TNewsClient(
    net::HttpClient& client, const BrandingInfo& branding, TMessageBox& messages, std::string appVersion)
    : client_(client),
      branding_(branding),
      messages_(messages),
      appVersion_(std::move(appVersion))
{ }

std::string TNewsClient::Post(const char* script, const std::string& productType, net::Form fields)
{
    fields.emplace_back(kNewsVersionField, appVersion_);
    // The closing "something" field is added by the news profile; the base URL is not tested,
    // so an empty one fails like an unreachable server.
    return net::PostForm(client_, net::FormProfile::NewsServer, NewsBaseUrl(branding_, productType), script, fields);
}

void TNewsClient::ReportError(const std::string& reply, NewsFetch fetch)
{
    // NewsErrorMessage decides whether this reply, for this kind of fetch, gets a warning; a null
    // result shows nothing.
    if (const char* message = NewsErrorMessage(reply, fetch))
        messages_.Show(message, MessageKind::Warning, MessageButtons::Ok);
}

bool TNewsClient::FetchNewsList(const std::string& publisherId, const std::string& productCode,
    const std::string& productType, const std::string& newsTarget, std::vector<std::string>& list)
{
    const std::string reply = Post("getlastnews.php", productType,
        {{"memusername", publisherId}, {"prodcode", productCode}, {"prodtype", productType}, {"conttype", "all"},
            {"newstarget", newsTarget}});
    // Example: the reply "INVALIDNEWS" has no list warning, so it is replaced by the empty reply,
    // which shows the access-trouble warning; an unknown reply takes the same path.
    if (!IsNewsSuccess(reply)) {
        // Every failed list is reported: an answer without a warning of its own is a trouble
        // reaching the news site, like no answer at all.
        ReportError(NewsErrorMessage(reply, NewsFetch::List) ? reply : std::string(), NewsFetch::List);
        return false;
    }
    ReadNewsListReply(reply, list);
    return true;
}

bool TNewsClient::FetchLatestNews(const std::string& publisherId, const std::string& productCode,
    const std::string& productType, const std::string& newsTarget, std::string& id, std::string& title)
{
    // Cleared first so that a failed reply, or one with no item, leaves both outputs empty instead
    // of keeping an earlier item.
    id.clear();
    title.clear();
    const std::string reply = Post("getlastnews.php", productType,
        {{"memusername", publisherId}, {"prodcode", productCode}, {"prodtype", productType}, {"conttype", "lastcode"},
            {"newstarget", newsTarget}});
    if (!IsNewsSuccess(reply))
        return false;
    LatestNews latest = ReadLatestNewsReply(reply);
    id = std::move(latest.id);
    title = std::move(latest.title);
    return true;
}

bool TNewsClient::FetchNewsDetails(const std::string& publisherId, const std::string& productCode,
    const std::string& productType, const std::string& newsTarget, const std::string& newsId, std::string& html)
{
    html.clear();
    const std::string reply = Post("getnewsdetails.php", productType,
        {{"memusername", publisherId}, {"prodcode", productCode}, {"prodtype", productType}, {"newsid", newsId},
            {"newstarget", newsTarget}});
    if (!IsNewsSuccess(reply)) {
        ReportError(reply, NewsFetch::Details);
        return false;
    }
    html = ReadNewsDetailsReply(reply);
    return true;
}
