// The spool: views wait on the web server's disk while the database cannot take them, and
// each reaches it once; past the spool's room they are lost and said to be; nothing the
// counter writes there can be read through the web.

#include "server/CounterFixture.h"

#include "servers/ServerProcesses.h"
#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kSpoolHeader = "<?php __halt_compiler();\n";

// Something that keeps the database from taking views for a while.
struct Fault {
    std::string name;
    std::string word; // why the views wait, as the state says meanwhile; empty: not asked then
    std::function<std::string()> make; // why it cannot be made on this machine; empty when made
    std::function<void()> undo;
};

class CounterSpool : public CounterServer {
protected:
    // Views of three pages from four visitors at once, /contact.php with a search referer; each
    // page must come back whole. The views each page got, by its address.
    std::map<std::string, int> SendViews(int count)
    {
        static const std::vector<std::string> pages = {"/index.php", "/contact.php", "/products.php"};
        std::map<std::string, std::string> plain;
        for (const std::string& page : pages)
            plain[page] = View("/plain" + page).body;
        std::map<std::string, int> sent;
        std::mutex sentLock;
        std::atomic<int> next = 0;
        std::vector<std::thread> visitors;
        for (int t = 0; t < 4; ++t) {
            visitors.emplace_back([&] {
                for (int i = next++; i < count; i = next++) {
                    const std::string& page = pages[i % pages.size()];
                    const serverkit::HttpReply reply
                        = View(page, page == "/contact.php" ? "https://www.google.com/search?q=spool" : "");
                    EXPECT_EQ(reply.status, 200) << page;
                    EXPECT_EQ(reply.body, plain[page]) << page;
                    const std::lock_guard<std::mutex> hold(sentLock);
                    ++sent[stack->PageUrl(page)];
                }
            });
        }
        for (std::thread& visitor : visitors)
            visitor.join();
        return sent;
    }

    std::map<std::string, int> Hits()
    {
        std::map<std::string, int> hits;
        for (const auto& [url, page] : Pages())
            hits[url] = page.first;
        return hits;
    }

    // Views made while `fault` holds come back whole at once (the fault is undone only after
    // the last of them), wait, and are all counted once the fault is undone.
    void ExpectNoViewLostThrough(const Fault& fault)
    {
        SCOPED_TRACE(fault.name);
        View("/index.php");
        std::map<std::string, int> expected = Hits(); // the site's hour has a row now
        if (const std::string reason = fault.make(); !reason.empty())
            GTEST_SKIP() << fault.name << ": " << reason;
        stack->MakeFlushDue(); // the first view meets the fault
        for (const auto& [url, views] : SendViews(60))
            expected[url] += views;
        std::map<std::string, std::string> state;
        if (!fault.word.empty())
            state = State();
        fault.undo();

        if (!fault.word.empty()) {
            EXPECT_EQ(state["waitingwhy"], fault.word);
            EXPECT_NE(state["waiting"], "0");
            EXPECT_NE(state["waitingsince"], "");
        }
        EXPECT_EQ(Action({{"action", "1"}}), "OK");
        EXPECT_EQ(Hits(), expected);
        EXPECT_EQ(AsSet(Referers(CodeOf("/contact.php"), 0, 1)),
            (std::multiset<RefererRow>{
                {"google.com", "spool", "No Advertising", expected[stack->PageUrl("/contact.php")]}}));
        ExpectHoursAddUpToThePages();
        state = State();
        EXPECT_EQ(state["waiting"], "0");
        EXPECT_EQ(state["lost"], "0");
    }

    std::string SpoolFolder() const { return stack->CounterSpoolFolders().front(); }

    std::vector<std::string> Batches(const std::string& folder)
    {
        std::vector<std::string> batches;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("batch-", 0) == 0)
                batches.push_back(entry.path().string());
        return batches;
    }

    // Views go into the spool and stay there until a request of the program.
    void HoldPageFlushes() { fs::last_write_time(SpoolFolder() + "/lock.php", fs::file_time_type::clock::now() + 50s); }
};

TEST_P(CounterSpool, NoViewIsLostWhileTheDatabaseCannotTakeThem)
{
    std::vector<Fault> faults;
    std::unique_ptr<serverkit::ChildProcess> holder;
    ServerStack* site = stack;
    faults.push_back({GetParam() == Backend::MariaDb ? "the site's hour held by another transaction"
                                                     : "the database held by another writer",
        "DBFAIL",
        [&] {
            holder = site->HoldHourRow(CurrentHour());
            return std::string();
        },
        [&] { holder.reset(); }});
    if (GetParam() == Backend::MariaDb) {
        faults.push_back({"the server stopped", "DBFAIL",
            [site] {
                site->StopDatabase();
                return std::string();
            },
            [site] { site->StartDatabase(); }});
        // The program's requests would wait for their limit while it is frozen: not asked then.
        faults.push_back({"the server frozen", "",
            [site] {
                site->HangDatabase();
                return std::string();
            },
            [site] { site->ResumeDatabase(); }});
    } else {
        const std::string folder = fs::path(stack->CounterSqliteFile()).parent_path().string();
        faults.push_back({"its folder read-only", "READONLY",
            [folder] { return SetWritable(folder, false) ? std::string() : "this process may write anywhere"; },
            [folder] { SetWritable(folder, true); }});
    }
    for (const Fault& fault : faults) {
        stack->ResetCounterDatabase();
        ExpectNoViewLostThrough(fault);
    }
}

// SQLite keeps its file on the web server's own disks, which fill up.
using SqliteCounterSpool = CounterSpool;

TEST_P(SqliteCounterSpool, NoViewIsLostWhileTheDatabasesDiskIsFull)
{
    const std::string disk = stack->Folder() + "/small-disk";
    fs::create_directories(disk);
    const std::optional<std::string> mount = serverkit::FindProgram("mount");
    if (!mount || serverkit::RunProgram({*mount, "-t", "tmpfs", "-o", "size=4m", "tmpfs", disk}, {}) != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here (it takes root)";
    struct Unmount {
        std::string disk;
        ~Unmount() { serverkit::RunProgram({*serverkit::FindProgram("umount"), "-l", disk}, {}); }
    } unmount{disk};
    ServerSettings onSmallDisk = stack->CounterSettings();
    onSmallDisk.hostname = "sqlite:" + disk + "/counter.sqlite";
    stack->WriteConfig(stack->CounterFolder(), onSmallDisk);

    const std::string filler = disk + "/filler";
    ExpectNoViewLostThrough({"its disk full", "DISKFULL",
        [filler] {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(64 * 1024, 'x');
            while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
                ;
            return std::string();
        },
        [filler] { fs::remove(filler); }});
    stack->WriteConfig(stack->CounterFolder(), stack->CounterSettings());
}

TEST_P(CounterSpool, AViewIsWrittenOnceWhenItsFlusherDiesJustBeforeOrJustAfterItsCommit)
{
    // The flusher as a page runs it, killed at that moment.
    const std::string flusher
        = "require $argv[1] . '/flusher.php';\n"
          "$config = Tallywick\\Counter\\counter_config();\n"
          "$pdo = Tallywick\\Counter\\open_database($config, false);\n"
          "$lock = Tallywick\\Counter\\take_flush_lock($argv[2], 10.0);\n"
          "Tallywick\\Counter\\flush_folder($argv[2], $lock, fn () => $pdo, microtime(true) + 60,\n"
          "    fn () => $config, function (string $now) use ($argv): void {\n"
          "        if ($now === $argv[3]) {\n"
          "            function_exists('posix_kill') ? posix_kill(getmypid(), 9) : exit(137);\n"
          "        }\n"
          "    });\n"
          "echo 'survived';\n";
    for (const char* moment : {"committing", "committed"}) {
        SCOPED_TRACE(moment);
        stack->ResetCounterDatabase();
        View("/index.php");
        HoldPageFlushes();
        for (int i = 0; i < 10; ++i)
            View("/contact.php", "https://www.google.com/search?q=once");

        std::string output;
        const int status = stack->RunPhp("-r", {flusher, "--", stack->CounterFolder(), SpoolFolder(), moment}, output);
        EXPECT_EQ(output.find("survived"), std::string::npos) << output;
        EXPECT_NE(status, 0) << output;
        EXPECT_EQ(Batches(SpoolFolder()).size(), 1u) << "the batch the flusher died in stays";

        EXPECT_EQ(HitsOf("/contact.php"), 10);
        EXPECT_EQ(AsSet(Referers(CodeOf("/contact.php"), 0, 1)),
            (std::multiset<RefererRow>{{"google.com", "once", "No Advertising", 10}}));
        EXPECT_TRUE(Batches(SpoolFolder()).empty());
        ExpectHoursAddUpToThePages();
        EXPECT_EQ(HitsOf("/contact.php"), 10);
    }
}

// On MySQL, config.php may name a second host for the views when the first cannot be reached
// (a node of the same cluster, or a replica that takes over).
using MariaDbCounterSpool = CounterSpool;

TEST_P(MariaDbCounterSpool, ViewsGoToTheSecondHostWhenTheFirstCannotBeReached)
{
    View("/index.php");
    ServerSettings unreachable = stack->CounterSettings();
    unreachable.hostname = "127.0.0.1:" + std::to_string(serverkit::FreeLoopbackPort());
    stack->WriteConfig(stack->CounterFolder(), unreachable);
    const std::string config = stack->CounterFolder() + "/config.php";
    WriteWholeFile(
        config, ReadWholeFile(config) + "<?php $secondhostname = '" + stack->CounterSettings().hostname + "';\r\n");
    stack->MakeFlushDue();
    for (int i = 0; i < 3; ++i)
        View("/contact.php");
    // The first of them found the flush due and wrote itself through the second host; on a slow
    // machine a later one may find the next flush due as well.
    const auto state = State();
    const std::string check = Action({{"action", "1"}});
    stack->WriteConfig(stack->CounterFolder(), stack->CounterSettings());

    EXPECT_LE(std::stoi(state.at("waiting")), 2);
    EXPECT_EQ(check, "DBFAIL") << "the program's requests go to the first host alone";
    EXPECT_EQ(HitsOf("/contact.php"), 3);
    ExpectHoursAddUpToThePages();
}

TEST_P(CounterSpool, ViewsPastTheSpoolsRoomAreLostCountedAndReported)
{
    View("/index.php");
    const long room = std::stol(State()["spoolroom"]) / 2; // the incoming file's share
    ASSERT_GT(room, 1 << 20);
    stack->StopDatabase();
    EXPECT_EQ(State()["lost"], "0");

    // Views of /products.php fill the incoming file to the brim: a view with a referer no longer
    // fits. A flush that fails moves them aside, and the incoming file fills again.
    const std::string line = "1\t" + std::to_string(std::time(nullptr)) + "\t\t" + Self() + "\t"
        + stack->PageUrl("/products.php") + "\t\t\t\n";
    const std::string incoming = SpoolFolder() + "/incoming.php";
    long filled = 0;
    const auto fill = [&] {
        std::string text = fs::exists(incoming) ? ReadWholeFile(incoming) : kSpoolHeader;
        while (static_cast<long>(text.size() + line.size()) <= room) {
            text += line;
            ++filled;
        }
        WriteWholeFile(incoming, text);
    };
    fill();
    EXPECT_EQ(State()["waitingwhy"], "DBFAIL");
    EXPECT_EQ(Batches(SpoolFolder()).size(), 1u);
    fill();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(View("/contact.php", "https://www.google.com/search?q=lost").status, 200);
    auto state = State();
    const std::string check = Action({{"action", "1"}});
    stack->StartDatabase();

    EXPECT_EQ(check, "DBFAIL");
    EXPECT_EQ(state["waiting"], std::to_string(filled));
    EXPECT_EQ(state["waitingwhy"], "DBFAIL");
    EXPECT_EQ(state["lost"], "3");
    EXPECT_EQ(state["lostrun"], "3");
    EXPECT_EQ(state["lostwhy"], "DBFAIL") << "what kept the views from the database is why they were lost";
    EXPECT_NE(state["lostfirst"], "");
    EXPECT_LE(state["lostfirst"], state["lostlast"]);

    // A backlog that takes longer than a request may wait is written over several.
    // The full incoming file waits behind the batches before it: until they are written, no
    // further view fits, and the check says so.
    std::string answer;
    for (int i = 0; i < 40 && answer != "OK"; ++i) {
        answer = Action({{"action", "1"}});
        EXPECT_TRUE(answer == "OK" || answer == "WAITING" || answer == "COUNTFAIL") << answer;
    }
    EXPECT_EQ(answer, "OK");
    EXPECT_EQ(HitsOf("/products.php"), filled);
    EXPECT_EQ(HitsOf("/index.php"), 1);
    EXPECT_EQ(HitsOf("/contact.php"), 0);
    state = State();
    EXPECT_EQ(state["waiting"], "0");
    EXPECT_EQ(state["lost"], "3") << "the owner is told until the program has shown it";
}

TEST_P(CounterSpool, WithoutAWritableCounterFolderTheSpoolLivesInAPrivateTemporaryFolder)
{
    const std::string scripts = stack->CounterFolder();
    const std::string privateFolder = stack->CounterSpoolFolders().at(1);
    if (!SetWritable(scripts, false))
        GTEST_SKIP() << "this process may write anywhere";
    struct Writable {
        std::string folder;
        ~Writable() { SetWritable(folder, true); }
    } again{scripts}, privateAgain{privateFolder}, incomingAgain{privateFolder + "/incoming.php"};

    EXPECT_EQ(View("/index.php").status, 200);
    EXPECT_EQ(View("/index.php").status, 200);
    EXPECT_FALSE(fs::exists(SpoolFolder()));
    ASSERT_TRUE(fs::is_directory(privateFolder));
    EXPECT_EQ(fs::status(privateFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(HitsOf("/index.php"), 2);
    EXPECT_EQ(Action({{"action", "1"}}), "OK");

    // Neither folder takes a view: it is lost, and the check says so.
    const std::string incoming = privateFolder + "/incoming.php";
    WriteWholeFile(incoming, kSpoolHeader);
    if (!SetWritable(privateFolder, false) || !SetWritable(incoming, false))
        GTEST_SKIP() << "this process may write anywhere";
    EXPECT_EQ(View("/index.php").status, 200);
    EXPECT_EQ(Action({{"action", "1"}}), "COUNTFAIL");
    auto state = State();
    EXPECT_EQ(state["lost"], "1");
    EXPECT_EQ(state["lostwhy"], "NOSPOOL");
    SetWritable(incoming, true);
    SetWritable(privateFolder, true);
    SetWritable(scripts, true);

    View("/index.php");
    EXPECT_EQ(Action({{"action", "1"}}), "OK");
    EXPECT_EQ(HitsOf("/index.php"), 3);
}

TEST_P(CounterSpool, NothingTheCounterWritesCanBeReadThroughTheWeb)
{
    // As the last version left a failure behind it.
    WriteWholeFile(stack->CounterFolder() + "/lastfailure.txt", "DBFAIL 2025-01-01T00:00:00Z\n");
    View("/index.php", "https://www.google.com/search?q=secret+words");
    stack->StopDatabase();
    State();
    stack->MakeFlushDue();
    View("/contact.php", "https://www.google.com/search?q=more+secret+words"); // a batch that failed
    View("/products.php"); // and a view after it

    const std::string scripts = std::string(TALLYWICK_SERVER_SCRIPTS) + "/counter";
    std::size_t written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(stack->CounterFolder())) {
        const fs::path relative = fs::relative(entry.path(), stack->CounterFolder());
        if (!entry.is_regular_file() || relative == "config.php" || relative == "lastfailure.txt"
            || fs::exists(scripts + "/" + relative.string()))
            continue;
        SCOPED_TRACE(relative.string());
        ++written;
        const std::string name = relative.filename().string();
        if (name != ".htaccess") {
            EXPECT_EQ(relative.extension(), ".php");
            EXPECT_EQ(ReadWholeFile(entry.path().string()).rfind(kSpoolHeader, 0), 0u)
                << "a file PHP does not stop at the top of";
        }
        const serverkit::HttpReply reply = View("/counter/" + relative.generic_string());
        EXPECT_EQ(reply.body.find("secret"), std::string::npos) << reply.body;
        if (name != ".htaccess") {
            EXPECT_EQ(reply.body, "");
        }
    }
    EXPECT_GE(written, 5u) << "the spool's files were not all there";
    stack->StartDatabase();

    EXPECT_EQ(Action({{"action", "1"}}), "OK");
    EXPECT_EQ(Pages().size(), 3u);
    EXPECT_FALSE(fs::exists(stack->CounterFolder() + "/lastfailure.txt")) << "an earlier version's marker stays";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CounterSpool, testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, CounterSpool, testing::Values(Backend::MariaDb), BackendName);
INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteCounterSpool, testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, MariaDbCounterSpool, testing::Values(Backend::MariaDb), BackendName);

} // namespace
