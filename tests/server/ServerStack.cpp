/*
 * Builds and keeps the server stacks the end-to-end tests share, one per backend, each in a
 * temporary folder of its own. Of checks the programs, then creates a stack on first request and
 * caches it in a static map. The constructor starts MariaDB or readies an SQLite data folder,
 * installs both services' scripts and the sample pages, starts PHP's server, asks the counter
 * where its spool lies and prepares the pages. The remaining methods reset, stop, hang or query
 * the databases through a MariaDB client or short PHP command-line runs. A global test environment
 * clears the map after the run, and that ends every stack.
 */
#include "server/ServerStack.h"

#include "net/Requests.h"
#include "stats/StatisticsAnswer.h"
#include "support/CellRows.h"
#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Pages that show what a counter could disturb: the variables the page sees, a header sent
// after the include line, a page that includes another prepared page.
const std::vector<std::pair<std::string, std::string>> kPageSources = {
    {"index.php",
        "<?php $title = 'Home'; ?>\n<html><head><title><?php echo $title; ?></title></head>\n"
        "<body><h1>Welcome</h1>\n<p><?php echo implode(',', array_filter(array_keys(get_defined_vars()),\n"
        "    fn ($name) => $name[0] !== '_')); ?></p></body></html>\n"},
    {"contact.php",
        "<?php header('X-Contact: yes'); ?>\n<html><body><p>Write to us.</p>\n"
        "<p><?php echo headers_sent() ? 'late' : 'on time'; ?></p></body></html>\n"},
    {"products.php", "<html><body><ul><li>Counter</li><li>Statistics</li></ul></body></html>\n"},
    {"blog/post.php", "<html><body><article><?php echo strtoupper('first post'); ?></article></body></html>\n"},
    {"nested.php", "<?php include __DIR__ . '/parts/header.php'; ?>\n<p>Page with a prepared part.</p>\n"},
    {"parts/header.php", "<header>Site header</header>\n"},
};

// A function-local static, so it is built on first use; it holds at most one stack per backend,
// and every test with that parameter gets the same one.
std::map<Backend, std::unique_ptr<ServerStack>>& Stacks()
{
    static std::map<Backend, std::unique_ptr<ServerStack>> stacks;
    return stacks;
}

// Waits until a process that holds something says "holding" in its log; throws with `failure`
// and the log when it ends first or takes too long.
void WaitUntilHolding(serverkit::ChildProcess& holder, const std::string& log, const std::string& failure)
{
    // Polls the log every 10 ms for up to 20 seconds; a holder that exits before writing "holding"
    // fails at once instead of waiting out the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadWholeFile(log).find("holding") == std::string::npos) {
        if (!holder.Running() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(failure + ": " + ReadWholeFile(log));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Registered during static initialisation; its TearDown runs after all tests and destroys every
// cached stack through StopAll.
struct StopStacksAtTheEnd : testing::Environment {
    void TearDown() override { ServerStack::StopAll(); }
};
const auto* const kStopStacks = testing::AddGlobalTestEnvironment(new StopStacksAtTheEnd);

} // namespace

std::string BackendName(const testing::TestParamInfo<Backend>& info)
{
    // Any value other than Sqlite is named "MariaDb".
    return info.param == Backend::Sqlite ? "Sqlite" : "MariaDb";
}

// Checks php first, then mariadbd only for MariaDB; a missing program means skip (nullptr), but a
// missing PDO driver throws. The driver check runs only while no stack exists yet.
ServerStack* ServerStack::Of(Backend backend, std::string& skipReason)
{
    if (!serverkit::FindProgram("php")) {
        skipReason = "php is not installed (Debian package php-cli): the server scripts cannot run";
        return nullptr;
    }
    if (backend == Backend::MariaDb && !serverkit::FindProgram("mariadbd")) {
        skipReason = "mariadbd is not installed (Debian package mariadb-server): no MariaDB to run against";
        return nullptr;
    }
    // operator[] inserts an empty pointer the first time a backend is asked for.
    auto& stack = Stacks()[backend];
    if (!stack) {
        // Installed but incomplete is a fault of the machine, not a reason to skip.
        const auto [extension, package]
            = backend == Backend::Sqlite ? std::pair{"pdo_sqlite", "php-sqlite3"} : std::pair{"pdo_mysql", "php-mysql"};
        if (!serverkit::PhpHasExtension(*serverkit::FindProgram("php"), extension))
            throw std::runtime_error(std::string("php lacks ") + extension + " (Debian package " + package + ")");
        // If the constructor throws, the entry stays empty, so the next call tries to build the
        // stack again.
        stack = std::make_unique<ServerStack>(backend);
    }
    return stack.get();
}

void ServerStack::StopAll()
{
    Stacks().clear();
}

// FindProgram is dereferenced without a check; Of has already confirmed php exists before
// constructing.
ServerStack::ServerStack(Backend backend)
    : backend_(backend),
      php_(*serverkit::FindProgram("php"))
{
    if (backend_ == Backend::MariaDb) {
        mariadb_.emplace(root_.File("mariadb"));
        const std::string user = serverkit::MariaDbServer::Quoted(kUser);
        const std::string password = serverkit::MariaDbServer::Quoted(kPassword);
        // One account over TCP and one through the socket ("localhost"), both with the same password.
        mariadb_->Execute("CREATE USER " + user + "@'127.0.0.1' IDENTIFIED BY " + password + ";\n" + "CREATE USER "
            + user + "@'localhost' IDENTIFIED BY " + password + ";\n" + "GRANT ALL ON *.* TO " + user
            + "@'127.0.0.1';\nGRANT ALL ON *.* TO " + user + "@'localhost';\n");
        // Each database is dropped before it is created, so a leftover from an earlier start
        // cannot remain.
        RecreateMariaDbDatabase(kCounterDatabase);
        RecreateMariaDbDatabase(kNewsDatabase);
        counterSettings_ = {"", mariadb_->Host(), kCounterDatabase, kUser, kPassword};
        newsSettings_ = {"", mariadb_->Host(), kNewsDatabase, kUser, kPassword};
    } else {
        fs::create_directories(root_.File("data"));
        // Relative to the scripts' folder, outside the site, as a careful owner would put it.
        counterSettings_ = {"", "sqlite:../../data/counter.sqlite", "", "", kPassword};
        newsSettings_ = {"", "sqlite:../../data/news.sqlite", "", "", kPassword};
    }
    // Runs after both settings are filled, because it installs each service's config.php from
    // them.
    MakeSite();
    // The cache would keep a config.php that a test rewrites within the same second.
    web_.emplace(php_, root_.File("site"), root_.File("php.log"), 4, std::vector<std::string>{"opcache.enable=0"});
    // The counter's config.php names no Site URL, so it lists no hosts: the suite's floods of
    // made-up Host headers make pages, and the test of the list writes one of its own.
    newsSettings_.siteUrl = NewsUrl();
    std::string folders;
    // spool_folders() is printed one folder per line; a nonzero exit throws with whatever PHP
    // printed.
    if (RunPhp("-r",
            {"require $argv[1] . '/spool.php'; echo implode(\"\\n\", Tallywick\\Counter\\spool_folders());", "--",
                CounterFolder()},
            folders)
        != 0)
        throw std::runtime_error("the spool's folders are unknown: " + folders);
    // Splits on newlines: "a\nb" (size 3) gives "a" with end 1, then find returns npos, clamped to
    // 3, giving "b"; a trailing newline adds no empty entry.
    for (std::size_t start = 0; start < folders.size();) {
        const std::size_t end = std::min(folders.find('\n', start), folders.size());
        spoolFolders_.push_back(folders.substr(start, end - start));
        start = end + 1;
    }
    // Needs the web server running, since CounterUrl reads from web_.
    serverkit::PreparePages(
        TestHttpClient(), CounterUrl(), root_.File("site"), {CounterFolder(), NewsFolder(), root_.File("site/plain")});
    // The same pages without the include line, to compare what visitors get.
    for (const auto& page : kPageSources) {
        // The prepared page's first line is the include line. Without any newline, find gives
        // npos, and npos + 1 wraps to 0, so the whole file is copied.
        const std::string prepared = ReadWholeFile(root_.File("site/" + page.first));
        WriteWholeFile(root_.File("site/plain/" + page.first), prepared.substr(prepared.find('\n') + 1));
    }
}

ServerStack::~ServerStack()
{
    // The holder process goes first, then the web server, then MariaDB. Spool removal passes an
    // error_code, so a failure there does not throw from the destructor.
    sqliteLock_.reset();
    web_.reset();
    mariadb_.reset();
    for (const std::string& folder : spoolFolders_) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

void ServerStack::MakeSite()
{
    const std::string scripts = TALLYWICK_SERVER_SCRIPTS;
    serverkit::InstallScripts(scripts + "/counter", CounterFolder(), counterSettings_);
    serverkit::InstallScripts(scripts + "/news", NewsFolder(), newsSettings_);
    for (const auto& [name, source] : kPageSources) {
        const fs::path path = root_.Path() / "site" / name;
        fs::create_directories(path.parent_path());
        // Creates the matching folder under plain as well, so the constructor can later write the
        // unprepared copies there.
        fs::create_directories(root_.Path() / "site" / "plain" / fs::path(name).parent_path());
        WriteWholeFile(path.string(), source);
    }
}

void ServerStack::WriteConfig(const std::string& folder, const ServerSettings& settings)
{
    // Any folder other than CounterFolder receives the news scripts.
    serverkit::InstallScripts(folder == CounterFolder() ? std::string(TALLYWICK_SERVER_SCRIPTS) + "/counter"
                                                        : std::string(TALLYWICK_SERVER_SCRIPTS) + "/news",
        folder, settings);
}

void ServerStack::RecreateMariaDbDatabase(const std::string& name)
{
    // The counter's database name holds a space and a backtick, so it goes through Identifier
    // rather than being pasted in.
    const std::string database = serverkit::MariaDbServer::Identifier(name);
    mariadb_->Execute("DROP DATABASE IF EXISTS " + database + ";\nCREATE DATABASE " + database + ";\n");
}

void ServerStack::RemoveSqliteFile(const std::string& name)
{
    // The companion files are removed too. fs::remove just returns false for a file that is not
    // there.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(root_.File("data/" + name + suffix));
}

void ServerStack::ResetCounterDatabase()
{
    if (mariadb_)
        RecreateMariaDbDatabase(kCounterDatabase);
    else
        RemoveSqliteFile("counter.sqlite");
    // Unlike the destructor, this removal passes no error_code, so a failure throws into the test.
    for (const std::string& folder : spoolFolders_)
        fs::remove_all(folder);
}

void ServerStack::ResetNewsDatabase()
{
    if (mariadb_)
        RecreateMariaDbDatabase(kNewsDatabase);
    else
        RemoveSqliteFile("news.sqlite");
}

void ServerStack::StopDatabase()
{
    if (mariadb_) {
        mariadb_->Stop();
        return;
    }
    // A plain file where the data folder was: no database can be opened or created there.
    fs::rename(root_.File("data"), root_.File("data.away"));
    WriteWholeFile(root_.File("data"), "not a folder");
}

void ServerStack::StartDatabase()
{
    if (mariadb_) {
        mariadb_->Start();
        return;
    }
    fs::remove(root_.File("data"));
    fs::rename(root_.File("data.away"), root_.File("data"));
}

void ServerStack::HangDatabase()
{
    if (mariadb_)
        mariadb_->Freeze();
    else
        sqliteLock_ = HoldSqliteTransaction("BEGIN IMMEDIATE");
}

void ServerStack::ResumeDatabase()
{
    if (mariadb_)
        mariadb_->Resume();
    // Reset for both backends; under MariaDB it is already empty.
    sqliteLock_.reset();
}

std::unique_ptr<serverkit::ChildProcess> ServerStack::HoldSqliteTransaction(const std::string& statements)
{
    const std::string log = root_.File("sqlite-holder.log");
    // Deleting the old log keeps a previous holder's "holding" from being taken as this one's.
    fs::remove(log);
    // It says when its statements ran, then waits to be stopped.
    const std::string code = "$pdo = new PDO('sqlite:' . $argv[1], null, null, [PDO::ATTR_ERRMODE => "
                             "PDO::ERRMODE_EXCEPTION, PDO::ATTR_TIMEOUT => 10]);\n"
                             "$pdo->exec($argv[2]); echo \"holding\\n\"; sleep(600);";
    // Always opens the counter's file. The statements run via exec, so a BEGIN leaves the
    // transaction open while the script sleeps.
    auto holder = std::make_unique<serverkit::ChildProcess>(
        std::vector<std::string>{php_, "-r", code, "--", CounterSqliteFile(), statements},
        serverkit::ChildOptions{log, "", {}});
    WaitUntilHolding(*holder, log, "the SQLite transaction did not begin");
    return holder;
}

std::unique_ptr<serverkit::ChildProcess> ServerStack::HoldHourRow(long hour)
{
    if (!mariadb_)
        return HoldSqliteTransaction("BEGIN IMMEDIATE");
    const std::string log = root_.File("row-holder.log");
    fs::remove(log);
    const std::string statements = root_.File("row-holder.sql");
    // FOR UPDATE takes the row's lock, SELECT 'holding' prints the word WaitUntilHolding waits
    // for, and SLEEP keeps the transaction open.
    WriteWholeFile(statements,
        "USE " + serverkit::MariaDbServer::Identifier(kCounterDatabase) + ";\nBEGIN;\n"
            + "SELECT hits FROM tallywick_hours WHERE hour = " + std::to_string(hour) + " FOR UPDATE;\n"
            + "SELECT 'holding';\nSELECT SLEEP(600);\n");
    auto holder = mariadb_->StartClient(statements, log);
    WaitUntilHolding(*holder, log, "the row was not taken");
    return holder;
}

void ServerStack::MakeFlushDue()
{
    // Uses the first spool folder, so the list must not be empty. Backdating lock.php by 2 seconds
    // lets the next view flush; without that file, nothing changes.
    const std::string lock = spoolFolders_.front() + "/lock.php";
    if (fs::exists(lock))
        fs::last_write_time(lock, fs::file_time_type::clock::now() - std::chrono::seconds(2));
}

std::string ServerStack::PhpLog() const
{
    return ReadWholeFile(root_.File("php.log"));
}

void ServerStack::ExecuteCounterSql(const std::string& statements)
{
    if (mariadb_) {
        mariadb_->Execute("USE " + serverkit::MariaDbServer::Identifier(kCounterDatabase) + ";\n" + statements);
        return;
    }
    SqliteSql(CounterSqliteFile(), statements, false);
}

std::string ServerStack::NewsSql(const std::string& statement)
{
    if (mariadb_)
        return mariadb_->Execute("USE " + serverkit::MariaDbServer::Identifier(kNewsDatabase) + ";\n" + statement);
    return SqliteSql(root_.File("data/news.sqlite"), statement, true);
}

std::string ServerStack::SqliteSql(const std::string& file, const std::string& sql, bool query)
{
    const std::string log = root_.File("sqlite-sql.log");
    fs::remove(log);
    // Statements run together; a query's rows come out as the MariaDB client prints them.
    const std::string code = "$pdo = new PDO('sqlite:' . $argv[1], null, null, [PDO::ATTR_ERRMODE => "
                             "PDO::ERRMODE_EXCEPTION]); if ($argv[3] !== 'query') { $pdo->exec($argv[2]); exit; }"
                             " $rows = $pdo->query($argv[2])->fetchAll(PDO::FETCH_ASSOC);"
                             " if ($rows) { echo implode(\"\\t\", array_keys($rows[0])), \"\\n\"; }"
                             " foreach ($rows as $row) { echo implode(\"\\t\", $row), \"\\n\"; }";
    // The fourth argument selects exec or query. A query that returns no rows prints nothing, not
    // even the header. Output and failure text are both read back from the log.
    if (serverkit::RunProgram({php_, "-r", code, "--", file, sql, query ? "query" : "exec"}, {log, "", {}}) != 0)
        throw std::runtime_error("the SQL statements failed: " + ReadWholeFile(log));
    return ReadWholeFile(log);
}

int ServerStack::RunPhp(const std::string& script, const std::vector<std::string>& arguments, std::string& output)
{
    const std::string log = root_.File("php-cli.log");
    // Each run overwrites the same log, so output is read before the next call.
    fs::remove(log);
    std::vector<std::string> command{php_, "-d", "display_errors=stderr", script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const int status = serverkit::RunProgram(command, serverkit::ChildOptions{log, "", {}});
    output = ReadWholeFile(log);
    return status;
}

net::HttpClient& TestHttpClient()
{
    // A single client for the whole run, built with an empty callback.
    static net::HttpClient client([] {});
    return client;
}

std::map<std::string, int> PageHitsAt(const std::string& counterUrl)
{
    const std::string answer
        = net::PostForm(TestHttpClient(), net::FormProfile::UserServer, counterUrl, "actions.php", {{"action", "3"}});
    const StatisticsAnswer read = ReadPageListAnswer(answer);
    // The size check comes first so compare is never called on an answer shorter than two
    // characters.
    const bool endsInOk = answer.size() >= 2 && answer.compare(answer.size() - 2, 2, "OK") == 0;
    // EXPECT, not ASSERT: the test is marked failed but still gets whatever rows were read.
    EXPECT_TRUE(endsInOk && read.outcome != StatisticsAnswer::Outcome::StoppedShort) << answer;
    std::map<std::string, int> pages;
    for (const auto& row : RowsOf(read.rows))
        pages[row.at(0)] = std::atoi(row.at(1).c_str());
    return pages;
}
