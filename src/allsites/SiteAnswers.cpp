/*
 * Asks one counter in up to three requests and reads its health from the answers. AskSite sends
 * the check, then the bucket request, then the state request, and stops as soon as an answer rules
 * out the next one, so later fields keep their defaults. VerdictOf walks the same order: request
 * failure, the check's word, the bucket outcome, then the lost or waiting views in the state. The
 * first of these that applies decides the health, the words and the detail. FiguresOf hands the
 * buckets and the state's history start to the figure computation.
 */
#include "allsites/SiteAnswers.h"

#include "counter/CounterErrors.h"
#include "counter/CounterProtocol.h"
#include "counter/CounterRequests.h"

namespace allsites {
namespace {

// The length of the lost-views window below is counted in these.
constexpr std::int64_t kSecondsPerDay = 24 * 3600;

QString Text(const std::string& bytes)
{
    return QString::fromStdString(bytes);
}

// The check's answers with which the counter can still give its figures: it works, views wait
// for the next write, or new views cannot be spooled (the ones stored can be read).
bool CheckLetsOn(const net::Reply& check)
{
    // An absent answer, a failed request, never lets the counter on.
    return check.answer
        && (*check.answer == counter::kOk || *check.answer == counter::kWaiting || *check.answer == counter::kCountFailed);
}

SiteVerdict FailedVerdict(const net::RequestFailure& failure)
{
    // A server that answers with an error status is there: the counter is not, or broken.
    if (failure.cause == net::FailureCause::Status)
        return {Health::NotWorking, QStringLiteral("Not working"), Text(counter::FailureSentence(failure))};
    // Every other cause of failure is read as nobody answering.
    return {Health::NotReachable, QStringLiteral("Not reachable"), Text(counter::FailureSentence(failure))};
}

// An answer with an error word or none of the counter's: refused, failing, or no counter there.
SiteVerdict AnswerVerdict(const std::string& siteUrl, const std::string& answer)
{
    if (counter::IsRefusal(answer))
        return {Health::Refusing, QStringLiteral("Refusing"), Text(counter::CounterErrorText(answer))};
    // When the word has no text of its own, the detail is the sentence for an answer that is not a
    // counter's.
    const std::string said = counter::CounterErrorText(answer);
    return {Health::NotWorking, QStringLiteral("Not working"),
        Text(said.empty() ? counter::FailureSentence(counter::AnswerFailure(siteUrl, answer)) : said)};
}

} // namespace

SiteAnswers AskSite(net::HttpClient& client, const counter::Site& site, const GlanceBounds& glance,
    const std::function<void()>& beforeEachRequest)
{
    SiteAnswers answers;
    answers.siteUrl = site.url;
    // Called before each of the up to three requests, not once for the site.
    if (beforeEachRequest)
        beforeEachRequest();
    answers.check = counter::PostActionAnswer(client, site, counter::Action::Check);
    // Stops after the check when its word rules out figures, so the buckets and the state are not
    // asked.
    if (!CheckLetsOn(answers.check))
        return answers;
    if (beforeEachRequest)
        beforeEachRequest();
    answers.buckets = counter::RequestSiteBuckets(client, site, glance.bounds);
    // The state is asked only when the buckets came.
    if (answers.buckets.outcome != counter::BucketsReply::Outcome::Buckets)
        return answers;
    if (beforeEachRequest)
        beforeEachRequest();
    answers.state = counter::RequestCounterState(client, site);
    return answers;
}

SiteVerdict VerdictOf(const SiteAnswers& answers, std::int64_t now)
{
    // No answer word means the check request itself failed.
    if (!answers.check.answer)
        return FailedVerdict(answers.check.failure);
    if (!CheckLetsOn(answers.check))
        return AnswerVerdict(answers.siteUrl, *answers.check.answer);
    const counter::BucketsReply& reply = answers.buckets;
    switch (reply.outcome) {
    case counter::BucketsReply::Outcome::Failed: return FailedVerdict(reply.reply.failure);
    case counter::BucketsReply::Outcome::Unreadable:
        return {Health::NotWorking, QStringLiteral("Not working"),
            Text(counter::FailureSentence(counter::AnswerFailure(answers.siteUrl, *reply.reply.answer)))};
    case counter::BucketsReply::Outcome::NotSupported:
        // A bad-request word to the bucket request is read as an older counter; any other word
        // goes through the same reading as a check's error word.
        if (*reply.reply.answer == counter::kBadRequest)
            return {Health::NotSupported, QStringLiteral("Not supported"),
                QStringLiteral("This counter is of an earlier version and gives no figures by day: upload the counter "
                               "scripts of this version.")};
        return AnswerVerdict(answers.siteUrl, *reply.reply.answer);
    case counter::BucketsReply::Outcome::Buckets: break;
    }
    // Reached only with buckets in hand. The count-failed check word let the figures through, yet
    // it outranks anything the state says.
    if (*answers.check.answer == counter::kCountFailed)
        return {Health::LostViews, QStringLiteral("Lost views"), Text(counter::CounterErrorText(counter::kCountFailed))};
    if (answers.state) {
        const counter::CounterState& state = *answers.state;
        // Lost views count only when the last loss lies within the shown 30 days (2,592,000
        // seconds): a loss stamped 31 days ago leaves the row Working.
        if (state.lostRun > 0 && state.lostLast >= now - kDaysShown * kSecondsPerDay)
            return {Health::LostViews, QStringLiteral("Lost views"),
                QStringLiteral("The counter lost %1 views lately%2.")
                    .arg(state.lostRun)
                    .arg(state.lostWhy.empty() ? QString() : QStringLiteral(" (") + Text(state.lostWhy) + QLatin1Char(')'))};
        // Views waiting without a stated reason do not change the verdict; the reason is shown as
        // its counter error text when it has one, else as it came.
        if (state.waiting > 0 && !state.waitingWhy.empty())
            return {Health::ViewsWaiting, QStringLiteral("Views waiting"),
                QStringLiteral("%1 views wait to be written to the database: %2")
                    .arg(state.waiting)
                    .arg(Text(counter::CounterErrorText(state.waitingWhy).empty() ? state.waitingWhy
                                                                                   : counter::CounterErrorText(state.waitingWhy)))};
    }
    // Also reached with no state at all: the buckets alone are enough for Working.
    return {Health::Working, QStringLiteral("Working"), {}};
}

std::optional<SiteFigures> FiguresOf(const GlanceBounds& glance, const SiteAnswers& answers)
{
    // A missing state leaves historyFrom empty, which the figures treat as history kept.
    if (answers.buckets.outcome != counter::BucketsReply::Outcome::Buckets)
        return std::nullopt;
    std::optional<std::int64_t> historyFrom;
    if (answers.state)
        historyFrom = answers.state->historyFrom;
    return FiguresOf(glance, answers.buckets.buckets, historyFrom);
}

} // namespace allsites
