/*
 * Runs a private desktop for the tests of notices: a virtual X display, a session bus on a socket
 * in the folder, a monitor that logs calls to the notification interface, and dunst when asked
 * for. The constructor starts them in that order, waiting for each one by polling until it is
 * ready or its process ends, and throws with that part's log if it never becomes ready. The
 * queries to dunst go through dunstctl with only the bus address in its environment; the
 * destructor stops the parts in reverse order.
 */
#include "servers/DesktopSession.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace serverkit {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string Need(const std::string& program)
{
    // FindProgram gives the program's path; a missing tool throws with its name.
    const std::optional<std::string> path = FindProgram(program);
    if (!path)
        throw std::runtime_error(program + " is not installed (see debian-packages.txt)");
    return *path;
}

// True once `ready` holds; false when `limit` passed or `child` ended first.
template <class Ready> bool WaitUntil(Ready ready, std::chrono::milliseconds limit, ChildProcess* child)
{
    // Polls every 20 ms, so a 10 s limit allows about 500 checks.
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (ready())
            return true;
        if (child && !child->Running())
            return ready();
        std::this_thread::sleep_for(20ms);
    }
    return ready();
}

// A socket file appears a moment before its server listens on it: only a connection says so.
bool AcceptsConnections(const std::string& path)
{
    sockaddr_un address{};
    // sun_path needs room for the terminating zero, which the zeroed address supplies, so a path
    // of its full size or longer cannot connect and the wait runs out.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

} // namespace

DesktopSession::DesktopSession(const std::string& folder, const DesktopOptions& options)
    : folder_(folder)
{
    namespace fs = std::filesystem;
    // A display number nobody else holds: Xvfb fails at once on one whose lock exists.
    std::mt19937 random(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    const std::string xvfb = Need("Xvfb");
    for (int attempt = 0; attempt < 10 && !xvfb_; ++attempt) {
        // Display numbers from 200 to 4199.
        const int number = 200 + static_cast<int>(random() % 4000);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock") || fs::exists(socket))
            continue;
        xvfb_.emplace(std::vector<std::string>{xvfb, ":" + std::to_string(number), "-screen", "0", "1024x768x24",
                          "-nolisten", "tcp"},
            ChildOptions{.logFile = folder_ + "/xvfb.log"});
        if (WaitUntil([&] { return AcceptsConnections(socket); }, 10s, &*xvfb_))
            display_ = ":" + std::to_string(number);
        else
            xvfb_.reset();
    }
    if (!xvfb_)
        throw std::runtime_error("Xvfb did not start: " + ReadLog(folder_ + "/xvfb.log"));

    const std::string busSocket = folder_ + "/bus";
    // The bus socket lives in the test folder, so its path length limits how long the folder path
    // can be.
    busAddress_ = "unix:path=" + busSocket;
    bus_.emplace(std::vector<std::string>{Need("dbus-daemon"), "--session", "--nofork", "--nopidfile",
                     "--address=" + busAddress_},
        ChildOptions{.logFile = folder_ + "/bus.log"});
    if (!WaitUntil([&] { return AcceptsConnections(busSocket); }, 10s, &*bus_))
        throw std::runtime_error("dbus-daemon did not start: " + ReadLog(folder_ + "/bus.log"));

    // Points the display, the bus, and the home and configuration folders of the monitor and dunst
    // at this session.
    const std::vector<std::string> environment
        = {"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS=" + busAddress_, "HOME=" + folder_, "XDG_CONFIG_HOME=" + folder_};
    // The match rule limits the log to messages of the notification interface.
    monitor_.emplace(std::vector<std::string>{Need("dbus-monitor"), "--address", busAddress_,
                         "interface='org.freedesktop.Notifications'"},
        ChildOptions{.logFile = folder_ + "/monitor.log", .environment = environment});
    // The monitor prints its own name first: it listens from then on.
    if (!WaitUntil([&] { return MonitorLog().find("NameAcquired") != std::string::npos; }, 10s, &*monitor_))
        throw std::runtime_error("dbus-monitor did not start: " + MonitorLog());

    if (options.notificationService) {
        // An empty configuration: dunst's own defaults, whatever the machine's file says.
        std::ofstream(folder_ + "/dunstrc").flush();
        service_.emplace(std::vector<std::string>{Need("dunst"), "-config", folder_ + "/dunstrc"},
            ChildOptions{.logFile = folder_ + "/dunst.log", .environment = environment});
        // dunst counts as up once dunstctl on this bus answers with a number.
        if (!WaitUntil([&] { return NoticesShown() >= 0; }, 10s, &*service_))
            throw std::runtime_error("dunst did not start: " + ReadLog(folder_ + "/dunst.log"));
    }
}

DesktopSession::~DesktopSession()
{
    // The clients are stopped before the bus and the display they use.
    service_.reset();
    monitor_.reset();
    bus_.reset();
    xvfb_.reset();
}

std::string DesktopSession::MonitorLog() const
{
    return ReadLog(folder_ + "/monitor.log");
}

std::string DesktopSession::Run(const std::vector<std::string>& arguments) const
{
    const std::string output = folder_ + "/dunstctl.out";
    // Removing the old output first keeps a run that writes nothing from returning what an earlier
    // call wrote.
    std::filesystem::remove(output);
    const int status = RunProgram(arguments,
        ChildOptions{.logFile = output, .environment = {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_}});
    // A failed run gives an empty text, which callers take as no answer.
    if (status != 0)
        return {};
    return ReadLog(output);
}

int DesktopSession::ClickNewestNotice() const
{
    // Index 0 of "action" is the notice that the header calls the newest.
    return RunProgram({Need("dunstctl"), "action", "0"},
        ChildOptions{.logFile = folder_ + "/dunstctl.log", .environment = {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_}});
}

int DesktopSession::NoticesShown() const
{
    const std::string answer = Run({Need("dunstctl"), "count", "displayed"});
    if (answer.empty())
        return -1;
    try {
        // stoi skips leading blanks and stops at the first character that is not a digit, so "2\n"
        // reads as 2; text that holds no number throws and gives -1.
        return std::stoi(answer);
    } catch (const std::exception&) {
        return -1;
    }
}

void DesktopSession::StopNotificationService()
{
    // Stopping dunst leaves the bus and the monitor running.
    service_.reset();
}

} // namespace serverkit
