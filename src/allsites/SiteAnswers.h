#pragma once

// What one site's counter tells the all-sites table: the check (action 1), which also writes
// the views waiting in its spool so the figures are up to date and says when views cannot be
// stored; its buckets for the periods (action 8); and its state (action 6) for the first hour
// of its history and the views it lost or holds back. From them, the state of the counter in
// a word or two.

#include "allsites/GlanceFigures.h"
#include "counter/CounterState.h"
#include "counter/SiteBuckets.h"
#include "net/HttpClient.h"
#include "net/Requests.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace allsites {

struct SiteAnswers {
    std::string siteUrl; // as asked
    net::Reply check;
    counter::BucketsReply buckets; // asked when the check says the counter works
    std::optional<counter::CounterState> state; // asked only when the buckets came
};

// Asks the site's counter through `client`, calling `beforeEachRequest` (when given) before
// each of its requests; never throws.
SiteAnswers AskSite(net::HttpClient& client, const counter::Site& site, const GlanceBounds& glance,
    const std::function<void()>& beforeEachRequest = {});

enum class Health {
    Asking, // no answer yet
    Working,
    LostViews, // it lost views in the last kDaysShown days, or cannot store new ones
    ViewsWaiting, // views wait in its spool because the database fails
    Refusing, // its key gate refuses this program's requests
    NotReachable, // no answer at all: down, wrong address, no network
    NotWorking, // it answers with an error word, or not as a counter does
    NotSupported, // an older counter: no figures to show, nothing wrong
};

struct SiteVerdict {
    Health health = Health::Asking;
    QString words; // in the table
    QString detail; // what is wrong and what to do, for the tip; empty when working
    bool operator==(const SiteVerdict&) const = default;
};

// The verdict on the answers, at the second `now` of this computer's clock.
SiteVerdict VerdictOf(const SiteAnswers& answers, std::int64_t now);

// The row's figures when the buckets came.
std::optional<SiteFigures> FiguresOf(const GlanceBounds& glance, const SiteAnswers& answers);

} // namespace allsites
