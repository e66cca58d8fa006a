/*
 * Checks the all-sites table model on its own, without a query: sorting by any column keeps the
 * totals row last, cells show each period with its change, totals saturate at the int64 maximum,
 * and a row set while the table is sorted moves with its persistent indexes. The fixture calls
 * SetSites first, which fixes the site indices, then SetRow by those indices. The model adds one
 * totals row after the sites, so four sites give five rows.
 */
#include "allsites/AllSitesModel.h"

#include <QItemSelectionModel>
#include <QPersistentModelIndex>

#include <gtest/gtest.h>

using namespace allsites;

namespace {

// Builds a working row. Today is given against todayBefore, seven days is 7 × today against the
// same (a change of 0%), thirty days is 30 × today with nothing before, and the thirty days are
// all equal. So bravo at 30 shows 210 (0%) and 900.
SiteRow RowWith(const std::string& name, std::int64_t today, std::optional<std::int64_t> todayBefore)
{
    SiteFigures figures{{today, todayBefore}, {7 * today, 7 * today}, {30 * today, std::nullopt},
        std::vector<std::int64_t>(30, today)};
    return {{name, {"http://" + name + "/counter", ""}}, {Health::Working, QStringLiteral("Working"), {}}, figures};
}

// A row with no figures, as a failed site gets; it sorts after every row with figures.
SiteRow Unreachable(const std::string& name)
{
    return {{name, {"http://" + name + "/counter", ""}}, {Health::NotReachable, QStringLiteral("Not reachable"), {}},
        std::nullopt};
}

class Model : public testing::Test {
protected:
    Model()
    {
        model.SetSites({{"alpha", {}}, {"bravo", {}}, {"charlie", {}}, {"delta", {}}});
        model.SetRow(0, RowWith("alpha", 10, 5));
        model.SetRow(1, RowWith("bravo", 30, 30));
        model.SetRow(2, Unreachable("charlie"));
        model.SetRow(3, RowWith("delta", 20, std::nullopt));
    }

    // The site column from top to bottom.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // Reads every view row, so the last name is always the totals row's label.
        for (int row = 0; row < model.rowCount(); ++row)
            names.push_back(model.index(row, 0).data().toString().toStdString());
        return names;
    }

    QString Cell(int row, Column column) const { return model.index(row, static_cast<int>(column)).data().toString(); }

    TAllSitesModel model;
};

} // namespace

TEST_F(Model, SortsTheSitesAndKeepsTheTotalsLast)
{
    // The totals label counts all four sites, charlie included even though it has no figures.
    const std::string totals = "Total (4 sites)";
    struct Case {
        Column column;
        Qt::SortOrder order;
        std::vector<std::string> names;
    };
    // A site without figures goes after those with figures either way.
    const Case cases[] = {
        {Column::Today, Qt::AscendingOrder, {"alpha", "delta", "bravo", "charlie", totals}},
        {Column::Today, Qt::DescendingOrder, {"bravo", "delta", "alpha", "charlie", totals}},
        {Column::Days, Qt::DescendingOrder, {"bravo", "delta", "alpha", "charlie", totals}},
        {Column::Site, Qt::DescendingOrder, {"delta", "charlie", "bravo", "alpha", totals}},
        {Column::State, Qt::AscendingOrder, {"alpha", "bravo", "delta", "charlie", totals}},
    };
    // Today ascending orders alpha 10, delta 20, bravo 30. The days column sorts like today here
    // because each row's thirty days all equal its today. The state column puts the three working
    // sites, in their given order, before the unreachable one.
    for (const Case& c : cases) {
        // Labels a failure with the column in the tens and the order in the units, since
        // Qt::AscendingOrder is 0 and Qt::DescendingOrder is 1.
        SCOPED_TRACE(static_cast<int>(c.column) * 10 + c.order);
        model.sort(static_cast<int>(c.column), c.order);
        EXPECT_EQ(Names(), c.names);
        // The totals row maps to no site, so SiteRole gives -1 whatever the sort.
        EXPECT_EQ(model.index(model.rowCount() - 1, 0).data(TAllSitesModel::SiteRole).toInt(), -1);
    }
}

TEST_F(Model, ShowsEachPeriodWithItsChangeAndTheTotals)
{
    // alpha's 10 against 5 is +100%. A figure with no before, such as bravo's thirty days, shows
    // no parentheses, and charlie, with no figures, shows an empty cell.
    EXPECT_EQ(Cell(0, Column::Today), "10 (+100%)");
    EXPECT_EQ(Cell(1, Column::Last7Days), "210 (0%)");
    EXPECT_EQ(Cell(1, Column::Last30Days), "900");
    EXPECT_EQ(Cell(2, Column::Today), "");
    EXPECT_EQ(Cell(2, Column::State), "Not reachable");
    // Totals: every site's hits; the change only of the sites that can be compared (alpha and
    // bravo: 40 against 35), the young delta adding to the total alone.
    EXPECT_EQ(Cell(4, Column::Today), "60 (+14%)");
    // No site has a thirty-day before figure, so the total of 300 + 900 + 600 carries no change.
    EXPECT_EQ(Cell(4, Column::Last30Days), "1,800");
    // Only the three sites with Working health are counted.
    EXPECT_EQ(Cell(4, Column::State), "3 working");
    const QList<qint64> days = model.index(4, static_cast<int>(Column::Days)).data(TAllSitesModel::DaysRole).value<QList<qint64>>();
    // Each of the thirty days sums 10 + 30 + 20; charlie adds nothing.
    EXPECT_EQ(days, QList<qint64>(30, 60));
}

// Sites whose counters answer counts as large as an int64 holds total the largest, not past it.
TEST(ModelTotals, HugeCountsSaturate)
{
    TAllSitesModel model;
    const PeriodFigure huge{INT64_MAX, INT64_MAX};
    const SiteFigures figures{huge, huge, huge, std::vector<std::int64_t>(30, INT64_MAX)};
    model.SetSites({{"alpha", {}}, {"bravo", {}}});
    for (int row = 0; row < 2; ++row)
        model.SetRow(row, {{row == 0 ? "alpha" : "bravo", {"http://x/counter", ""}},
                              {Health::Working, QStringLiteral("Working"), {}}, figures});
    // Row 2 is the totals row after the two sites.
    const QModelIndex total = model.index(2, static_cast<int>(Column::Today));
    // Now and before both clamp to INT64_MAX, so the change reads 0%.
    EXPECT_EQ(total.data().toString(), QStringLiteral("9,223,372,036,854,775,807 (0%)"));
    const QList<qint64> days = model.index(2, static_cast<int>(Column::Days)).data(TAllSitesModel::DaysRole).value<QList<qint64>>();
    EXPECT_EQ(days, QList<qint64>(30, INT64_MAX));
}

// A row that comes in while the table is sorted takes its place, and what the owner selected
// stays selected.
TEST_F(Model, ARowArrivingInASortedTableMovesAndTheSelectionFollows)
{
    model.sort(static_cast<int>(Column::Today), Qt::DescendingOrder);
    // ViewRowOf maps site index 0 to its view row, which is 2 after this sort (bravo 30, delta 20,
    // alpha 10, charlie). The persistent index follows alpha through later moves.
    const QPersistentModelIndex alpha = model.index(model.ViewRowOf(0), 0);
    ASSERT_EQ(alpha.data().toString(), "alpha");
    // charlie's 25 puts it between bravo and delta, which pushes alpha from row 2 to row 3.
    model.SetRow(2, RowWith("charlie", 25, 25));
    EXPECT_EQ(Names(), (std::vector<std::string>{"bravo", "charlie", "delta", "alpha", "Total (4 sites)"}));
    EXPECT_EQ(alpha.row(), 3);
    // SiteAt maps view rows back to site indices: row 1 is now charlie, site 2, and row 4 is the
    // totals row.
    EXPECT_EQ(model.SiteAt(1), 2);
    EXPECT_EQ(model.SiteAt(4), -1);
}
