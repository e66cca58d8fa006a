#pragma once

// A desktop of its own for the tests of notices: a virtual X display (Xvfb), a private session
// D-Bus (dbus-daemon) and the notification service dunst on it, with dbus-monitor writing down
// every call to the service. Nothing touches the session of whoever runs the tests. POSIX only.

#include "servers/ServerProcesses.h"

#include <chrono>
#include <optional>
#include <string>

namespace serverkit {

// What a desktop session is started with.
struct DesktopOptions {
    bool notificationService = true; // false: the bus has no notification service at all
};

class DesktopSession {
public:
    // Starts the parts in `folder` (which must exist and stay while this lives). Throws
    // std::runtime_error with the logs when one does not come up.
    explicit DesktopSession(const std::string& folder, const DesktopOptions& options = {});
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // The bus's address, as DBUS_SESSION_BUS_ADDRESS takes it.
    const std::string& BusAddress() const { return busAddress_; }
    // ":N"
    const std::string& Display() const { return display_; }

    // What dbus-monitor saw of the calls to the notification service so far, as it prints it.
    std::string MonitorLog() const;
    // Asks dunst to carry out the default action of the newest notice shown, as a click would.
    // Its exit status.
    int ClickNewestNotice() const;
    // How many notices dunst shows now; -1 when it cannot be asked.
    int NoticesShown() const;
    // Stops the notification service; the bus stays.
    void StopNotificationService();

private:
    std::string Run(const std::vector<std::string>& arguments) const;

    std::string folder_;
    std::string busAddress_;
    std::string display_;
    std::optional<ChildProcess> xvfb_;
    std::optional<ChildProcess> bus_;
    std::optional<ChildProcess> monitor_;
    std::optional<ChildProcess> service_;
};

} // namespace serverkit
