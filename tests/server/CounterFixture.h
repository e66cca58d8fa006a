#pragma once

// The counter's scripts on the stack of the test's parameter, as the program and visitors
// reach them: the program's own requests and answer readers, and visits with chosen headers.

#include "server/ServerStack.h"

#include "net/Requests.h"
#include "servers/ServerProcesses.h"
#include "stats/StatisticsAnswer.h"
#include "support/CellRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

inline constexpr const char* kBrowser = "Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0";
inline constexpr const char* kRobot = "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)";

// A referer row as the program shows it: domain, keyword, type text, hits.
using RefererRow = std::tuple<std::string, std::string, std::string, int>;

// The hour the counter files a view under now: Unix seconds, a whole hour.
inline long CurrentHour()
{
    return static_cast<long>(std::time(nullptr)) / 3600 * 3600;
}

// Takes the right to write `path` away from every process, root's included, and gives it
// back; false when this machine does not allow it (root without the immutable flag).
inline bool SetWritable(const std::string& path, bool writable)
{
    if (geteuid() == 0) {
        const std::optional<std::string> chattr = serverkit::FindProgram("chattr");
        if (!chattr || serverkit::RunProgram({*chattr, writable ? "-i" : "+i", path}, serverkit::ChildOptions{}) != 0)
            return false;
    } else {
        const std::filesystem::perms write = std::filesystem::perms::owner_write | std::filesystem::perms::group_write
            | std::filesystem::perms::others_write;
        std::filesystem::permissions(path, writable ? std::filesystem::perms::owner_write : write,
            writable ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
    }
    if (writable)
        return true;
    // Proof that it took: this process can no longer write there either.
    const bool folder = std::filesystem::is_directory(path);
    const int fd = folder ? open((path + "/probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)
                          : open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    close(fd);
    if (folder)
        std::filesystem::remove(path + "/probe");
    SetWritable(path, true);
    return false;
}

inline bool IsDecimal(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class CounterServer : public ServerStackTest {
protected:
    using Outcome = StatisticsAnswer::Outcome;

    void SetUp() override
    {
        ServerStackTest::SetUp();
        if (stack) {
            stack->ResetCounterDatabase();
            logAtStart_ = stack->PhpLog().size();
        }
    }

    // Whatever a test did to the counter, PHP had nothing to complain about: a notice in a
    // page could end up in front of a visitor.
    void TearDown() override
    {
        if (!stack)
            return;
        const std::string log = stack->PhpLog();
        const std::string added = log.substr(std::min(logAtStart_, log.size()));
        for (const char* complaint : {"PHP Fatal", "PHP Parse", "PHP Warning", "PHP Notice", "PHP Deprecated"})
            EXPECT_EQ(added.find(complaint), std::string::npos) << added;
    }

    std::size_t logAtStart_ = 0;

    std::string Action(const net::Form& fields)
    {
        return net::PostForm(
            TestHttpClient(), net::FormProfile::UserServer, stack->CounterUrl(), "actions.php", fields);
    }

    serverkit::HttpReply View(const std::string& target, const std::string& referer = "",
        const char* userAgent = kBrowser, const std::string& host = "")
    {
        std::vector<serverkit::Header> headers;
        if (userAgent)
            headers.emplace_back("User-Agent", userAgent);
        if (!referer.empty())
            headers.emplace_back("Referer", referer);
        if (!host.empty())
            headers.emplace_back("Host", host);
        return serverkit::Visit(stack->Port(), target, headers);
    }

    std::string Self() const { return "127.0.0.1:" + std::to_string(stack->Port()); }

    // Twelve views of this hour whose sums the tests know: /index.php 5 (4 from one Google
    // search, 1 from example.org), /contact.php 4 (1 without a referer, 2 from example.org, 1
    // from a Google search), one of `productsTarget` from `productsReferer`, and 2 by a robot.
    void ViewTheKnownViews(const std::string& productsTarget, const std::string& productsReferer)
    {
        for (int i = 0; i < 4; ++i)
            View("/index.php", "https://www.google.com/search?q=hours");
        View("/index.php", "https://example.org/a");
        View("/contact.php");
        View("/contact.php", "https://example.org/b");
        View("/contact.php", "https://example.org/c");
        View("/contact.php", "https://www.google.com/search?q=contact");
        View(productsTarget, productsReferer);
        View("/index.php", "", kRobot);
        View("/contact.php", "", kRobot);
    }

    // The page list as the program reads it: URL to (hits, code).
    std::map<std::string, std::pair<int, std::string>> Pages()
    {
        const std::string answer = Action({{"action", "3"}});
        const StatisticsAnswer read = ReadPageListAnswer(answer);
        EXPECT_NE(read.outcome, Outcome::StoppedShort) << answer;
        std::map<std::string, std::pair<int, std::string>> pages;
        for (const auto& row : RowsOf(read.rows)) {
            const std::string& code = row.at(static_cast<std::size_t>(PageCell::PageCode));
            EXPECT_TRUE(IsDecimal(code)) << code;
            EXPECT_TRUE(IsDecimal(row[1])) << row[1];
            EXPECT_FALSE(pages.count(row[0])) << "listed twice: " << row[0];
            pages[row[0]] = {std::stoi(row[1]), code};
        }
        return pages;
    }

    // The hits of a page of the sample site, 0 when it is not listed.
    int HitsOf(const std::string& path)
    {
        const auto pages = Pages();
        const auto page = pages.find(stack->PageUrl(path));
        return page == pages.end() ? 0 : page->second.first;
    }

    std::string CodeOf(const std::string& path)
    {
        const auto pages = Pages();
        const auto page = pages.find(stack->PageUrl(path));
        return page == pages.end() ? std::string() : page->second.second;
    }

    // The referers of a page as the program reads them, in the server's order.
    std::vector<RefererRow> Referers(const std::string& code, int queryType, int refType)
    {
        const std::string answer = Action({{"action", "4"}, {"querytype", std::to_string(queryType)},
            {"reftype", std::to_string(refType)}, {"pagecod", code}});
        EXPECT_NE(answer.find("OK"), std::string::npos) << answer;
        const StatisticsAnswer read = ReadRefererAnswer(answer);
        EXPECT_NE(read.outcome, Outcome::StoppedShort) << answer;
        std::vector<RefererRow> rows;
        for (const auto& row : RowsOf(read.rows)) {
            EXPECT_TRUE(IsDecimal(row[3])) << row[3];
            EXPECT_TRUE(IsDecimal(row[4])) << row[4];
            rows.emplace_back(row[0], row[1], row[2], IsDecimal(row[3]) ? std::stoi(row[3]) : -1);
        }
        return rows;
    }

    static std::multiset<RefererRow> AsSet(const std::vector<RefererRow>& rows) { return {rows.begin(), rows.end()}; }

    // The counter's state (action 6) by column name; empty when the answer is no such record.
    std::map<std::string, std::string> State()
    {
        static const std::vector<std::string> columns = {"now", "waiting", "waitingsince", "waitingwhy", "lost",
            "lostrun", "lostfirst", "lostlast", "lostwhy", "historyfrom", "spoolbytes", "spoolroom", "referersfrom"};
        const std::string answer = Action({{"action", "6"}});
        std::map<std::string, std::string> state;
        const bool framed
            = answer.size() > 5 && answer.front() == '"' && answer.compare(answer.size() - 4, 4, "\"^OK") == 0;
        EXPECT_TRUE(framed) << answer;
        if (!framed)
            return state;
        const std::string values = answer.substr(1, answer.size() - 5);
        std::size_t start = 0;
        for (const std::string& column : columns) {
            const std::size_t end = std::min(values.find("\",\"", start), values.size());
            state[column] = values.substr(start, end - start);
            start = end + 3;
        }
        EXPECT_GE(start, values.size()) << "more columns than known: " << answer;
        return state;
    }

    // Every page's hours add up to its hits, and the site's hours to the hits of all pages.
    void ExpectHoursAddUpToThePages()
    {
        const long to = CurrentHour() + 3600;
        const long from = to - 7 * 24 * 3600;
        const auto sum = [&](const std::string& codes) {
            const std::string answer = Action({{"action", "5"}, {"pagecods", codes}, {"fromhour", std::to_string(from)},
                {"tohour", std::to_string(to)}});
            EXPECT_NE(answer.find("OK"), std::string::npos) << answer;
            long total = 0;
            for (std::size_t at = answer.find("\",\""); at != std::string::npos; at = answer.find("\",\"", at + 3))
                total += std::atol(answer.c_str() + at + 3);
            return total;
        };
        long all = 0;
        for (const auto& [url, page] : Pages()) {
            EXPECT_EQ(sum(page.second), page.first) << url;
            all += page.first;
        }
        EXPECT_EQ(sum("all"), all);
    }
};
