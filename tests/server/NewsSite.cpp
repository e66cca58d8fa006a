/*
 * Helpers for tests that drive the PHP news service on a server stack. NewsServiceTest resets the
 * news database and registers a product through seed.php before each test. Tests add items through
 * seed.php, then post the program's own list and detail requests and parse the replies with the
 * program's reply readers. The free functions build raw urlencoded POST requests by hand, so a
 * test can choose the source address, the User-Agent and extra headers. ManagementBrowser sends
 * every request through one path that keeps the latest session cookie and form token, so a page
 * has to be fetched before a form post can carry its token.
 */
#include "server/NewsSite.h"

#include "net/Requests.h"
#include "servers/ServerProcesses.h"
#include "support/TempDir.h"
#include "text/TextRoutines.h"

#include <algorithm>
#include <regex>
#include <stdexcept>

void NewsServiceTest::SetUp()
{
    // The base SetUp can leave `stack` empty; returning here keeps the lines below from
    // dereferencing it.
    ServerStackTest::SetUp();
    if (!stack)
        return;
    stack->ResetNewsDatabase();
    // The streamed seedOutput shows what seed.php printed when it exits with a nonzero status.
    ASSERT_EQ(Seed({"product", kNewsPublisher, kNewsProduct}), 0) << seedOutput;
}

int NewsServiceTest::Seed(const std::vector<std::string>& arguments)
{
    // Runs seed.php from the stack's news folder. What the script prints goes into seedOutput,
    // which the SetUp assertion and AddItem read.
    return stack->RunPhp(stack->NewsFolder() + "/seed.php", arguments, seedOutput);
}

std::string NewsServiceTest::AddItem(
    const std::string& title, const std::string& content, const std::string& tier, const std::string& target)
{
    // The content goes to seed.php as a file path. Every call rewrites this same file, so items
    // are seeded one after another.
    const std::string file = stack->Folder() + "/news-item.html";
    WriteWholeFile(file, content);
    // The argument order is publisher, product, title, content file, tier, target and a fixed
    // publication date. It uses EXPECT rather than ASSERT because the function returns a value.
    EXPECT_EQ(Seed({"news", kNewsPublisher, kNewsProduct, title, file, tier, target, "2024-05-01"}), 0) << seedOutput;
    // seed.php prints the new item's id. Trimming control characters removes the line end around
    // it.
    return std::string(TrimControls(seedOutput));
}

std::string NewsServiceTest::Post(const char* script, const net::Form& fields)
{
    return net::PostForm(TestHttpClient(), net::FormProfile::NewsServer, stack->NewsUrl(), script, fields);
}

net::Form NewsServiceTest::ListFields(const std::string& kind, const std::string& tier, const std::string& target)
{
    // These are the field names the program sends. The tier goes in prodtype and the content kind
    // in conttype.
    return {{"memusername", kNewsPublisher}, {"prodcode", kNewsProduct}, {"prodtype", tier}, {"conttype", kind},
        {"newstarget", target}};
}

net::Form NewsServiceTest::DetailFields(const std::string& id, const std::string& tier)
{
    return {{"memusername", kNewsPublisher}, {"prodcode", kNewsProduct}, {"prodtype", tier}, {"newsid", id},
        {"newstarget", "UA"}};
}

std::vector<NewsRecord> NewsServiceTest::List(const std::string& tier)
{
    // Kind "all" asks for every item. A failed reply is only an EXPECT failure, so the reply is
    // still parsed after it.
    const std::string reply = Post("getlastnews.php", ListFields("all", tier));
    EXPECT_TRUE(IsNewsSuccess(reply)) << reply;
    std::vector<std::string> list;
    ReadNewsListReply(reply, list);
    std::vector<NewsRecord> records;
    for (const std::string& record : list)
        records.push_back(ReadNewsRecord(record));
    return records;
}

std::string NewsServiceTest::Content(const std::string& id, const std::string& tier)
{
    const std::string reply = Post("getnewsdetails.php", DetailFields(id, tier));
    // A refusal becomes a plain string holding the whole reply, so a test can compare it like any
    // other content.
    return IsNewsSuccess(reply) ? ReadNewsDetailsReply(reply) : "(refused: " + reply + ")";
}

namespace {

std::string UrlEncoded(const std::string& text)
{
    // Only RFC 3986 unreserved characters pass through unchanged. Every other byte becomes %XX in
    // uppercase hex: a space becomes "%20", and the UTF-8 bytes C3 AF become "%C3%AF".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // Iterating as unsigned char keeps `c >> 4` within 0..15 for bytes above 0x7F, which index
    // kHex.
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string body;
    for (const auto& [name, value] : fields)
        body += (body.empty() ? "" : "&") + UrlEncoded(name) + "=" + UrlEncoded(value);
    return body;
}

std::string PostHead(const std::string& path, int port, const std::string& body, const std::string& moreHeaders)
{
    // Content-Length is the body's byte count. moreHeaders must end each header with CRLF, because
    // the blank line that ends the head follows it directly.
    return "POST " + path + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n" + moreHeaders + "\r\n";
}

} // namespace

serverkit::HttpReply PostFrom(int port, const std::string& sourceAddress, const std::string& agent,
    const std::string& script, const std::vector<std::pair<std::string, std::string>>& fields)
{
    const std::string body = FormBody(fields);
    // The request is sent from sourceAddress, so the service sees it arrive from that loopback
    // address.
    return serverkit::SendRequest(
        port, PostHead("/news/" + script, port, body, "User-Agent: " + agent + "\r\n") + body, sourceAddress);
}

std::string ProductFieldValue(const std::string& publisher, const std::string& prodcode)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string value;
    // The value is lowercase hex of the publisher, one NUL byte and then the product code. "ab"
    // and "C" give "61620043". std::string(1, '\0') is needed because a "\0" literal would add
    // nothing to the concatenation.
    for (const unsigned char c : publisher + std::string(1, '\0') + prodcode) {
        value += kHex[c >> 4];
        value += kHex[c & 15];
    }
    return value;
}

void AddPasswordHashToConfig(const std::string& newsFolder, const std::string& password)
{
    const TempDir scratch;
    const std::string input = scratch.File("password.txt");
    const std::string output = scratch.File("passwordhash.txt");
    // The password is written with a line end to a scratch file for the seed.php run.
    WriteWholeFile(input, password + "\n");
    // A nonzero exit throws with everything the script printed.
    if (serverkit::RunProgram(
            {*serverkit::FindProgram("php"), newsFolder + "/seed.php", "passwordhash"}, {output, input, {}})
        != 0)
        throw std::runtime_error("seed.php passwordhash failed: " + ReadWholeFile(output));
    std::string line;
    // Only a line that assigns a bcrypt "$2y$" hash is kept, and of several such lines the last
    // one wins.
    for (const std::string& printed : SplitLines(ReadWholeFile(output)))
        if (printed.starts_with("$newspasswordhash = '$2y$"))
            line = printed;
    if (line.empty())
        throw std::runtime_error("seed.php passwordhash printed no line: " + ReadWholeFile(output));
    const std::string config = newsFolder + "/config.php";
    std::string text = ReadWholeFile(config);
    // The line goes just before the last "?>", with a CRLF ending. If the config has no "?>",
    // rfind gives npos and insert throws std::out_of_range.
    text.insert(text.rfind("?>"), line + "\r\n");
    WriteWholeFile(config, text);
}

std::string HeaderOf(const serverkit::HttpReply& reply, const std::string& name)
{
    // Each line is split at its first colon. The first header whose name matches wins, so repeated
    // headers after it are never seen.
    for (const std::string& line : SplitLines(reply.head)) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && EqualsIgnoringCase(line.substr(0, colon), name))
            return std::string(TrimControls(std::string_view(line).substr(colon + 1)));
    }
    return {};
}

ManagementBrowser::ManagementBrowser(int port, std::string sourceAddress)
    : port_(port),
      source_(std::move(sourceAddress))
{ }

serverkit::HttpReply ManagementBrowser::Send(const std::string& head)
{
    // Get and Post both come here, so every reply updates the cookie and the token.
    serverkit::HttpReply reply = serverkit::SendRequest(port_, head, source_);
    const std::string setCookie = HeaderOf(reply, "Set-Cookie");
    // Only the name=value part before the first ';' is kept: "PHPSESSID=ab12; path=/" becomes
    // "PHPSESSID=ab12". A reply without Set-Cookie keeps the earlier cookie.
    if (!setCookie.empty())
        cookie_ = setCookie.substr(0, setCookie.find(';'));
    // The token is the hex value of a hidden form input. A page without one leaves the previous
    // token in place.
    static const std::regex token(R"re(name="token" value="([0-9a-f]+)")re");
    std::smatch match;
    if (std::regex_search(reply.body, match, token))
        token_ = match[1];
    return reply;
}

serverkit::HttpReply ManagementBrowser::Get(const std::string& query)
{
    // The query is appended as it stands, so a non-empty one must begin with "?".
    return Send("GET /news/manage.php" + query + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n"
        + (cookie_.empty() ? "" : "Cookie: " + cookie_ + "\r\n") + "\r\n");
}

serverkit::HttpReply ManagementBrowser::Post(std::vector<std::pair<std::string, std::string>> fields, bool withToken)
{
    // The token goes first unless the caller supplied one. With withToken false no token is added
    // at all, which lets a test post without one.
    if (withToken
        && std::none_of(fields.begin(), fields.end(), [](const auto& field) { return field.first == "token"; }))
        fields.emplace(fields.begin(), "token", token_);
    const std::string body = FormBody(fields);
    return Send(PostHead("/news/manage.php", port_, body, cookie_.empty() ? "" : "Cookie: " + cookie_ + "\r\n") + body);
}

serverkit::HttpReply ManagementBrowser::SignIn(const std::string& password)
{
    // This first Get obtains the session cookie and the token that the sign-in post needs.
    Get();
    serverkit::HttpReply reply = Post({{"do", "signin"}, {"password", password}});
    // The session starts afresh at sign-in, with a token of its own.
    if (reply.status == 303)
        Get();
    // The caller gets the sign-in reply, not the page fetched after it, so tests check it for
    // status 303.
    return reply;
}
