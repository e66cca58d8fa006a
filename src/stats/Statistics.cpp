/*
 * Posts counter actions for the hit lists and shows their answers in widgets reached through
 * StatisticsView, which the window owns. LoadList posts one action and passes an answer holding OK
 * to a fill callback. ShowAnswer is the usual way a fill puts rows into a list and a total into
 * its label.
 */
#include "stats/Statistics.h"

#include "counter/CounterRequests.h"
#include "stats/StatisticsAnswer.h"
#include "ui/LinkListView.h"

#include <QLabel>

TStatistics::TStatistics(net::HttpClient& http, const ServerSettings& settings, TMessageBox& messages,
    StatisticsView view, std::function<void()> processPendingEvents)
    : http_(http),
      settings_(settings),
      messages_(messages),
      view_(view),
      processPendingEvents_(std::move(processPendingEvents))
{ }

std::string TStatistics::PostAction(counter::Action action, const net::Form& fields)
{
    return counter::PostAction(http_, settings_.siteUrl, action, fields);
}

bool TStatistics::LoadList(
    counter::Action action, const net::Form& fields, const std::function<bool(const std::string&)>& fill)
{
    view_.MainStatusPanel->setText(QStringLiteral("Getting data..."));
    // The destructor clears the status panel on every way out of LoadList, including an exception
    // from PostAction.
    struct ClearStatus {
        QLabel* panel;
        ~ClearStatus() { panel->setText(QString()); }
    } clearStatus{view_.MainStatusPanel};

    std::string answer = PostAction(action, fields);
    if (counter::HoldsOk(answer)) {
        // Reading the answer is part of the request: any failure there fails the request.
        try {
            // A fill that returns false or throws std::exception replaces the answer, so the
            // HoldsOk check below decides the result.
            if (!fill(answer))
                answer = "BAD";
        } catch (const std::exception&) {
            answer = "BAD";
        }
    }
    return counter::HoldsOk(answer);
}

bool TStatistics::ShowAnswer(StatisticsAnswer answer, TLinkListView* list, QLabel* totalLabel)
{
    list->SetRows(std::move(answer.rows));
    // Rows are set before the outcome is checked, so a short answer still shows the rows it
    // reached, with no total.
    if (answer.outcome == StatisticsAnswer::Outcome::StoppedShort)
        return false;
    // A NoRecords answer leaves the total label as it was and still counts as success.
    if (answer.outcome == StatisticsAnswer::Outcome::Complete) {
        totalLabel->setText(QStringLiteral("Total: %1 hits").arg(answer.total));
        processPendingEvents_();
    }
    return true;
}

std::string TStatistics::PageCodeOf(int row) const
{
    return std::string(view_.lvwPages->Cell(row, PageCell::PageCode));
}
