#pragma once

// The news service on the server stack, as a reseller and the program meet it: seed.php from
// the command line, the program's news requests read by the program's own reply reader, and
// the management page in a browser's place (a cookie, the form token, the visitor's address).

#include "server/ServerStack.h"

#include "net/HttpClient.h"
#include "news/NewsReply.h"

#include <map>
#include <string>
#include <vector>

inline constexpr const char* kNewsPublisher = "pub-7";
inline constexpr const char* kNewsProduct = "TALLYWICK";

class NewsServiceTest : public ServerStackTest {
protected:
    // An empty database with the product registered for every tier.
    void SetUp() override;

    int Seed(const std::vector<std::string>& arguments);
    // Adds an item through seed.php; its id.
    std::string AddItem(const std::string& title, const std::string& content, const std::string& tier = "all",
        const std::string& target = "UA");

    std::string Post(const char* script, const net::Form& fields);
    static net::Form ListFields(
        const std::string& kind, const std::string& tier = "BM", const std::string& target = "UA");
    static net::Form DetailFields(const std::string& id, const std::string& tier = "BM");
    // The list as the program keeps it, each record read as the program reads it.
    std::vector<NewsRecord> List(const std::string& tier = "BM");
    // The content of an item as the program reads it; "(refused: WORD)" when the service refuses.
    std::string Content(const std::string& id, const std::string& tier = "BM");

    std::string seedOutput;
};

// A browser on the management page: it keeps the session cookie and the form token of the
// last page, and sends from its own loopback address.
class ManagementBrowser {
public:
    ManagementBrowser(int port, std::string sourceAddress = {});

    serverkit::HttpReply Get(const std::string& query = {});
    // A form post; the token of the last page goes with it unless the fields hold one.
    serverkit::HttpReply Post(std::vector<std::pair<std::string, std::string>> fields, bool withToken = true);
    // Opens the page and signs in: the reply to the sign-in post.
    serverkit::HttpReply SignIn(const std::string& password);

    const std::string& Cookie() const { return cookie_; }
    const std::string& Token() const { return token_; }

private:
    serverkit::HttpReply Send(const std::string& request);

    int port_;
    std::string source_;
    std::string cookie_;
    std::string token_;
};

// The management page's form value that names a product.
std::string ProductFieldValue(const std::string& publisher, const std::string& prodcode);

// Puts the hash of `password` into the news service's config.php in `newsFolder`, as a reseller
// does: the line `php seed.php passwordhash` prints, before the closing "?>".
void AddPasswordHashToConfig(const std::string& newsFolder, const std::string& password);

// A header's value in a reply head ("" when absent); the name compared without regard to case.
std::string HeaderOf(const serverkit::HttpReply& reply, const std::string& name);

// A form post of `fields` to the news folder's `script`, from `sourceAddress` with `agent` as its
// User-Agent: another copy of the program, as the service tells copies apart.
serverkit::HttpReply PostFrom(int port, const std::string& sourceAddress, const std::string& agent,
    const std::string& script, const std::vector<std::pair<std::string, std::string>>& fields);
