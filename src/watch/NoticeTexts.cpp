/*
 * Builds the summary and body of drop, spike and back notices from a site's findings and
 * thresholds. DropText picks the first case that holds, in this order: counter down (worded by the
 * kind of its last answer), whole site dropped, then dropped pages. In the pages case the first
 * page is named and the others are named or counted. Every view count goes through ViewsText,
 * which rounds it.
 */
#include "watch/NoticeTexts.h"

#include "counter/CounterErrors.h"

#include <cmath>

namespace watch {

std::string ViewsText(double views)
{
    // llround rounds halves away from zero: 2.5 gives "3 views", and 0.5 gives "1 view".
    const long long whole = std::llround(views);
    return std::to_string(whole) + (whole == 1 ? " view" : " views");
}

NoticeText DropText(const std::string& siteName, const Findings& f, const WatchThresholds& t)
{
    // dropHours 1 gives "1 hour", and 3 gives "3 hours".
    const std::string hours = std::to_string(t.dropHours) + (t.dropHours == 1 ? " hour" : " hours");
    if (f.counterDown) {
        const std::string checks = "the last " + std::to_string(t.failedChecks) + " checks";
        switch (f.lastAnswer.kind) {
        case CounterAnswer::Kind::ErrorWord:
            return {siteName + ": the counter reports a fault", counter::CounterErrorText(f.lastAnswer.text)};
        case CounterAnswer::Kind::Other:
            return {siteName + ": no counter at its address",
                "The Site URL answered " + checks
                    + " with something that is not the counter's answer. Check the Site URL in Settings and that the "
                      "counter's scripts are in that folder."};
        // Every other kind of last answer, a missing answer included, is worded as no answer.
        default:
            return {siteName + ": the counter does not answer",
                "It did not answer " + checks + ". Check that the site is up and that this computer is online."};
        }
    }
    if (f.siteDropped)
        return {siteName + ": no views for " + hours,
            "The site usually has " + ViewsText(f.siteUsual)
                + " an hour at this time of the week. A page may have lost its include line, or the counter's folder "
                  "has moved."};
    // front() needs a dropped page: with the counter and the whole site fine, a drop must come
    // from a page.
    NoticeText text{siteName + ": no views of " + f.droppedPages.front() + " for " + hours,
        "It usually has " + ViewsText(f.pageUsual)
            + " an hour at this time of the week. Has the page lost its include line?"};
    // With three dropped pages, more is 2 and the body ends " 2 more pages have none either.";
    // with two, the second page is named.
    const std::size_t more = f.droppedPages.size() - 1;
    if (more == 1)
        text.body += " " + f.droppedPages[1] + " has none either.";
    else if (more > 1)
        text.body += " " + std::to_string(more) + " more pages have none either.";
    return text;
}

NoticeText SpikeText(const std::string& siteName, const Findings& f)
{
    // The integer count is cast only so that ViewsText can word it.
    return {siteName + ": " + ViewsText(static_cast<double>(f.spikeHits))
            + (f.spikeThisHour ? " so far this hour" : " in the last hour"),
        "It usually has " + ViewsText(f.spikeUsual) + " an hour at this time of the week."};
}

NoticeText BackText(const std::string& siteName, bool afterDrop)
{
    return {siteName + ": back to normal",
        afterDrop ? "The counter answers and counts views again." : "Its views are back to the usual for the hour."};
}

} // namespace watch
