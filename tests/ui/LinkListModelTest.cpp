// The lists' order, checks and filter, without a widget.
#include "ui/LinkListModel.h"

#include "support/CellRows.h"
#include "ui/FoldedText.h"
#include "ui/TextOrder.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Column(const TLinkListModel& model, int column = 0)
{
    std::vector<std::string> cells;
    for (int i = 0; i < model.rowCount(); ++i)
        cells.emplace_back(model.Cell(i, column));
    return cells;
}

std::vector<std::string> CellsInOrder(const CellTable& table, const RowOrder& order, std::size_t column)
{
    std::vector<std::string> cells;
    for (int row : order)
        cells.emplace_back(table.Cell(static_cast<std::size_t>(row), column));
    return cells;
}

} // namespace

// Texts that share long prefixes, differ only in case, far beyond their start, by a NUL or
// by their length: the order is by folded bytes, shorter first, then by the bytes as they are,
// and rows with equal texts keep the order they came in, whichever way they are sorted.
TEST(TextOrder, CaseFoldedBytesThenLengthThenExactBytesThenArrival)
{
    const std::string x20(20, 'x');
    const std::vector<std::string> arrived{"/site/page", std::string("/site/page\0", 11), "/site/PAGE", "/site/pagf",
        "/site/page" + x20 + "b", "/site/page" + x20 + "a", "/site/Page" + x20 + "a", "/site/page", "/site/\xe9t\xe9",
        "/site/z"};
    CellRows rows;
    for (size_t i = 0; i < arrived.size(); ++i)
        rows.push_back({arrived[i], std::to_string(i)});
    const CellTable table = TableOf(rows);

    const std::vector<std::string> ascending{"2", "0", "7", "1", "6", "5", "4", "3", "9", "8"};
    EXPECT_EQ(CellsInOrder(table, TextOrder(table, 0, Qt::AscendingOrder), 1), ascending);
    EXPECT_EQ(CellsInOrder(table, TextOrder(table, 0, Qt::DescendingOrder), 1),
        (std::vector<std::string>{"8", "9", "3", "4", "5", "6", "1", "0", "7", "2"}));
    // Sorting rows already in an order keeps that order among equal texts.
    const RowOrder reversed{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(CellsInOrder(table, TextOrder(table, reversed, 0, Qt::AscendingOrder), 1),
        (std::vector<std::string>{"2", "7", "0", "1", "6", "5", "4", "3", "9", "8"}));

    EXPECT_LT(CompareTexts("apple", "Banana"), 0);
    EXPECT_LT(CompareTexts("Apple", "apple"), 0);
    EXPECT_GT(CompareTexts("apple!", "apple"), 0);
    EXPECT_EQ(CompareTexts("same", "same"), 0);
}

TEST(TextOrder, NoRowsAndOneRow)
{
    EXPECT_TRUE(TextOrder(CellTable(2), 0, Qt::AscendingOrder).empty());
    const CellTable one = TableOf({{"/only"}});
    EXPECT_EQ(TextOrder(one, 0, Qt::DescendingOrder), RowOrder{0});
    // A column the rows were not given sorts as empty texts, in arrival order.
    EXPECT_EQ(TextOrder(TableOf({{"/b"}, {"/a"}}), 1, Qt::AscendingOrder), (RowOrder{0, 1}));
}

// Sorting changes only the order shown: the checks stay on their rows, equal texts keep the
// order the list showed them in before, and a row cut short sorts as if its missing cells
// were empty.
TEST(LinkListModel, SortsKeepChecksOnTheirRowsAndTiesInTheOrderShown)
{
    TLinkListModel model({{QStringLiteral("Web Page URL"), 300}, {QStringLiteral("Hits"), 100}}, true);
    model.SetRows(TableOf({{"/b", "2", "b2"}, {"/a", "9", "a9"}, {"/b", "1", "b1"}, {"/a", "1", "a1"}, {"/c"}}));
    EXPECT_EQ(Column(model, 2), (std::vector<std::string>{"a9", "a1", "b2", "b1", ""}));
    model.SetChecked(3, true);
    model.SetChecked(4, true);
    const auto checkedCodes = [&] {
        std::vector<std::string> codes;
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.IsChecked(i))
                codes.emplace_back(model.Cell(i, 2));
        return codes;
    };

    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(Column(model, 2), (std::vector<std::string>{"", "a1", "b1", "b2", "a9"}));
    EXPECT_EQ(checkedCodes(), (std::vector<std::string>{"", "b1"}));
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(Column(model, 2), (std::vector<std::string>{"a1", "a9", "b1", "b2", ""}));
    EXPECT_EQ(checkedCodes(), (std::vector<std::string>{"b1", ""}));
    EXPECT_EQ(model.CellCount(4), 1);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Hits");
    EXPECT_THROW(model.Cell(5, 0), std::out_of_range);
}

// A numeric column sorts by value ("10" after "9"), texts that are no number below every
// number either way, equal numbers in the order shown; the text column beside it still by text.
TEST(LinkListModel, ANumericColumnSortsByValue)
{
    TLinkListModel model({{QStringLiteral("Web Page URL"), 300}, {QStringLiteral("Hits"), 100},
                             {QStringLiteral("Hits (period)"), 100, true}},
        true);
    model.SetRows(TableOf({{"/a", "9", "9"}, {"/b", "10", "10"}, {"/c", "10", ""}, {"/d", "0", "0"},
        {"/e", "2", "2"}, {"/f", "2", "2"}}));
    model.sort(2, Qt::DescendingOrder);
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"/b", "/a", "/e", "/f", "/d", "/c"}));
    model.sort(2, Qt::AscendingOrder);
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"/c", "/d", "/e", "/f", "/a", "/b"}));
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"/a", "/e", "/f", "/c", "/b", "/d"}));
}

TEST(LinkListModel, OnlyWebAndMailAddressesAreLinks)
{
    struct Case {
        const char* text;
        bool link;
    };
    for (const Case& c : {Case{"http://site/a.php", true}, Case{"HTTPS://Site.example/", true},
             Case{"MailTo:owner@site.example", true}, Case{"file:///etc/passwd", false},
             Case{"smb://attacker.example/share", false}, Case{"ms-settings://", false},
             Case{"javascript:alert(1)", false}, Case{"search http://site", false}, Case{" http://site", false},
             Case{"x mailto:a@b", false}, Case{"www.site.com", false}, Case{"http:/site", false}, Case{"", false}})
        EXPECT_EQ(TLinkListModel::IsLinkText(c.text), c.link) << c.text;
}

// A hostile counter may send a page address of megabytes: the screen gets its beginning, cut
// between characters, and the row keeps all of it for Copy and Export.
TEST(LinkListModel, AnEnormousCellIsShownByItsBeginningAndKeptWhole)
{
    const std::string euro = "\xe2\x82\xac";
    std::string huge = "/x"; // a cut at a round number falls inside a character
    while (huge.size() < (8u << 20))
        huge += euro;
    TLinkListModel model({{QStringLiteral("Web Page URL"), 300}}, false);
    model.SetRows(TableOf({{huge}}));

    for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
        const QString shown = model.data(model.index(0, 0), role).toString();
        EXPECT_LT(shown.size(), 10000) << role;
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/x\u20ac\u20ac"))) << role;
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\u20ac\u2026"))) << role;
        EXPECT_FALSE(shown.contains(QChar(0x00e2))) << "a character was split and shown as Windows-1252";
    }
    EXPECT_EQ(model.Cell(0, 0).size(), huge.size());
}

namespace {

// Captions in UTF-8, in Windows-1252 ("\xc4pfel" shows as "Äpfel") and in both cases.
class FilteredList : public testing::Test {
protected:
    FilteredList()
    {
        model.SetRows(TableOf({{"/index.php", "1", "1"},
            {"/Stra\xc3\x9f"
             "e.php",
                "2", "2"},
            {"/\xc4pfel.php", "3", "3"}, {"/INDEX-old.php", "4", "4"}, {"/contact.php", "5", "5"}}));
    }
    void Filter(const QString& text) { model.SetFilter(FoldTyped(text)); }
    int RowOf(const std::string& caption) const
    {
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.Cell(i, 0) == caption)
                return i;
        return -1;
    }
    TLinkListModel model{{{QStringLiteral("Web Page URL"), 300}, {QStringLiteral("Hits"), 100}}, true};
};

} // namespace

TEST_F(FilteredList, ShowsTheCaptionsThatHoldTheTextWhateverTheCase)
{
    const std::vector<std::string> all{"/contact.php", "/INDEX-old.php", "/index.php",
        "/Stra\xc3\x9f"
        "e.php",
        "/\xc4pfel.php"};
    const std::vector<std::pair<QString, std::vector<std::string>>> cases{
        {QStringLiteral("index"), {"/INDEX-old.php", "/index.php"}},
        {QStringLiteral("INDEX.P"), {"/index.php"}},
        {QStringLiteral("STRASSE"),
            {"/Stra\xc3\x9f"
             "e.php"}},
        {QString::fromUtf8("stra\xc3\x9f"),
            {"/Stra\xc3\x9f"
             "e.php"}},
        {QString::fromUtf8("\xc3\xa4pfel"), {"/\xc4pfel.php"}},
        {QString::fromUtf8("\xc3\x84PF"), {"/\xc4pfel.php"}},
        {QStringLiteral(".PHP"), all},
        {QStringLiteral("zzz"), {}},
        {QString(), all},
    };
    for (const auto& [text, shown] : cases) {
        Filter(text);
        EXPECT_EQ(Column(model), shown) << text.toStdString();
        EXPECT_EQ(model.TotalRowCount(), 5);
    }
}

// Typing narrows the rows already shown; deleting a letter must widen them again.
TEST_F(FilteredList, TypingAndDeletingLettersShowWhatTheWholeTextMatches)
{
    const std::vector<std::pair<QString, size_t>> typed{{"d", 2}, {"de", 2}, {"dex.", 1}, {"dex", 2}, {"", 5}, {"o", 2},
        {"ol", 1}, {"-old", 1}, {"x-old", 1}, {"d", 2}};
    for (const auto& [text, count] : typed) {
        Filter(text);
        EXPECT_EQ(Column(model).size(), count) << text.toStdString();
    }
}

TEST_F(FilteredList, HiddenRowsKeepTheirChecksAndSelectAllSetsOnlyTheRowsShown)
{
    model.SetChecked(RowOf("/contact.php"), true);
    Filter(QStringLiteral("index"));
    model.SetAllChecked(true);
    Filter(QStringLiteral("php"));
    EXPECT_TRUE(model.IsChecked(RowOf("/contact.php")));
    EXPECT_TRUE(model.IsChecked(RowOf("/index.php")));
    EXPECT_FALSE(model.IsChecked(RowOf("/\xc4pfel.php")));
    Filter(QStringLiteral("contact"));
    model.SetAllChecked(false);
    Filter(QString());
    EXPECT_FALSE(model.IsChecked(RowOf("/contact.php")));
    EXPECT_TRUE(model.IsChecked(RowOf("/INDEX-old.php")));
}

// New rows are filtered as they come, and a sort under a filter orders the hidden rows too.
TEST_F(FilteredList, NewRowsAndSortsKeepTheFilter)
{
    Filter(QStringLiteral("index"));
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(Column(model), (std::vector<std::string>{"/INDEX-old.php", "/index.php"}));
    Filter(QString());
    EXPECT_EQ(Column(model, 1), (std::vector<std::string>{"5", "4", "3", "2", "1"}));

    Filter(QStringLiteral("INDEX"));
    model.SetRows(TableOf({{"/new.php", "1", "1"}, {"/index2.php", "2", "2"}, {"/Index.php", "3", "3"}}));
    EXPECT_EQ(Column(model), (std::vector<std::string>{"/Index.php", "/index2.php"}));
    EXPECT_EQ(model.TotalRowCount(), 3);
}
