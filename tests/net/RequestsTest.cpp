#include "net/Requests.h"

#include "support/RecordingServer.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using namespace std::chrono_literals;
using net::FormProfile;
using net::HttpClient;
using net::HttpLimits;
using Clock = std::chrono::steady_clock;

namespace {

// For requests meant to fail, so that they fail soon; the fixture's client, whose requests are
// mostly meant to succeed, has the start-up limits, which a loaded machine meets.
HttpLimits ShortLimits()
{
    HttpLimits limits;
    limits.connectBeforeTimeLimit = 2s;
    limits.waitBeforeTimeLimit = 300ms;
    return limits;
}

class RequestsTest : public ::testing::Test {
protected:
    RecordingServer server;
    int pumps = 0;
    std::function<void()> onPump;
    HttpClient client{[this] {
                          ++pumps;
                          if (onPump)
                              onPump();
                      },
        HttpLimits{}};
    TempDir dir;
};

struct FormCase {
    const char* name;
    FormProfile profile;
    net::Form fields;
    FieldList sent;
};

class PostFormFieldsTest : public RequestsTest, public ::testing::WithParamInterface<FormCase> { };

TEST_P(PostFormFieldsTest, SendsTheCallersFieldsInOrderAndTheClosingFieldLast)
{
    server.Answer("/s/script.php", ServerAnswer::Text("OK"));
    PostForm(client, GetParam().profile, server.Url("/s"), "script.php", GetParam().fields);

    ASSERT_EQ(server.RequestCount(), 1u);
    RecordedRequest req = server.LastRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.version, "HTTP/1.0");
    EXPECT_EQ(req.Fields(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, PostFormFieldsTest,
    ::testing::Values(FormCase{"UserCheck", FormProfile::UserServer, {{"action", "1"}}, {{"action", "1"}, {"end", ""}}},
        FormCase{"UserReferers", FormProfile::UserServer,
            {{"action", "4"}, {"querytype", "0"}, {"reftype", "1"}, {"pagecod", "p\"7\xe9"}},
            {{"action", "4"}, {"querytype", "0"}, {"reftype", "1"}, {"pagecod", "p\"7\xe9"}, {"end", ""}}},
        FormCase{"UserWithItsOwnEndField", FormProfile::UserServer, {{"end", "x"}}, {{"end", "x"}, {"end", ""}}},
        FormCase{"NewsOutOfAlphabeticalOrder", FormProfile::NewsServer, {{"pubid", "12"}, {"apptype", "BM"}},
            {{"pubid", "12"}, {"apptype", "BM"}, {"something", ""}}},
        FormCase{"NewsWithoutFields", FormProfile::NewsServer, {}, {{"something", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct UrlCase {
    const char* name;
    FormProfile profile;
    std::string base; // appended to the server's address
    std::string script;
    std::string path;
};

class PostFormUrlTest : public RequestsTest, public ::testing::WithParamInterface<UrlCase> { };

TEST_P(PostFormUrlTest, JoinsTheBaseAndTheScript)
{
    server.Answer(GetParam().path, ServerAnswer::Text("OK"));
    EXPECT_EQ(PostForm(client, GetParam().profile, server.Url(GetParam().base), GetParam().script, {}), "OK");
    EXPECT_EQ(server.LastRequest().path, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Cases, PostFormUrlTest,
    ::testing::Values(UrlCase{"UserSite", FormProfile::UserServer, "/count", "actions.php", "/count/actions.php"},
        UrlCase{"UserSiteKeepsItsSlash", FormProfile::UserServer, "/count/", "actions.php", "/count//actions.php"},
        UrlCase{"UserScriptWithSlash", FormProfile::UserServer, "/count", "/actions.php", "/count/actions.php"},
        UrlCase{"NewsBase", FormProfile::NewsServer, "/news", "getlastnews.php", "/news/getlastnews.php"},
        UrlCase{"NewsBaseWithSlash", FormProfile::NewsServer, "/news/", "getlastnews.php", "/news/getlastnews.php"},
        UrlCase{
            "NewsBothSlashes", FormProfile::NewsServer, "/news/", "/getnewsdetails.php", "/news/getnewsdetails.php"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    std::string body;
    std::string user; // what the user's server profile returns
    std::string news; // what the news server profile returns
};

class PostFormAnswerTest : public RequestsTest, public ::testing::WithParamInterface<AnswerCase> { };

TEST_P(PostFormAnswerTest, UserAnswersStayAsReceivedNewsAnswersAreTrimmed)
{
    server.Answer("/a.php", ServerAnswer::Text(GetParam().body));
    EXPECT_EQ(PostForm(client, FormProfile::UserServer, server.Url(), "a.php", {}), GetParam().user);
    EXPECT_EQ(PostForm(client, FormProfile::NewsServer, server.Url(), "a.php", {}), GetParam().news);
    // A server's own "BAD" or empty answer is an answer, not a failure.
    EXPECT_EQ(PostFormAnswer(client, FormProfile::UserServer, server.Url(), "a.php", {}).answer, GetParam().user);
    EXPECT_EQ(PostFormAnswer(client, FormProfile::NewsServer, server.Url(), "a.php", {}).answer, GetParam().news);
}

INSTANTIATE_TEST_SUITE_P(Cases, PostFormAnswerTest,
    ::testing::Values(AnswerCase{"Ok", "OK", "OK", "OK"}, AnswerCase{"OkLineBreak", "OK\r\n", "OK\r\n", "OK"},
        AnswerCase{"Surrounded", " \t\r\n1^title^OK\x01\x1f ", " \t\r\n1^title^OK\x01\x1f ", "1^title^OK"},
        AnswerCase{"InnerBlanksStay", "\nA  B\n", "\nA  B\n", "A  B"},
        AnswerCase{"DeleteIsNoBlank", "\r\n \x7f\x20", "\r\n \x7f\x20", "\x7f"},
        AnswerCase{"HighBytesAreNotBlanks", "\xa0OK\xff", "\xa0OK\xff", "\xa0OK\xff"}, AnswerCase{"Empty", "", "", ""},
        AnswerCase{"TheServersOwnBad", "BAD", "BAD", "BAD"},
        AnswerCase{"ErrorPageWithStatus200", "<html>oops</html>", "<html>oops</html>", "<html>oops</html>"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    ServerAnswer answer;
};

class RequestFailureTest : public RequestsTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(RequestFailureTest, EveryShapeTurnsAFailureIntoItsFixedResult)
{
    server.Answer("/x.php", GetParam().answer);

    EXPECT_EQ(PostForm(client, FormProfile::UserServer, server.Url(), "x.php", {{"action", "1"}}), "BAD");
    EXPECT_EQ(PostFormAnswer(client, FormProfile::UserServer, server.Url(), "x.php", {}).answer, std::nullopt);
    client.SetTimeLimit(300ms); // keep the never-answering case short after the 60000 ms above
    EXPECT_EQ(PostForm(client, FormProfile::NewsServer, server.Url(), "x.php", {{"id", "1"}}), "");

    std::string text = "left over";
    EXPECT_FALSE(HttpGetText(client, server.Url("/x.php"), text));
    EXPECT_EQ(text, "");

    const std::string file = dir.File("mainappupdate.inf");
    WriteWholeFile(file, "an older copy");
    EXPECT_FALSE(DownloadFile(client, server.Url("/x.php"), file));
    EXPECT_FALSE(std::filesystem::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestFailureTest,
    ::testing::Values(FailureCase{"NotFound", ServerAnswer::Text("<h1>Not Found</h1>", 404)},
        FailureCase{"ServerError", ServerAnswer::Text("OK", 500)}, FailureCase{"Reset", ServerAnswer::Reset()},
        FailureCase{"ClosedWithoutAnswer", ServerAnswer::CloseWithoutAnswer()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestsTest, NeverAnsweringNewsServerGivesTheEmptyTextWithinTheStartUpLimit)
{
    server.Answer("/news/getlastnews.php", ServerAnswer::NeverAnswer());
    HttpClient shortClient([] {}, ShortLimits());
    const auto start = Clock::now();
    EXPECT_EQ(PostForm(shortClient, FormProfile::NewsServer, server.Url("/news"), "getlastnews.php", {}), "");
    EXPECT_LT(Clock::now() - start, 10s); // not the minute of the start-up limits
}

TEST_F(RequestsTest, OnlyTheUserServerSetsTheTimeLimit)
{
    server.Answer("/news/getlastnews.php", ServerAnswer::Text("OK"));
    PostForm(client, FormProfile::NewsServer, server.Url("/news"), "getlastnews.php", {});
    EXPECT_EQ(client.TimeLimit(), std::nullopt);

    // Set first, so it holds even when the request itself fails.
    PostForm(client, FormProfile::UserServer, "http://127.0.0.1:1", "actions.php", {{"action", "1"}});
    EXPECT_EQ(client.TimeLimit(), 60000ms);
}

TEST_F(RequestsTest, HttpGetTextReturnsTheBodyAsReceived)
{
    server.Answer("/site/showmainpath.php", ServerAnswer::Text("/home/u/public_html/counter/main.php\r\n"));
    std::string text = "stale";
    EXPECT_TRUE(HttpGetText(client, server.Url("/site/showmainpath.php"), text));
    EXPECT_EQ(text, "/home/u/public_html/counter/main.php\r\n");
    EXPECT_EQ(server.LastRequest().method, "GET");
    EXPECT_EQ(server.LastRequest().version, "HTTP/1.1");
    EXPECT_GE(pumps, 1);
}

// An owner who guards the counter's folder with a password writes it into the Site URL.
TEST_F(RequestsTest, TheUserServerGetsTheNameAndPasswordOfTheSiteUrl)
{
    const TestCertificateAuthority authority("Tallywick test authority");
    RecordingServer secure(authority.IssueServerIdentity());
    // As a web server with Basic authentication on the folder answers.
    const auto guarded = [](const char* body) {
        return [body](const RecordedRequest& request) {
            return request.Header("Authorization") == "Basic b3duZXI6cEBzczp3MHJk" // owner:p@ss:w0rd
                ? ServerAnswer::Text(body)
                : ServerAnswer::Text("Authorization Required", 401)
                      .WithHeader("WWW-Authenticate", "Basic realm=\"Counter\"");
        };
    };
    secure.Answer("/counter/actions.php", guarded("OK"));
    secure.Answer("/counter/showmainpath.php", guarded("/home/u/counter/count.php"));
    const std::string trusted = dir.File("trusted.pem");
    WriteWholeFile(trusted, authority.CertificatePem());
    HttpLimits limits;
    limits.trustedCertificatesFile = trusted;
    HttpClient secureClient([] {}, limits);
    const std::string siteUrl = "https://owner:p%40ss%3Aw0rd@127.0.0.1:" + std::to_string(secure.Port()) + "/counter";

    EXPECT_EQ(PostForm(secureClient, FormProfile::UserServer, siteUrl, "actions.php", {{"action", "1"}}), "OK");
    std::string path;
    EXPECT_TRUE(HttpGetText(secureClient, siteUrl + "/showmainpath.php", path));
    EXPECT_EQ(path, "/home/u/counter/count.php");
    EXPECT_EQ(PostForm(secureClient, FormProfile::UserServer,
                  "https://owner:wrong@127.0.0.1:" + std::to_string(secure.Port()) + "/counter", "actions.php",
                  {{"action", "1"}}),
        "BAD");
}

TEST_F(RequestsTest, DownloadFileWritesTheWholeBodyOverAnOlderFile)
{
    std::string bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.push_back(static_cast<char>(i * 7 % 256));
    server.Answer("/upd/mainappupdate.inf", ServerAnswer::Text(bytes).InPieces(50000, 0ms));
    const std::string file = dir.File("mainappupdate.inf");
    WriteWholeFile(file, std::string(400000, 'o')); // longer than the new one: must not survive at the end

    EXPECT_TRUE(DownloadFile(client, server.Url("/upd/mainappupdate.inf"), file));
    EXPECT_EQ(ReadWholeFile(file), bytes);
}

TEST_F(RequestsTest, DownloadFileThatCannotCreateItsFileThrowsBeforeAnyRequest)
{
    server.Answer("/f", ServerAnswer::Text("data"));
    EXPECT_THROW(DownloadFile(client, server.Url("/f"), dir.File("no-such-folder/file.inf")), std::runtime_error);
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(RequestsTest, DownloadFileLeavesNoFileWhenTheAnswerIsTooLargeOrAborted)
{
    HttpLimits limits = ShortLimits();
    limits.maxBodyBytes = 1000;
    HttpClient small([] {}, limits);
    server.Answer("/endless", ServerAnswer::EndlessBody());
    const std::string file = dir.File("big.inf");
    EXPECT_FALSE(DownloadFile(small, server.Url("/endless"), file));
    EXPECT_FALSE(std::filesystem::exists(file));

    server.Answer("/silent", ServerAnswer::NeverAnswer());
    client.SetTimeLimit(60000ms);
    onPump = [&] {
        if (server.RequestCount() > 0)
            client.Disconnect(); // the main window closed
    };
    EXPECT_FALSE(DownloadFile(client, server.Url("/silent"), file));
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
