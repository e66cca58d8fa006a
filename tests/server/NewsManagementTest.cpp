// The news service's management page on PHP's built-in server with a real database, driven
// over HTTP as a browser would, and what it changes read back as the program reads it.

#include "server/NewsSite.h"

#include "support/TempDir.h"
#include "text/TextRoutines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace {

// SetUp writes this password's hash into config.php, and every sign-in in these tests that is
// meant to succeed uses it.
const std::string kPassword = "correct horse battery";
// A title outside ASCII, used to check that the management page stores it and the program reads
// back the same bytes.
const std::string kTitle = "na\xC3\xAFve \xE2\x80\x94 \xE2\x82\xAC"
                           "19, \xE6\x97\xA5\xE6\x9C\xAC";

using Fields = std::vector<std::pair<std::string, std::string>>;

// Runs once per backend, as set by the instantiations at the end of the file. The base SetUp can
// leave stack unset, and then nothing more is set up here.
class NewsManagement : public NewsServiceTest {
protected:
    void SetUp() override
    {
        NewsServiceTest::SetUp();
        if (!stack)
            return;
        // config.php as the program writes it, with the line seed.php prints put in.
        stack->WriteConfig(stack->NewsFolder(), stack->NewsSettings());
        AddPasswordHashToConfig(stack->NewsFolder(), kPassword);
    }

    // Signs in from the given source address and expects the 303 redirect. The browser is returned
    // even when the sign-in failed, so later checks fail instead of the test stopping.
    ManagementBrowser SignedIn(const std::string& source = {})
    {
        ManagementBrowser browser(stack->Port(), source);
        const serverkit::HttpReply reply = browser.SignIn(kPassword);
        EXPECT_EQ(reply.status, 303) << reply.body;
        return browser;
    }

    // A complete, valid item form for add, edit or preview. The defaults are tier "all", the given
    // date and target UA.
    static Fields Item(const std::string& action, const std::string& title, const std::string& content,
        const std::string& tier = "all", const std::string& published = "2024-06-01")
    {
        return {{"do", action}, {"product", ProductFieldValue(kNewsPublisher, kNewsProduct)}, {"tier", tier},
            {"title", title}, {"published", published}, {"target", "UA"}, {"content", content}};
    }

    // Replaces the value of every field with that name. A name not in the form is not added, and
    // the form comes back unchanged.
    static Fields With(Fields fields, const std::string& name, const std::string& value)
    {
        for (auto& field : fields)
            if (field.first == name)
                field.second = value;
        return fields;
    }
};

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The UTC date daysBack days ago, written YYYY-MM-DD. Example: daysBack = 1 subtracts 86,400
// seconds before formatting.
std::string Today(int daysBack = 0)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - daysBack * 86400;
    std::tm day{};
    gmtime_r(&now, &day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

} // namespace

TEST_P(NewsManagement, OnlyTheRightPasswordSignsInAndTheSessionStartsAfresh)
{
    ManagementBrowser browser(stack->Port());
    // The first visit must show the sign-in form and set the session cookie. The flags are checked
    // in the raw Set-Cookie header.
    const serverkit::HttpReply first = browser.Get();
    EXPECT_EQ(first.status, 200);
    EXPECT_TRUE(Holds(first.body, "name=\"password\""));
    const std::string cookie = HeaderOf(first, "Set-Cookie");
    for (const char* flag : {"HttpOnly", "SameSite=Strict", "path=/news/"})
        EXPECT_TRUE(Holds(cookie, flag)) << cookie;
    const std::string firstSession = browser.Cookie();

    // A password that is only the start of the right one is refused with 401 and shows none of the
    // management page.
    const serverkit::HttpReply wrong = browser.Post({{"do", "signin"}, {"password", "correct horse"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_TRUE(Holds(wrong.body, "Wrong password."));
    EXPECT_FALSE(Holds(wrong.body, "New item"));
    EXPECT_EQ(browser.Post(Item("add", "Sneaked in", "<p>x</p>")).status, 403);

    const serverkit::HttpReply right = browser.Post({{"do", "signin"}, {"password", kPassword}});
    EXPECT_EQ(right.status, 303);
    EXPECT_EQ(HeaderOf(right, "Location"), "manage.php");
    // Signing in must issue a new session id, so the one handed out before sign-in never becomes a
    // signed-in session.
    EXPECT_NE(browser.Cookie(), firstSession);
    const serverkit::HttpReply overview = browser.Get();
    EXPECT_EQ(overview.status, 200);
    EXPECT_TRUE(Holds(overview.body, "Sign out"));
    EXPECT_TRUE(Holds(overview.body, "TALLYWICK of pub-7"));

    // The session id from before signing in grants nothing.
    ManagementBrowser fixated(stack->Port());
    fixated.Get();
    // A bare HTTP/1.0 request carrying only the pre-sign-in session cookie must not reach the
    // signed-in page.
    EXPECT_FALSE(Holds(
        serverkit::SendRequest(stack->Port(), "GET /news/manage.php HTTP/1.0\r\nCookie: " + firstSession + "\r\n\r\n")
            .body,
        "Sign out"));

    EXPECT_EQ(browser.Post({{"do", "signout"}}).status, 303);
    EXPECT_TRUE(Holds(browser.Get().body, "name=\"password\""));
    EXPECT_TRUE(List().empty());
}

TEST_P(NewsManagement, WrongPasswordsLockOutTheirAddressAndThenEveryone)
{
    ManagementBrowser guesser(stack->Port(), "127.0.0.2");
    // One address may make four wrong guesses. The fifth is answered with 429 and a fifteen-minute
    // wait.
    for (int attempt = 1; attempt <= 4; ++attempt)
        EXPECT_EQ(guesser.SignIn("guess " + std::to_string(attempt)).status, 401) << attempt;
    const serverkit::HttpReply fifth = guesser.SignIn("guess 5");
    EXPECT_EQ(fifth.status, 429);
    EXPECT_TRUE(Holds(fifth.body, "locked for 15 more minutes")) << fifth.body;
    // Locked, even the right password is not looked at.
    EXPECT_EQ(guesser.SignIn(kPassword).status, 429);
    // Another address still signs in.
    SignedIn("127.0.0.3");

    // Twenty wrong in all, none of these addresses at its own limit: nobody signs in.
    for (const char* source : {"127.0.0.4", "127.0.0.5", "127.0.0.6"}) {
        ManagementBrowser other(stack->Port(), source);
        for (int attempt = 0; attempt < 4; ++attempt)
            other.SignIn("guess");
    }
    ManagementBrowser lastWrong(stack->Port(), "127.0.0.7");
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(lastWrong.SignIn("guess").status, 401);
    const serverkit::HttpReply twentieth = lastWrong.SignIn("guess");
    EXPECT_EQ(twentieth.status, 429);
    ManagementBrowser owner(stack->Port(), "127.0.0.8");
    EXPECT_EQ(owner.SignIn(kPassword).status, 429);

    // What the lock-out keeps names no address.
    EXPECT_FALSE(Holds(stack->NewsSql("SELECT * FROM tallywick_news_logins"), "127.0.0"));
    // Fifteen minutes later the owner is in again.
    stack->NewsSql("UPDATE tallywick_news_logins SET at = at - 900");
    EXPECT_EQ(owner.SignIn(kPassword).status, 303);
}

TEST_P(NewsManagement, EveryFormNeedsTheTokenOfItsSession)
{
    ManagementBrowser browser = SignedIn();
    ManagementBrowser other = SignedIn();
    const Fields add = Item("add", "Forged", "<p>x</p>");
    Fields wrong = add;
    // A token of 64 characters that no session was given.
    wrong.emplace_back("token", std::string(64, 'a'));
    Fields foreign = add;
    // A real token, but one that belongs to another signed-in session.
    foreign.emplace_back("token", other.Token());
    for (const auto& [name, fields] :
        {std::pair{"NoToken", add}, std::pair{"WrongToken", wrong}, std::pair{"AnotherSessionsToken", foreign}}) {
        SCOPED_TRACE(name);
        const serverkit::HttpReply reply = browser.Post(fields, false);
        EXPECT_EQ(reply.status, 403);
        EXPECT_TRUE(Holds(reply.body, "nothing was changed"));
    }
    // Signing in takes the token too, so no other site can sign a browser in.
    EXPECT_EQ(ManagementBrowser(stack->Port()).Post({{"do", "signin"}, {"password", kPassword}}, false).status, 403);
    EXPECT_TRUE(List().empty());
}

TEST_P(NewsManagement, AddEditAndDeleteReachTheProgram)
{
    ManagementBrowser browser = SignedIn();
    const std::string content = "<h1>Sale</h1><p>Only \xE2\x82\xAC"
                                "19 today.</p>";
    // A successful add redirects, and the following page shows the "Added item" notice.
    const serverkit::HttpReply added = browser.Post(Item("add", kTitle, content));
    ASSERT_EQ(added.status, 303) << added.body;
    EXPECT_TRUE(Holds(browser.Get().body, "Added item"));

    std::vector<NewsRecord> list = List();
    ASSERT_EQ(list.size(), 1u);
    const std::string id = list[0].id;
    EXPECT_EQ(list[0].title, kTitle);
    EXPECT_EQ(list[0].published, "2024-06-01");
    // The newest-item request of the program must carry the exact title too.
    EXPECT_EQ(ReadLatestNewsReply(Post("getlastnews.php", ListFields("lastcode"))).title, kTitle);
    EXPECT_EQ(Content(id), content);

    Fields edit = Item("edit", "Sale \xE2\x80\x94 Gold only", "<p>Changed</p>", "BG", "2024-06-02");
    edit.emplace_back("id", id);
    ASSERT_EQ(browser.Post(edit).status, 303);
    // After the edit moves the item to tier BG, the item no longer lists for BM. It lists for BG
    // under the same id, with the new title, date and content.
    EXPECT_TRUE(List("BM").empty());
    list = List("BG");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, id);
    EXPECT_EQ(list[0].title, "Sale \xE2\x80\x94 Gold only");
    EXPECT_EQ(list[0].published, "2024-06-02");
    EXPECT_EQ(Content(id, "BG"), "<p>Changed</p>");

    // The delete view is a confirmation page that shows the item's title before anything is
    // removed.
    EXPECT_TRUE(Holds(browser.Get("?view=delete&id=" + id).body, "Sale \xE2\x80\x94 Gold only"));
    ASSERT_EQ(browser.Post({{"do", "delete"}, {"id", id}}).status, 303);
    EXPECT_TRUE(List("BG").empty());
    // Once the item is deleted, the program's details request is refused with INVALIDNEWS.
    EXPECT_EQ(Content(id, "BG"), "(refused: INVALIDNEWS)");

    // Gone is gone: a second delete or an edit of it finds nothing.
    EXPECT_EQ(browser.Post({{"do", "delete"}, {"id", id}}).status, 404);
    EXPECT_EQ(browser.Post(edit).status, 404);
    EXPECT_EQ(browser.Get("?view=edit&id=" + id).status, 404);
    // An id written with SQL text matches no row and gets 404.
    EXPECT_EQ(browser.Get("?view=preview&id=1%20OR%201=1").status, 404);
}

TEST_P(NewsManagement, RefusesWhatNoProgramWouldShowAndKeepsWhatWasTyped)
{
    // Registers a product that has only the Gold tier, so the TierTheProductLacks case has
    // something to be refused against.
    ASSERT_EQ(Seed({"product", kNewsPublisher, "GOLDONLY", "Gold"}), 0) << seedOutput;
    ManagementBrowser browser = SignedIn();
    const Fields item = Item("add", "Kept title", "<p>kept content</p>");
    struct Case {
        const char* name;
        Fields fields;
        const char* said;
    };
    // Each case alters one or two fields of a valid item, and said is a part of the message
    // expected back. In the last case both messages appear, joined by "; " in field order, with
    // the typed date HTML-escaped.
    const Case cases[] = {
        {"UnknownProduct", With(item, "product", ProductFieldValue(kNewsPublisher, "TALLYWIK")), "is registered"},
        {"ProductNotWritten", With(item, "product", "zz"), "the publisher id is empty"},
        {"TierTheProductLacks",
            With(With(item, "product", ProductFieldValue(kNewsPublisher, "GOLDONLY")), "tier", "BM"),
            "not registered for the tier Master"},
        {"UnknownTier", With(item, "tier", "Silver"), "is no tier"},
        {"EmptyTitle", With(item, "title", " \t "), "the title is empty"},
        {"TitleOverTwoLines", With(item, "title", "one\r\ntwo"), "line break"},
        {"TitleNotUtf8", With(item, "title", "caf\xE9"), "not UTF-8"},
        {"TitleTooLong", With(item, "title", std::string(84, '\xE2') /* not UTF-8 either */), "not UTF-8"},
        {"TitleOverTheColumn", With(item, "title", std::string(251, 'x')), "at most 250 bytes"},
        {"DateInWords", With(item, "published", "next friday"), "is no date"},
        {"NoSuchDay", With(item, "published", "2023-02-29"), "is no date"},
        {"EmptyDate", With(item, "published", ""), "is no date"},
        {"Target", With(item, "target", "U A"), "is no target"},
        {"EveryMistakeAtOnce", With(With(item, "title", ""), "published", "next friday"),
            "the title is empty: the news list would show an empty line; &quot;next friday&quot; is no date"},
    };
    // Every refusal answers 422, says what was wrong, and fills the form again with the typed
    // content, escaped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const serverkit::HttpReply reply = browser.Post(c.fields);
        EXPECT_EQ(reply.status, 422);
        EXPECT_TRUE(Holds(reply.body, "Not saved: ")) << reply.body;
        EXPECT_TRUE(Holds(reply.body, c.said)) << reply.body;
        EXPECT_TRUE(Holds(reply.body, "&lt;p&gt;kept content&lt;/p&gt;"));
    }
    EXPECT_TRUE(List().empty());
    // A publisher with a space or a trailing space is refused, and so is a registration with no
    // tiers. A valid registration redirects and then shows up in the overview.
    EXPECT_EQ(
        browser.Post({{"do", "register"}, {"publisher", "pub 9 "}, {"prodcode", "X"}, {"tiers[]", "BG"}}).status, 422);
    EXPECT_EQ(browser.Post({{"do", "register"}, {"publisher", "pub-9"}, {"prodcode", "X"}}).status, 422);
    ASSERT_EQ(
        browser.Post({{"do", "register"}, {"publisher", "pub-9"}, {"prodcode", "X"}, {"tiers[]", "BG"}}).status, 303);
    EXPECT_TRUE(Holds(browser.Get().body, "X of pub-9"));
}

TEST_P(NewsManagement, APreviewShowsTheItemAsTheProgramWillAndRunsNothing)
{
    ManagementBrowser browser = SignedIn();
    const std::string title = "<b>\"Hi\"</b> & na\xC3\xAFve";
    const std::string content = "<script>alert(1)</script><p onclick=\"steal()\">Hello</p>";
    // Previewing the unsaved form answers 200 and stores nothing.
    const serverkit::HttpReply unsaved = browser.Post(Item("preview", title, content));
    EXPECT_EQ(unsaved.status, 200);
    EXPECT_TRUE(List().empty());

    ASSERT_EQ(browser.Post(Item("add", title, content)).status, 303);
    const serverkit::HttpReply preview = browser.Get("?view=preview&id=" + List().at(0).id);
    // The unsaved preview and the preview of the saved item must look alike. The title is escaped,
    // and the content appears only as escaped text in the srcdoc of a sandboxed iframe.
    for (const serverkit::HttpReply& page : {unsaved, preview}) {
        EXPECT_EQ(page.status, 200);
        EXPECT_FALSE(Holds(page.body, "<script"));
        EXPECT_FALSE(Holds(page.body, "<b>\"Hi\""));
        EXPECT_TRUE(Holds(page.body, "&lt;b&gt;&quot;Hi&quot;&lt;/b&gt; &amp; na\xC3\xAFve"));
        EXPECT_TRUE(Holds(page.body,
            "<iframe sandbox title=\"Content\" srcdoc=\"&lt;script&gt;alert(1)&lt;/script&gt;&lt;p "
            "onclick=&quot;steal()&quot;&gt;Hello&lt;/p&gt;\"></iframe>"))
            << page.body;
        EXPECT_TRUE(Holds(page.body, "You&apos;ve Got A Message!<br>&lt;b&gt;"));
        // The preview page forbids every source, framing and caching.
        EXPECT_TRUE(Holds(HeaderOf(page, "Content-Security-Policy"), "default-src 'none'"));
        EXPECT_EQ(HeaderOf(page, "X-Frame-Options"), "DENY");
        EXPECT_EQ(HeaderOf(page, "Cache-Control"), "no-store");
    }
}

TEST_P(NewsManagement, IsOffWithoutAPasswordHashAndTellsNothingOfTheServer)
{
    ManagementBrowser browser = SignedIn();
    // The database is started again right after the one request, before any check, so the
    // following steps have it whatever the reply was.
    stack->StopDatabase();
    const serverkit::HttpReply noDatabase = browser.Get();
    stack->StartDatabase();
    EXPECT_EQ(noDatabase.status, 503);
    EXPECT_TRUE(Holds(noDatabase.body, "cannot be reached"));
    // The error page must not show the server's folder, SQL or driver error text, or a PHP error
    // location.
    for (const std::string& secret : {stack->Folder(), std::string("SQLSTATE"), std::string("PDO"),
             std::string("sqlite"), std::string(".php on line")})
        EXPECT_FALSE(Holds(noDatabase.body, secret)) << secret;

    // Rewrites config.php without the password hash. From then on the page is off even for a
    // session that is already signed in, for reads and for posts.
    stack->WriteConfig(stack->NewsFolder(), stack->NewsSettings());
    const serverkit::HttpReply off = browser.Get();
    EXPECT_EQ(off.status, 503);
    EXPECT_TRUE(Holds(off.body, "holds no password hash"));
    EXPECT_EQ(browser.Post(Item("add", "x", "x")).status, 503);
    EXPECT_TRUE(List().empty());
}

TEST_P(NewsManagement, CountsRequestsAndCopiesPerDayWithoutKeepingWhoAsked)
{
    const std::string id = AddItem("Hello", "<p>x</p>");
    // Sends one program news request from a source address with a fixed User-Agent, adds
    // appversion only when it is given, and expects a successful reply.
    const auto ask = [&](const std::string& source, const std::string& version, const std::string& script) {
        Fields fields = {{"memusername", kNewsPublisher}, {"prodcode", kNewsProduct}, {"prodtype", "BM"},
            {"conttype", "all"}, {"newsid", id}, {"newstarget", "UA"}};
        if (!version.empty())
            fields.emplace_back("appversion", version);
        fields.emplace_back("something", "");
        const serverkit::HttpReply reply = PostFrom(stack->Port(), source, "Mozilla/3.0 (compatible)", script, fields);
        EXPECT_TRUE(IsNewsSuccess(reply.body)) << reply.body;
        return reply.body;
    };
    // The version field changes nothing of the answer, and an older program's request counts too.
    EXPECT_EQ(ask("127.0.0.2", "2.01", "getlastnews.php"), ask("127.0.0.4", "", "getlastnews.php"));
    ask("127.0.0.2", "2.01", "getnewsdetails.php");
    ask("127.0.0.2", "2.01", "getlastnews.php");
    ask("127.0.0.3", "2.02", "getlastnews.php");
    ask("127.0.0.4", "", "getnewsdetails.php");
    ask("127.0.0.5", "<script>", "getlastnews.php");
    PostFrom(stack->Port(), "127.0.0.6", "x", "getlastnews.php",
        {{"memusername", kNewsPublisher}, {"prodcode", "UNKNOWN"}, {"prodtype", "BM"}, {"conttype", "all"},
            {"newstarget", "UA"}});

    ManagementBrowser browser = SignedIn();
    EXPECT_TRUE(Holds(browser.Get().body,
        "<tr><td>" + Today()
            + "</td><td class=\"number\">7</td><td class=\"number\">4</td><td>2.02: 1, 2.01: 1, "
              "not said: 2</td></tr>"));
    // The copies table must hold no source address and no User-Agent text.
    const std::string kept = stack->NewsSql("SELECT * FROM tallywick_news_reach_copies");
    EXPECT_FALSE(Holds(kept, "127.0.0")) << kept;
    EXPECT_FALSE(Holds(kept, "Mozilla")) << kept;

    // The next day adds those copies up, forgets them and draws a new salt.
    const std::string yesterday = Today(1);
    // Dates both the copies and the salt to yesterday. The next request must then fold those
    // copies into a day total, drop them, and draw a new salt.
    stack->NewsSql("UPDATE tallywick_news_reach_copies SET day = '" + yesterday + "'");
    const std::string salt = stack->NewsSql("SELECT hex(salt) AS salt FROM tallywick_news_reach_salt");
    stack->NewsSql("UPDATE tallywick_news_reach_salt SET day = '" + yesterday + "'");
    ask("127.0.0.2", "2.02", "getlastnews.php");
    EXPECT_NE(stack->NewsSql("SELECT hex(salt) AS salt FROM tallywick_news_reach_salt"), salt);
    // Only the new request's copy is left, dated today with version 2.02. NewsSql answers with
    // tab-separated lines under a header line.
    EXPECT_EQ(stack->NewsSql("SELECT day, version, requests FROM tallywick_news_reach_copies"),
        "day\tversion\trequests\n" + Today() + "\t2.02\t1\n");
    const std::string page = browser.Get().body;
    // Yesterday's row keeps the totals of 7 requests and 4 copies even though its copies are gone.
    EXPECT_TRUE(Holds(page,
        "<tr><td>" + yesterday
            + "</td><td class=\"number\">7</td><td class=\"number\">4</td><td>2.02: 1, 2.01: 1, "
              "not said: 2</td></tr>"))
        << page;
    EXPECT_TRUE(Holds(page,
        "<tr><td>" + Today() + "</td><td class=\"number\">1</td><td class=\"number\">1</td><td>2.02: 1</td></tr>"));
}

// BackendName names the instances after their backend.
INSTANTIATE_TEST_SUITE_P(Sqlite, NewsManagement, testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, NewsManagement, testing::Values(Backend::MariaDb), BackendName);
