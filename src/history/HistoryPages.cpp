/*
 * Names the History window from the chosen pages: none means the whole site, one shows its address
 * through ToDisplay, and more show their number.
 */
#include "history/HistoryPages.h"

#include "ui/Text.h"

QString HistoryCaption(const std::vector<HistoryPage>& pages)
{
    if (pages.empty())
        return QStringLiteral("History: whole site");
    if (pages.size() == 1)
        return QStringLiteral("History: ") + ToDisplay(pages.front().url);
    return QStringLiteral("History: %1 pages").arg(pages.size());
}
