// The news service's scripts on PHP's built-in server with a real database, asked through
// the program's news request shape and read by the program's own reply reader.

#include "server/NewsSite.h"

#include "support/TempDir.h"
#include "text/TextRoutines.h"
#include "ui/Text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using NewsServer = NewsServiceTest;

// The fields of a record as the reply carries them.
std::vector<std::string> RecordFields(const std::string& reply, std::size_t index = 0)
{
    std::vector<std::string> records, fields;
    SplitFields('\xAF', reply, records);
    EXPECT_GT(records.size(), index) << reply;
    if (records.size() > index)
        SplitFields('^', records[index], fields);
    return fields;
}

} // namespace

TEST_P(NewsServer, ListsTheItemsOfTheProductNewestFirstAndTheNewestAlone)
{
    const std::string first = AddItem("Welcome", "<p>1</p>");
    const std::string second = AddItem("Statistics at a glance", "<p>2</p>");
    const std::string platinum = AddItem("For Platinum resellers", "<p>Only BP.</p>", "Platinum");
    const std::string elsewhere = AddItem("Other target", "<p>Not for the program.</p>", "all", "WEB");

    // Tier BM must see only the two items for all tiers, newest first. It must not see the
    // Platinum item or the item for target WEB.
    const std::vector<NewsRecord> master = List("BM");
    ASSERT_EQ(master.size(), 2u);
    EXPECT_EQ(master[0].id, second);
    EXPECT_EQ(master[0].title, "Statistics at a glance");
    EXPECT_EQ(master[0].published, "2024-05-01");
    EXPECT_EQ(master[1].id, first);

    const std::vector<NewsRecord> forPlatinum = List("BP");
    ASSERT_EQ(forPlatinum.size(), 3u);
    EXPECT_EQ(forPlatinum[0].id, platinum);

    // "lastcode" answers with the newest item alone. For BG the Platinum item is not offered, so
    // the newest item there is the second one.
    const LatestNews newestForPlatinum = ReadLatestNewsReply(Post("getlastnews.php", ListFields("lastcode", "BP")));
    EXPECT_EQ(newestForPlatinum.id, platinum);
    EXPECT_EQ(newestForPlatinum.title, "For Platinum resellers");
    EXPECT_EQ(ReadLatestNewsReply(Post("getlastnews.php", ListFields("lastcode", "BG"))).id, second);

    // Asking for target WEB returns the item written for that target.
    const std::string web = Post("getlastnews.php", ListFields("all", "BG", "WEB"));
    EXPECT_EQ(RecordFields(web).at(0), elsewhere);
}

TEST_P(NewsServer, ContentComesBackByteForByte)
{
    // The content includes the record separator, '^', "OK", a leading "$", quotes, CRLF, a NUL
    // byte, 0x7F, 0xFF and leading and trailing spaces. All of it must come back unchanged.
    std::string content = "  <p>$24 is not an escape; \xAFOK inside, \xAF alone, OK.</p>\r\n"
                          "<p>caf\xC3\xA9 ^ 100% \"quoted\" 'single'</p>\t\n";
    content += std::string(1, '\0') + "end \x7F\xFF  ";
    const std::string id = AddItem("Bytes", content);

    EXPECT_EQ(Content(id), content);
    // An item with empty content answers with the end marker and nothing before it.
    EXPECT_EQ(Post("getnewsdetails.php", DetailFields(AddItem("Empty", ""))), kNewsEndMarker);
}

// A title arrives as written whatever it holds, in the list and as the newest item; programs
// that read only the second field show it right wherever one of their two encodings writes it.
TEST_P(NewsServer, TitlesArriveAsWrittenAndOlderProgramsShowWhatTheyCan)
{
    // older is the second field exactly as sent. olderShowsIt says whether ToDisplay of that field
    // gives back the exact title.
    struct Case {
        const char* name;
        std::string title;
        std::string older; // the second field, as programs before UTF-8 titles get it
        bool olderShowsIt;
    };
    const Case cases[] = {
        {"Ascii", "Spring sale", "Spring sale", true},
        {"Windows1252WritesIt",
            "na\xC3\xAFve \xE2\x80\x94 \xE2\x82\xAC"
            "19",
            "na\xEFve \x97 \x80"
            "19",
            true},
        {"Utf8WithoutTheSeparatorByte",
            "\xE2\x82\xAC"
            "19, \xE6\x97\xA5\xE6\x9C\xAC",
            "\xE2\x82\xAC"
            "19, \xE6\x97\xA5\xE6\x9C\xAC",
            true},
        {"NeitherWritesEveryCharacter",
            "na\xC3\xAFve \xE2\x80\x94 \xE2\x82\xAC"
            "19, \xE6\x97\xA5\xE6\x9C\xAC",
            "na?ve \xE2\x80\x94 \xE2\x82\xAC"
            "19, \xE6\x97\xA5\xE6\x9C\xAC",
            false},
        {"Separators",
            "a^b\xC2\xAF"
            "c",
            "a\xCB\x86"
            "b-c",
            false},
        // In Windows-1252 these three bytes would read as one UTF-8 character.
        {"Windows1252BytesThatReadAsUtf8", "\xC3\xAF\xE2\x80\x9A\xE2\x80\x9E", "?\xE2\x80\x9A\xE2\x80\x9E", false},
    };
    // Each case adds the newest item, so it is first in the list and it is the one that "lastcode"
    // returns.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = AddItem(c.title, "<p>x</p>");

        const std::vector<NewsRecord> list = List();
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list[0].id, id);
        EXPECT_EQ(list[0].title, c.title);
        const std::string newest = Post("getlastnews.php", ListFields("lastcode"));
        EXPECT_EQ(ReadLatestNewsReply(newest).title, c.title);

        const std::vector<std::string> fields = RecordFields(Post("getlastnews.php", ListFields("all")));
        // A record of the "all" list has four fields: id, older title, date and escaped exact
        // title.
        ASSERT_EQ(fields.size(), 4u);
        EXPECT_EQ(fields[1], c.older);
        EXPECT_EQ(ToDisplay(fields[1]) == QString::fromStdString(c.title), c.olderShowsIt)
            << ToDisplay(fields[1]).toStdString();
        // The newest-item reply carries the same second field as the list does.
        EXPECT_EQ(RecordFields(newest)[1], c.older);
    }
}

TEST_P(NewsServer, TheExactTitleTravelsEscapedAfterTheDate)
{
    const std::string id = AddItem("na\xC3\xAFve \xE2\x80\x94 \xE2\x82\xAC"
                                   "19, \xE6\x97\xA5\xE6\x9C\xAC",
        "<p>x</p>");
    // Reply layout: id, older title, date and exact title joined by '^', then the end marker. In
    // the exact title, bytes such as the space and the bytes above 0x7F are written as "$" and two
    // hex digits, while letters, digits and ',' stay as they are.
    EXPECT_EQ(Post("getlastnews.php", ListFields("lastcode")),
        id
            + "^na?ve \xE2\x80\x94 \xE2\x82\xAC"
              "19, \xE6\x97\xA5\xE6\x9C\xAC^2024-05-01^"
              "na$C3$AFve$20$E2$80$94$20$E2$82$AC19,$20$E6$97$A5$E6$9C$AC"
            + std::string(kNewsEndMarker));
}

// Titles that an older seed.php stored in Windows-1252 are sent as the program showed them.
TEST_P(NewsServer, TitlesStoredInWindows1252ArriveAsUtf8)
{
    const std::string id = AddItem("placeholder", "<p>x</p>");
    // Writes the stored title straight into the table, past seed.php's checks.
    stack->NewsSql("UPDATE tallywick_news_items SET title = X'436166E920E2809C' WHERE id = " + id);
    // Not valid UTF-8, so shown as Windows-1252: "Café" and a closing quote mark that is not one.
    const std::string shown = ToDisplay("Caf\xE9 \xE2\x80\x9C").toStdString();
    // The title that comes back must be what ToDisplay makes of those bytes.
    EXPECT_EQ(List().at(0).title, shown);
}

TEST_P(NewsServer, SeedRefusesWhatNoProgramWouldShow)
{
    const std::string file = stack->Folder() + "/item.html";
    WriteWholeFile(file, "<p>x</p>");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* said;
    };
    const Case cases[] = {
        {"UnknownProduct", {"news", kNewsPublisher, "TALLYWIK", "Title", file}, "is registered"},
        {"UnknownPublisher", {"news", "pub-8", kNewsProduct, "Title", file}, "is registered"},
        {"EmptyTitle", {"news", kNewsPublisher, kNewsProduct, "   ", file}, "the title is empty"},
        {"TitleOverTwoLines", {"news", kNewsPublisher, kNewsProduct, "one\ntwo", file}, "line break"},
        {"TitleNotUtf8", {"news", kNewsPublisher, kNewsProduct, "caf\xE9", file}, "not UTF-8"},
        {"TitleTooLong", {"news", kNewsPublisher, kNewsProduct, std::string(251, 'x'), file}, "at most 250 bytes"},
        {"DateInWords", {"news", kNewsPublisher, kNewsProduct, "Title", file, "all", "UA", "next friday"}, "no date"},
        {"NoSuchDay", {"news", kNewsPublisher, kNewsProduct, "Title", file, "all", "UA", "2024-02-30"}, "no date"},
        {"UnknownTier", {"news", kNewsPublisher, kNewsProduct, "Title", file, "Silver"}, "is no tier"},
        {"UnknownTierToRegister", {"product", kNewsPublisher, kNewsProduct, "XX"}, "is no tier"},
        {"EmptyProductCode", {"product", kNewsPublisher, ""}, "product code is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exit code 2 means refused, and seedOutput holds the message.
        EXPECT_EQ(Seed(c.arguments), 2);
        EXPECT_NE(seedOutput.find(c.said), std::string::npos) << seedOutput;
    }
    EXPECT_TRUE(List().empty());

    // A tier the product lacks is refused; the branding's tier names and the codes both count.
    ASSERT_EQ(Seed({"product", kNewsPublisher, "GOLDONLY", "gold"}), 0) << seedOutput;
    EXPECT_EQ(Seed({"news", kNewsPublisher, "GOLDONLY", "Title", file, "Master"}), 2);
    EXPECT_NE(seedOutput.find("not registered for the tier Master"), std::string::npos) << seedOutput;
    EXPECT_EQ(Seed({"news", kNewsPublisher, "GOLDONLY", "Title", file, "Gold"}), 0) << seedOutput;
    // 2024 is a leap year, so February 29 passes, unlike the 2024-02-30 refused above.
    EXPECT_EQ(Seed({"news", kNewsPublisher, "GOLDONLY", "Title", file, "BG", "UA", "2024-02-29"}), 0) << seedOutput;
}

TEST_P(NewsServer, RegistrationAddsSampleItemsOnlyWhenAsked)
{
    EXPECT_TRUE(List().empty());
    // Three sample items are added only with --with-samples. The list is newest first, so
    // samples[2] is the oldest of them.
    ASSERT_EQ(Seed({"product", kNewsPublisher, kNewsProduct, "--with-samples"}), 0) << seedOutput;
    const std::vector<NewsRecord> samples = List();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[2].title, "Welcome to your news service");
}

TEST_P(NewsServer, AProductWithoutItemsAnswersOkAlone)
{
    ASSERT_EQ(Seed({"product", kNewsPublisher, "QUIET", "Gold"}), 0) << seedOutput;
    net::Form fields = ListFields("all", "BG");
    // Index 1 of the form takes the product code and index 3 the content type.
    fields[1].second = "QUIET";
    // A product that has no items answers "OK" alone, both for the list and for the newest item.
    EXPECT_EQ(Post("getlastnews.php", fields), "OK");
    fields[3].second = "lastcode";
    EXPECT_EQ(Post("getlastnews.php", fields), "OK");
}

TEST_P(NewsServer, RefusesWithTheWordsTheProgramKnows)
{
    // Registers another publisher's product and item. The id comes from seed.php's output with
    // control characters trimmed.
    const std::string quietItem = [&] {
        EXPECT_EQ(Seed({"product", "other-publisher", "OTHER"}), 0) << seedOutput;
        const std::string file = stack->Folder() + "/other.html";
        WriteWholeFile(file, "<p>other</p>");
        EXPECT_EQ(Seed({"news", "other-publisher", "OTHER", "Other", file}), 0) << seedOutput;
        return std::string(TrimControls(seedOutput));
    }();
    struct Refusal {
        const char* name;
        const char* script;
        net::Form fields;
        const char* reply;
    };
    // Drops every field with that name from the form.
    const auto without = [](net::Form fields, const std::string& name) {
        std::erase_if(fields, [&](const net::FormField& field) { return field.first == name; });
        return fields;
    };
    const auto with = [](net::Form fields, const std::string& name, const std::string& value) {
        for (net::FormField& field : fields)
            if (field.first == name)
                field.second = value;
        return fields;
    };
    const std::vector<Refusal> refusals = {
        {"UnknownPublisher", "getlastnews.php", with(ListFields("all"), "memusername", "nobody"), "INVALIDUSER"},
        {"EmptyPublisher", "getlastnews.php", with(ListFields("all"), "memusername", ""), "INVALIDUSER"},
        {"NoPublisher", "getlastnews.php", without(ListFields("all"), "memusername"), "INVALIDUSER"},
        {"UnknownProduct", "getlastnews.php", with(ListFields("all"), "prodcode", "OTHER"), "INVALIDPRODUCT"},
        {"UnknownTier", "getlastnews.php", ListFields("all", "BX"), "INVALIDPRODUCT"},
        {"TierInSmallLetters", "getlastnews.php", ListFields("lastcode", "bm"), "INVALIDPRODUCT"},
        {"NoTier", "getlastnews.php", without(ListFields("all"), "prodtype"), "INVALIDPRODUCT"},
        {"UnknownContentType", "getlastnews.php", ListFields("latest"), "BADREQUEST"},
        {"NoTarget", "getlastnews.php", without(ListFields("all"), "newstarget"), "BADREQUEST"},
        {"UnknownItem", "getnewsdetails.php", DetailFields("999999"), "INVALIDNEWS"},
        {"ItemOfAnotherProduct", "getnewsdetails.php", DetailFields(quietItem), "INVALIDNEWS"},
        {"ItemIdWithSql", "getnewsdetails.php", DetailFields("1 OR 1=1"), "INVALIDNEWS"},
        {"EmptyItemId", "getnewsdetails.php", DetailFields(""), "INVALIDNEWS"},
        {"DetailsOfUnknownPublisher", "getnewsdetails.php", with(DetailFields("1"), "memusername", "nobody"),
            "INVALIDUSER"},
    };
    // Each refusal must be the bare word and nothing else.
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        EXPECT_EQ(Post(refusal.script, refusal.fields), refusal.reply);
    }
}

TEST_P(NewsServer, AnswersConnectionFailWithoutItsDatabase)
{
    AddItem("Kept", "<p>x</p>");
    // The database is started again before the checks, so the config step below and the other
    // tests have it.
    stack->StopDatabase();
    const std::string list = Post("getlastnews.php", ListFields("all"));
    const std::string details = Post("getnewsdetails.php", DetailFields("1"));
    stack->StartDatabase();
    EXPECT_EQ(list, "CONNECTIONFAIL");
    EXPECT_EQ(details, "CONNECTIONFAIL");

    // With config.php moved away, the service answers as if it had no database. The file is put
    // back before the checks, and the stored item is still there.
    fs::rename(stack->NewsFolder() + "/config.php", stack->NewsFolder() + "/config.away");
    const std::string noConfig = Post("getlastnews.php", ListFields("all"));
    fs::rename(stack->NewsFolder() + "/config.away", stack->NewsFolder() + "/config.php");
    EXPECT_EQ(noConfig, "CONNECTIONFAIL");
    EXPECT_EQ(List().size(), 1u);
}

TEST_P(NewsServer, SeedScriptRunsOnlyFromTheCommandLine)
{
    // Unknown commands exit with 2. Asked over HTTP, seed.php answers 404, and nothing was added
    // either way.
    EXPECT_EQ(Seed({"unknown", kNewsPublisher, kNewsProduct}), 2);
    EXPECT_EQ(Seed({"sample", kNewsPublisher, kNewsProduct}), 2);
    const serverkit::HttpReply web = serverkit::Visit(stack->Port(), "/news/seed.php");
    EXPECT_EQ(web.status, 404);
    EXPECT_TRUE(List().empty());
}

// BackendName names the instances after their backend.
INSTANTIATE_TEST_SUITE_P(Sqlite, NewsServer, testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, NewsServer, testing::Values(Backend::MariaDb), BackendName);
