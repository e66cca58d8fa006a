/*
 * Starts and manages the local processes that tests need. ChildProcess forks and execs a program
 * in its own process group, with its output appended to a log, and PhpServer and MariaDbServer
 * build their command lines on top of it. A server is started and then polled with WaitForPort
 * until it accepts connections; StartOnFreePort retries when a picked port was taken in between.
 * MariaDbServer runs SQL by writing it to a file, running the mariadb client with that file as
 * input and client.log as output, and reading the log back.
 */
#include "servers/ServerProcesses.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace serverkit {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Folds a wait status into one number: the exit code, or 128 plus the signal number, so SIGKILL
// (9) gives 137; any other status gives -1.
int StatusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

// This process's environment with `extra` entries put over it, as execve wants it.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // The name keeps its '=' (PATH=), so an override for PATH replaces PATH but not PATHEXT.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& override : extra)
            replaced = replaced || override.compare(0, name.size(), name) == 0;
        if (!replaced)
            merged.push_back(text);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers point into `texts`, which must stay alive and unresized until execve; the trailing
// null ends the array as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

bool CanConnect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

} // namespace

bool RunningAsRoot()
{
    return geteuid() == 0;
}

void OpenPathTo(const std::string& path)
{
    if (!RunningAsRoot())
        return;
    namespace fs = std::filesystem;
    const fs::path temporary = fs::canonical(fs::temp_directory_path());
    for (fs::path folder = fs::canonical(path); !folder.empty(); folder = folder.parent_path()) {
        struct stat info { };
        if (stat(folder.c_str(), &info) != 0)
            throw std::runtime_error("cannot read the permissions of " + folder.string());
        // Folders already open to others pass wherever they lie; only closed ones must be strictly
        // inside the temporary folder.
        if ((info.st_mode & S_IXOTH) == 0) {
            // std::mismatch compares path components: reaching the end of temporary means it is a
            // leading part of folder.
            const auto [end, unused] = std::mismatch(temporary.begin(), temporary.end(), folder.begin(), folder.end());
            if (end != temporary.end() || folder == temporary)
                throw std::runtime_error(folder.string() + " is closed to other users, so that a server's own user "
                    + "cannot reach " + path + ": use a folder under " + temporary.string());
            // Masking with 07777 drops the file-type bits and keeps the permission, setuid and
            // sticky bits, adding only execute for others.
            if (chmod(folder.c_str(), (info.st_mode & 07777) | S_IXOTH) != 0)
                throw std::runtime_error("cannot open " + folder.string() + " to other users");
        }
        if (folder == folder.root_path())
            break;
    }
}

void GiveFolderTo(const std::string& folder, const std::string& user)
{
    if (!RunningAsRoot())
        return;
    const passwd* account = getpwnam(user.c_str());
    if (!account)
        throw std::runtime_error("the system user " + user + " does not exist");
    const uid_t uid = account->pw_uid;
    const gid_t gid = account->pw_gid;
    std::filesystem::create_directories(folder);
    // lchown changes symbolic links themselves rather than what they point to; the folder goes
    // first, then everything under it.
    if (lchown(folder.c_str(), uid, gid) != 0)
        throw std::runtime_error("cannot give " + folder + " to " + user);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (lchown(entry.path().c_str(), uid, gid) != 0)
            throw std::runtime_error("cannot give " + entry.path().string() + " to " + user);
    }
    OpenPathTo(folder);
}

std::optional<std::string> FindProgram(const std::string& name)
{
    std::string folders = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // The sbin folders are searched last, after PATH, or after /usr/bin:/bin when PATH is unset.
    folders += ":/usr/sbin:/sbin:/usr/local/sbin";
    std::size_t start = 0;
    // The <= reads the segment after the last colon; empty segments, as from ::, are skipped.
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + name;
            // access reports folders as executable too, hence the is_directory check.
            if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("cannot open a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The zeroed port asks the kernel to pick a free one, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("cannot find a free loopback port");
    }
    // The port is released before returning, so another process may take it before the caller
    // binds; StartOnFreePort retries for that reason.
    close(fd);
    return ntohs(address.sin_port);
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const ChildOptions& options)
{
    // All allocation happens before fork, since the child may make only async-signal-safe calls
    // before exec.
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = MergedEnvironment(options.environment);
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environmentTexts);

    // O_CLOEXEC keeps these descriptors out of other children; the dup2 copies in the child lack
    // the flag and so survive exec.
    const int log = open(options.logFile.empty() ? "/dev/null" : options.logFile.c_str(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int input = open(options.inputFile.empty() ? "/dev/null" : options.inputFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (log < 0 || input < 0) {
        if (log >= 0)
            close(log);
        if (input >= 0)
            close(input);
        throw std::runtime_error("cannot open the files of " + arguments.at(0));
    }
    // Read before fork so the child can tell whether its parent ended before prctl took effect.
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec. A group of its own, so that
        // stopping it also stops what it starts (php -S forks its workers).
        setpgid(0, 0);
        // If the starting thread ended before this call, the signal would never come; getppid then
        // differs and the child leaves.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        dup2(input, STDIN_FILENO);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        // execve does no PATH search, so arguments[0] must be a full path; 127 reports a failed
        // exec.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(log);
    close(input);
    if (pid < 0)
        throw std::runtime_error("cannot start " + arguments.at(0));
    pid_ = pid;
}

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Exited() const
{
    // Not reaped: while the leader is a zombie its group id cannot go to anyone else.
    siginfo_t info{};
    // A failing waitid, for example on an already reaped child, counts as exited; with WNOHANG an
    // unchanged child leaves si_pid at 0.
    if (waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return true;
    return info.si_pid == pid_;
}

bool ChildProcess::Running()
{
    return !status_ && pid_ >= 0 && !Exited();
}

int ChildProcess::Wait()
{
    while (!status_ && pid_ >= 0) {
        int waitStatus = 0;
        const pid_t done = waitpid(pid_, &waitStatus, 0);
        if (done == pid_)
            status_ = StatusOf(waitStatus);
        else if (done < 0 && errno != EINTR)
            status_ = -1;
    }
    return status_.value_or(-1);
}

int ChildProcess::Stop(std::chrono::milliseconds grace)
{
    if (status_ || pid_ < 0)
        return status_.value_or(-1);
    // A negative pid signals the whole group, workers included.
    kill(-pid_, SIGTERM);
    const auto deadline = Clock::now() + grace;
    // Polls every 10 ms until the leader exits or the grace period runs out; Exited does not reap,
    // so the group id stays valid for the SIGKILL.
    while (!Exited() && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    kill(-pid_, SIGKILL); // the rest of its group, and the leader itself if it did not stop
    // Reaps the leader and stores its status, which later Stop or Kill calls return at once.
    return Wait();
}

int ChildProcess::Kill()
{
    if (status_ || pid_ < 0)
        return status_.value_or(-1);
    kill(-pid_, SIGKILL);
    return Wait();
}

int RunProgram(const std::vector<std::string>& arguments, const ChildOptions& options)
{
    ChildProcess child(arguments, options);
    return child.Wait();
}

bool WaitForPort(int port, std::chrono::milliseconds limit, ChildProcess* child)
{
    const auto deadline = Clock::now() + limit;
    // Polls every 20 ms, trying the port before checking the child.
    while (Clock::now() < deadline) {
        if (CanConnect(port))
            return true;
        if (child && !child->Running())
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::string ReadLog(const std::string& logFile)
{
    std::ifstream in(logFile, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::size_t kTail = 4000;
    // Keeps only the last 4000 bytes, marked by a leading "...".
    return text.size() > kTail ? "..." + text.substr(text.size() - kTail) : text;
}

bool PhpHasExtension(const std::string& php, const std::string& extension)
{
    // The snippet exits 0 only when the extension is loaded; a PHP that fails to run also counts
    // as lacking it.
    return RunProgram({php, "-r", "exit(extension_loaded('" + extension + "') ? 0 : 1);"}, ChildOptions{}) == 0;
}

int StartOnFreePort(std::optional<ChildProcess>& process, const std::function<void(int port)>& start)
{
    // Up to five ports: an attempt that left `process` empty or never listened is reset, which
    // stops its child, before the next try.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreeLoopbackPort();
        start(port);
        if (process && WaitForPort(port, 20s, &*process))
            return port;
        process.reset();
    }
    return 0;
}

PhpServer::PhpServer(const std::string& php, const std::string& documentRoot, const std::string& logFile, int workers,
    const std::vector<std::string>& settings)
{
    // The lambda runs inside StartOnFreePort once per attempt and builds fresh options each time.
    port_ = StartOnFreePort(process_, [&](int port) {
        ChildOptions options{logFile, "", {}};
        if (workers > 1)
            options.environment.push_back("PHP_CLI_SERVER_WORKERS=" + std::to_string(workers));
        // Errors go to the log, as on a production host, never into a page.
        std::vector<std::string> arguments{php, "-d", "display_errors=0", "-d", "log_errors=1"};
        for (const std::string& setting : settings) {
            arguments.push_back("-d");
            arguments.push_back(setting);
        }
        arguments.insert(arguments.end(), {"-S", "127.0.0.1:" + std::to_string(port), "-t", documentRoot});
        process_.emplace(arguments, options);
    });
    if (port_ == 0)
        throw std::runtime_error("PHP's built-in server did not start: " + ReadLog(logFile));
}

MariaDbServer::MariaDbServer(
    const std::string& folder, const std::vector<std::string>& serverOptions, const MariaDbFolder& how)
    : folder_(folder),
      serverOptions_(serverOptions),
      owner_(how.owner.empty() ? "root" : how.owner)
{
    const std::optional<std::string> install = FindProgram("mariadb-install-db");
    const std::optional<std::string> server = FindProgram("mariadbd");
    const std::optional<std::string> client = FindProgram("mariadb");
    if (!install || !server || !client)
        throw std::runtime_error("MariaDB is not installed (mariadb-install-db, mariadbd, mariadb)");
    mariadbd_ = *server;
    client_ = *client;
    std::filesystem::create_directories(folder_ + "/data");
    // Temporary tables of its own: in the shared /tmp, a name left by an earlier server whose
    // process number comes round again breaks the next installation.
    std::filesystem::create_directories(folder_ + "/tmp");
    // The folder goes to its owner before the install, so an installer and server running as that
    // user can write in it.
    if (owner_ != "root")
        GiveFolderTo(folder_, owner_);
    if (how.install) {
        std::vector<std::string> arguments{*install, "--no-defaults", "--datadir=" + folder_ + "/data",
            "--tmpdir=" + folder_ + "/tmp", "--auth-root-authentication-method=normal", "--skip-test-db", "--innodb-log-file-size=4M",
            "--innodb-buffer-pool-size=16M"};
        if (RunningAsRoot())
            arguments.push_back("--user=" + owner_);
        const std::string log = folder_ + "/install.log";
        if (RunProgram(arguments, ChildOptions{log, "", {}}) != 0)
            throw std::runtime_error("mariadb-install-db failed: " + ReadLog(log));
    }
    // The port is chosen once and reused by every Start, so a restarted server keeps its address.
    port_ = FreeLoopbackPort();
    Start();
}

MariaDbServer::~MariaDbServer()
{
    Stop();
}

void MariaDbServer::Start()
{
    if (process_)
        return;
    std::vector<std::string> arguments{mariadbd_, "--no-defaults", "--datadir=" + folder_ + "/data",
        "--tmpdir=" + folder_ + "/tmp", "--port=" + std::to_string(port_), "--bind-address=127.0.0.1", "--socket=" + folder_ + "/mariadb.sock",
        "--pid-file=" + folder_ + "/mariadb.pid", "--log-error=" + folder_ + "/error.log", "--skip-name-resolve",
        "--innodb-log-file-size=4M", "--innodb-buffer-pool-size=16M"};
    if (RunningAsRoot())
        arguments.push_back("--user=" + owner_);
    // The caller's options are placed after the defaults.
    arguments.insert(arguments.end(), serverOptions_.begin(), serverOptions_.end());
    process_.emplace(arguments, ChildOptions{folder_ + "/server.log", "", {}});
    if (!WaitForPort(port_, 60s, &*process_)) {
        // Resetting stops the child, so after a failed start Running is false when the error is
        // thrown.
        process_.reset();
        throw std::runtime_error("mariadbd did not start: " + ReadLog(folder_ + "/error.log"));
    }
}

void MariaDbServer::Stop()
{
    if (!process_)
        return;
    // Freeze signals only the leader's pid; SIGCONT undoes it before the 60-second grace period
    // begins.
    Resume(); // a frozen server would not hear SIGTERM
    process_->Stop(std::chrono::seconds(60));
    process_.reset();
}

void MariaDbServer::Kill()
{
    if (!process_)
        return;
    process_->Kill();
    process_.reset();
}

void MariaDbServer::Freeze()
{
    if (process_)
        kill(process_->Pid(), SIGSTOP);
}

void MariaDbServer::Resume()
{
    if (process_)
        kill(process_->Pid(), SIGCONT);
}

std::string MariaDbServer::Client(const std::vector<std::string>& extraArguments, const std::string& input)
{
    std::vector<std::string> arguments{
        client_, "--no-defaults", "--socket=" + folder_ + "/mariadb.sock", "--user=root", "--batch"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    const std::string log = folder_ + "/client.log";
    // The log is opened for appending, so the old one is removed first so that only this run's
    // output comes back.
    std::filesystem::remove(log);
    // Output and errors share the log, so a failure reports what the client printed, and a success
    // returns it.
    if (RunProgram(arguments, ChildOptions{log, input, {}}) != 0)
        throw std::runtime_error("mariadb client failed: " + ReadLog(log));
    std::ifstream in(log, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string MariaDbServer::Execute(const std::string& sql)
{
    const std::string input = folder_ + "/statements.sql";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out << sql;
        if (!out)
            throw std::runtime_error("cannot write " + input);
    }
    return Client({}, input);
}

std::string MariaDbServer::ExecuteFile(const std::string& database, const std::string& sqlFile)
{
    return Client({"--database=" + database}, sqlFile);
}

std::unique_ptr<ChildProcess> MariaDbServer::StartClient(const std::string& sqlFile, const std::string& logFile)
{
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{client_, "--no-defaults", "--socket=" + folder_ + "/mariadb.sock", "--user=root",
            "--batch", "--unbuffered"},
        ChildOptions{logFile, sqlFile, {}});
}

std::string MariaDbServer::Quoted(const std::string& value)
{
    // A quote or backslash gets a backslash before it: it's becomes 'it\'s'.
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

std::string MariaDbServer::Identifier(const std::string& name)
{
    std::string quoted = "`";
    // A backquote is doubled: a`b becomes `a``b`.
    for (char c : name) {
        if (c == '`')
            quoted += '`';
        quoted += c;
    }
    return quoted + "`";
}

} // namespace serverkit
