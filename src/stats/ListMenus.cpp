// The context menus of the page list and the referer list.
#include "stats/ListCommands.h"

#include "stats/RowAddresses.h"
#include "stats/StatisticsAnswer.h"
#include "text/TextRoutines.h"
#include "ui/LinkListView.h"
#include "ui/ListText.h"
#include "ui/Text.h"
#include "ui/UnexpectedError.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace {

// The work is moved into the action's lambda, so whatever it captured lives as long as the menu
// entry. It runs through RunGuarded when the entry is chosen.
template <class Work> void AddAction(QMenu& menu, const QString& text, Work work)
{
    menu.addAction(text, [work = std::move(work)] { RunGuarded(work); });
}

void SetClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace

// The menu is a child of the page list. Open Page, Copy Address and History appear only for a row.
// Copy and Export CSV are there in every case. Each entry captures copies of the row's values, not
// the row number.
std::unique_ptr<QMenu> TListCommands::PageMenu(std::optional<int> row)
{
    TLinkListView& pages = *view_.lvwPages;
    auto menu = std::make_unique<QMenu>(&pages);
    // What the entries need of the row is taken now: while the menu is open, a request may
    // refill the list.
    std::string rowText;
    if (row) {
        const std::string url(pages.Cell(*row, PageCell::Url));
        const std::string pageCode(pages.Cell(*row, PageCell::PageCode));
        rowText = ListText(pages, std::vector<int>{*row}, ListTextFormat::TabSeparated);
        // Open Page is offered only when the URL passes IsWebAddress; Copy Address is offered for
        // any URL.
        if (IsWebAddress(url))
            AddAction(*menu, QStringLiteral("Open Page"), [this, url] { openUrl_(url); });
        AddAction(*menu, QStringLiteral("Copy Address"), [url] { SetClipboard(ToDisplay(url)); });
        // With no OnShowHistory set there is no History entry at all. When it is set, the entry
        // exists but follows commandsEnabled_.
        if (OnShowHistory) {
            AddAction(*menu, QStringLiteral("History"), [this, pageCode, url] { OnShowHistory(pageCode, url); });
            // The history is one more request.
            menu->actions().back()->setEnabled(commandsEnabled_);
        }
        menu->addSeparator();
    }
    AddAction(
        *menu, QStringLiteral("Copy"), [this, rowText] { CopyRowsOr(*view_.lvwPages, PageRowsToCopy(), rowText); });
    AddAction(*menu, QStringLiteral("Export CSV\u2026"), [this] { ExportPages(); });
    return menu;
}

// Open Site and its separator appear only when SiteAddressOf finds an address in the row's domain
// cell. Otherwise a row adds only its text for Copy.
std::unique_ptr<QMenu> TListCommands::RefererMenu(std::optional<int> row)
{
    TLinkListView& referers = *view_.lvwReferers;
    auto menu = std::make_unique<QMenu>(&referers);
    std::string rowText;
    if (row) {
        rowText = ListText(referers, std::vector<int>{*row}, ListTextFormat::TabSeparated);
        if (const std::optional<std::string> site = SiteAddressOf(referers.Cell(*row, RefererCell::Domain))) {
            AddAction(*menu, QStringLiteral("Open Site"), [this, address = *site] { openUrl_(address); });
            menu->addSeparator();
        }
    }
    AddAction(*menu, QStringLiteral("Copy"),
        [this, rowText] { CopyRowsOr(*view_.lvwReferers, view_.lvwReferers->SelectedRows(), rowText); });
    AddAction(*menu, QStringLiteral("Export CSV\u2026"), [this] { ExportReferers(); });
    return menu;
}

// The menu's Copy takes the rows Ctrl+C takes; with none of them, the row of the menu.
void TListCommands::CopyRowsOr(const TLinkListView& list, const std::vector<int>& rows, const std::string& rowText)
{
    // When nothing is selected or checked and the menu was opened off any row, rowText is empty
    // and nothing is copied.
    if (!rows.empty())
        CopyRows(list, rows);
    else if (!rowText.empty())
        SetClipboard(QString::fromStdString(rowText));
}

void TListCommands::lvwPagesContextPopup(const QPoint& position)
{
    // Over empty space RowAt gives no row, so the menu holds only Copy and Export CSV.
    PopUp(*view_.lvwPages, PageMenu(RowAt(*view_.lvwPages, position)), position);
}

void TListCommands::lvwReferersContextPopup(const QPoint& position)
{
    PopUp(*view_.lvwReferers, RefererMenu(RowAt(*view_.lvwReferers, position)), position);
}

std::optional<int> TListCommands::RowAt(const TLinkListView& list, const QPoint& position)
{
    const QModelIndex index = list.indexAt(position);
    // An invalid index means the point lies over no item.
    return index.isValid() ? std::optional<int>(index.row()) : std::nullopt;
}

void TListCommands::PopUp(TLinkListView& list, std::unique_ptr<QMenu> menu, const QPoint& position)
{
    // The position is in viewport coordinates, hence mapToGlobal. exec returns when the menu
    // closes, and the unique_ptr then deletes it.
    menu->exec(list.viewport()->mapToGlobal(position));
}
