#include "stats/CounterStateText.h"

#include "counter/CounterErrors.h"
#include "counter/CounterProtocol.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

QString Time(std::int64_t seconds, const std::string& timeZone)
{
    const QTimeZone zone
        = timeZone.empty() ? QTimeZone::systemTimeZone() : QTimeZone(QByteArray::fromStdString(timeZone));
    return QDateTime::fromSecsSinceEpoch(seconds, zone.isValid() ? zone : QTimeZone::systemTimeZone())
        .toString(QStringLiteral("d MMM yyyy HH:mm"));
}

QString Views(std::int64_t count)
{
    return count == 1 ? QStringLiteral("1 view") : QString::number(count) + QStringLiteral(" views");
}

// Why views were lost, in words that fit after "lost ... :".
QString LossReason(const std::string& word)
{
    if (word == counter::kSpoolFull)
        return QStringLiteral("they came while the counter's spool was full");
    if (word == counter::kNoSpool)
        return QStringLiteral("no folder on the server could take the counter's spool");
    if (word == counter::kDamagedView)
        return QStringLiteral("a line of the counter's spool was damaged");
    if (word == "DISKFULL")
        return QStringLiteral("the server's disk was full");
    if (!counter::CounterErrorText(word).empty())
        return QStringLiteral("the database failed (%1) for longer than the spool had room for")
            .arg(QString::fromStdString(word));
    return word.empty() ? QStringLiteral("the counter gave no reason") : QString::fromStdString(word);
}

} // namespace

QString CounterStateText(const counter::CounterState& state, std::int64_t lostSeen, const std::string& timeZone)
{
    QStringList parts;
    if (state.waiting > 0) {
        QString waiting = Views(state.waiting) + QStringLiteral(" since ") + Time(state.waitingSince, timeZone)
            + QStringLiteral(" are not in the list yet");
        if (const std::string why = counter::CounterErrorText(state.waitingWhy); !why.empty())
            waiting += QStringLiteral(". ") + QString::fromStdString(why);
        else
            waiting += QStringLiteral("; they are written with the next request.");
        parts << waiting;
    }
    if (state.lost > lostSeen && state.lostRun > 0) {
        const std::int64_t lost = lostSeen < 0 ? state.lostRun : std::min(state.lost - lostSeen, state.lostRun);
        parts << QStringLiteral("The counter lost %1 between %2 and %3: %4.")
                     .arg(Views(lost), Time(state.lostFirst, timeZone), Time(state.lostLast, timeZone),
                         LossReason(state.lostWhy));
    }
    return parts.join(QLatin1Char(' '));
}
