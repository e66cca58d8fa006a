/*
 * Checks how a robot-kinds answer is read and how it is put into words. Each test walks a table of
 * named cases: ReadRobotKindsAnswer turns the counter's "^"-separated kind and count records into
 * kinds with the most hits first, and RobotKindsText turns a robot total and those kinds into an
 * English sentence.
 */
#include "history/RobotKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kinds = std::vector<RobotKind>;

TEST(RobotKindsAnswer, ReadsKindsMostHitsFirstAndPassesOverWhatIsNoKind)
{
    struct Case {
        const char* name;
        std::string answer;
        std::optional<Kinds> kinds;
    };
    // nullopt marks an answer that is no kind list at all, as from an older counter or an empty
    // reply; an empty list means nothing usable, as in Hostile, where every record is passed over.
    const std::vector<Case> cases = {
        {"Empty", "OK", Kinds{}},
        {"InOrder", "\"search\",\"610\"^\"monitor\",\"402\"^OK", Kinds{{"search", 610}, {"monitor", 402}}},
        {"SortedHere", "\"ai\",\"1\"^\"search\",\"5\"^OK", Kinds{{"search", 5}, {"ai", 1}}},
        {"NamedTwiceAddsUp", "\"ai\",\"2\"^\"search\",\"3\"^\"ai\",\"2\"^OK", Kinds{{"ai", 4}, {"search", 3}}},
        {"KindOfALaterCounter", "\"crawler2\",\"7\"^OK", Kinds{{"crawler2", 7}}},
        {"NoViewsLeftOut", "\"ai\",\"0\"^\"seo\",\"1\"^OK", Kinds{{"seo", 1}}},
        {"SumsStopAtTheLargest", "\"ai\",\"9223372036854775807\"^\"ai\",\"9\"^OK", Kinds{{"ai", 9223372036854775807}}},
        {"Hostile",
            "\"AI\",\"1\"^\"a i\",\"1\"^\"<b>\",\"1\"^\"\",\"1\"^\"ai\",\"-1\"^\"ai\",\"x\"^\"ai\"^\"ai\",\"1\",\"2\"^"
            "\"averyveryverylongkind\",\"1\"^\"seo\",\"99999999999999999999\"^OK",
            Kinds{}},
        {"OlderCounter", "BADREQUEST", std::nullopt},
        {"Nothing", "", std::nullopt},
    };
    // Each failure carries its case name, so the failing row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(ReadRobotKindsAnswer(c.answer), c.kinds) << c.name;
}

TEST(RobotKindsText, NamesEachKindAndWhatCameBeforeKindsWereKept)
{
    // A fixed English locale keeps "1,240" the same on every machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        std::int64_t robots;
        Kinds kinds;
        const char* text;
    };
    // In the "other" case, 10 robots less 4 with a kind leaves 6 "kept without a kind"; when the
    // kinds add up to the total, as 610+402+228=1240, no remainder is named.
    const std::vector<Case> cases = {
        {1240, {{"search", 610}, {"monitor", 402}, {"ai", 228}},
            "1,240 robots: 610 search engines, 402 monitors, 228 AI crawlers"},
        {3, {{"library", 1}, {"preview", 1}, {"seo", 1}}, "3 robots: 1 HTTP library, 1 link preview, 1 SEO tool"},
        {10, {{"other", 4}}, "10 robots: 4 other, 6 kept without a kind"},
        {2, {{"crawler2", 2}}, "2 robots: 2 crawler2"},
        {1, {}, "1 robot"},
        {0, {}, "0 robots"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RobotKindsText(c.robots, c.kinds, english).toStdString(), c.text);
}

} // namespace
