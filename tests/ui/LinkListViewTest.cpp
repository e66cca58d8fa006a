/*
 * Exercises TLinkListView as a shown widget: rows come in as a cell table whose cells beyond the
 * headers stay hidden, and the tests read them back by shown row through Cell, RowCount and
 * SelectedRow. The fixture shows a two-column page list of four rows, one a web address, with
 * checks and single selection. Tests drive it by header clicks, mouse and key events, then check
 * order, checks, selection, link opening, busy state, filtering and column widths.
 */
#include "ui/LinkListView.h"

#include "support/CellRows.h"

#include <QFont>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Collects one column's cells in the order the list shows them.
std::vector<std::string> Captions(const TLinkListView& list, size_t column = 0)
{
    std::vector<std::string> captions;
    for (int i = 0; i < list.RowCount(); ++i)
        captions.emplace_back(list.Cell(i, static_cast<int>(column)));
    return captions;
}

class LinkList : public testing::Test {
protected:
    LinkList()
    {
        list.resize(500, 300);
        // Rows arrive unsorted and mixed in case; each third cell has no header, so it is never a
        // column.
        list.SetRows(TableOf({{"/b.php", "12", "18"}, {"/A.php", "250", "17"}, {"/a.php", "3", "20"},
            {"http://site/c.php", "7", "21"}}));
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    TLinkListView list{{{QStringLiteral("Web Page URL"), 300}, {QStringLiteral("Hits"), 100}}, true,
        QAbstractItemView::SingleSelection};
};

} // namespace

TEST_F(LinkList, RowsComeInAscendingCaptionOrderWhateverTheyArrivedIn)
{
    // "/A.php" sorts before "/a.php": equal when folded, they are then ordered by their bytes.
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"/A.php", "/a.php", "/b.php", "http://site/c.php"}));
    // The hidden cell travels with its row.
    EXPECT_EQ(list.Cell(2, 2), "18");
    EXPECT_EQ(list.model(), &list.Model());
    EXPECT_EQ(list.model()->columnCount(), 2);
}

TEST_F(LinkList, HeaderClickSortsAscendingAsTextThenReverses)
{
    list.ClickHeader(1);
    // Compared as text, "12" < "250" < "3" < "7", since the bytes compare from the left.
    EXPECT_EQ(Captions(list, 1), (std::vector<std::string>{"12", "250", "3", "7"}));
    EXPECT_TRUE(list.header()->isSortIndicatorShown());
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    list.ClickHeader(1);
    EXPECT_EQ(Captions(list, 1), (std::vector<std::string>{"7", "3", "250", "12"}));
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    list.ClickHeader(0);
    // Clicking the caption header sorts by caption again, ascending.
    EXPECT_EQ(Captions(list).front(), "/A.php");
}

TEST_F(LinkList, SortingKeepsTheSelectionOnItsRow)
{
    list.SelectRow(2); // /b.php
    list.ClickHeader(1);
    ASSERT_TRUE(list.SelectedRow());
    // The selection follows /b.php to wherever the sort moves it.
    EXPECT_EQ(list.Cell(*list.SelectedRow(), 0), "/b.php");
}

TEST_F(LinkList, ChecksAreKeptPerRowAndSetTogether)
{
    list.SetChecked(1, true);
    EXPECT_TRUE(list.IsChecked(1));
    EXPECT_FALSE(list.IsChecked(0));
    list.SetAllChecked(true);
    for (int i = 0; i < list.RowCount(); ++i)
        EXPECT_TRUE(list.IsChecked(i));
    list.SetRows(TableOf({{"/new.php", "1", "1"}}));
    // New rows come in unchecked.
    EXPECT_FALSE(list.IsChecked(0));
}

TEST_F(LinkList, ClickOnALinkCellOpensItsText)
{
    std::vector<std::string> opened;
    list.OnOpenLink = [&](const std::string& text) { opened.push_back(text); };
    const QRect linkCell = list.visualRect(list.model()->index(3, 0));
    const QRect plainCell = list.visualRect(list.model()->index(0, 0));
    // The offset keeps the click inside the first column yet off the cell's left edge; only the
    // link row opens.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, linkCell.center() + QPoint(40, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, plainCell.center() + QPoint(40, 0));
    EXPECT_EQ(opened, std::vector<std::string>{"http://site/c.php"});
}

// A referer row as a visitor can plant it: domain and keyword are what his request said.
TEST(LinkListLinks, APlantedSchemeIsDrawnAndClickedAsPlainText)
{
    TLinkListView list{{{QStringLiteral("Referer Domain"), 250}, {QStringLiteral("Keyword"), 250}}, false,
        QAbstractItemView::ExtendedSelection};
    list.resize(600, 200);
    list.SetRows(TableOf({{"file:///etc/passwd", "smb://attacker.example/share"}, {"https://site.example/", "x"}}));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    std::vector<std::string> opened;
    list.OnOpenLink = [&](const std::string& text) { opened.push_back(text); };

    ASSERT_EQ(list.Cell(0, 0), "file:///etc/passwd");
    for (int column : {0, 1}) {
        const QModelIndex planted = list.model()->index(0, column);
        // Schemes other than web and mail get no link font or colour, and clicking them opens
        // nothing.
        EXPECT_FALSE(planted.data(Qt::FontRole).isValid()) << column;
        EXPECT_FALSE(planted.data(Qt::ForegroundRole).isValid()) << column;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(planted).center());
    }
    EXPECT_TRUE(opened.empty());
    const QModelIndex web = list.model()->index(1, 0);
    // A web address is drawn underlined and opens on a click.
    EXPECT_TRUE(web.data(Qt::FontRole).value<QFont>().underline());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(web).center());
    EXPECT_EQ(opened, std::vector<std::string>{"https://site.example/"});
}

TEST_F(LinkList, WhileBusyTheSelectionDoesNotMove)
{
    std::vector<int> selected;
    QObject::connect(&list, &TLinkListView::RowSelectionChanged, [&](int row, bool on) {
        if (on)
            selected.push_back(row);
    });
    list.setFocus();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(1, 1)).center());
    // While busy, the Down key and a click on row 3 are ignored; once busy ends, Down moves from
    // row 1 to row 2, giving {1, 2}.
    list.SetBusy(true);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(3, 1)).center());
    list.SetBusy(false);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(selected, (std::vector<int>{1, 2}));
}

// A filter never selects: the selected row stays selected while shown, and a row that the
// filter hides drops out of the selection without a word to the page list's handler.
TEST_F(LinkList, TheSelectionStaysOnItsRowWhileShownUnderAFilter)
{
    list.SelectRow(2); // /b.php
    std::vector<std::pair<int, bool>> changes;
    QObject::connect(
        &list, &TLinkListView::RowSelectionChanged, [&](int row, bool on) { changes.emplace_back(row, on); });
    // "B.P" matches "/b.php" whatever the case, so the selected row stays shown and selected.
    list.SetFilter(QStringLiteral("B.P"));
    ASSERT_TRUE(list.SelectedRow());
    EXPECT_EQ(list.Cell(*list.SelectedRow(), 0), "/b.php");
    EXPECT_EQ(list.Filter(), "B.P");
    list.SetFilter(QStringLiteral("site"));
    EXPECT_FALSE(list.SelectedRow());
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.TotalRowCount(), 4);
    EXPECT_TRUE(std::none_of(changes.begin(), changes.end(), [](const auto& change) { return change.second; }));
}

// The page list opens its menu without selecting, since a selection there loads referers.
TEST_F(LinkList, ARightClickSelectsOnlyWhereAllowed)
{
    const auto rightClick = [&](int row) {
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.visualRect(list.model()->index(row, 1)).center());
    };
    rightClick(1);
    EXPECT_EQ(list.SelectedRow(), 1);
    // With right-click selection off, the click on row 2 leaves row 1 selected.
    list.SetRightClickSelects(false);
    rightClick(2);
    EXPECT_EQ(list.SelectedRow(), 1);
}

// The first column takes the width the others leave, never less than its own: a wide window
// shows long addresses whole instead of blank space beside them.
TEST_F(LinkList, TheFirstColumnTakesTheFreeWidth)
{
    QHeaderView& header = *list.header();
    const auto othersAndFirst = [&] { return header.sectionSize(1) + header.sectionSize(0); };
    list.resize(900, 300);
    QCoreApplication::processEvents();
    // At 900 px the first column grows until both columns fill the viewport.
    EXPECT_EQ(othersAndFirst(), list.viewport()->width());
    EXPECT_GT(header.sectionSize(0), 600);

    // Narrower than its own width: the first column keeps it and the list scrolls.
    list.resize(250, 300);
    QCoreApplication::processEvents();
    // Narrower than 300 px, the first column keeps its 300 and the list scrolls.
    EXPECT_EQ(header.sectionSize(0), 300);

    // A wider Hits column takes its width from the first; the user's own first width holds.
    list.resize(900, 300);
    QCoreApplication::processEvents();
    header.resizeSection(1, 200);
    // Widening Hits to 200 takes the width from the first column, so the two still fill the
    // viewport.
    EXPECT_EQ(othersAndFirst(), list.viewport()->width());
    header.resizeSection(0, 800);
    list.resize(700, 300);
    QCoreApplication::processEvents();
    // A first width the user set by hand holds when the window shrinks.
    EXPECT_EQ(header.sectionSize(0), 800);
}
