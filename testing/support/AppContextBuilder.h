#pragma once

// The main window's context for tests and benchmarks, in which nothing waits for a person and
// nothing leaves the machine: messages are answered OK, secondary windows are answered with
// Cancel without being shown, the choosers choose nothing, and the browser and the shell are
// a fake. Each setter puts the test's own answer in the place of one of those.
//
//   TfrmMain window(AppContextBuilder(folder.Path().string()).Messages(messages).Launcher(launcher).Build());

#include "shell/AppContext.h"

#include <cstdint>
#include <functional>
#include <string>

class MessageRecorder;

class AppContextBuilder {
public:
    explicit AppContextBuilder(std::string programDirectory);

    AppContextBuilder& SettingsDirectory(std::string folder);
    AppContextBuilder& UpdateBaseUrl(std::string url);
    AppContextBuilder& Messages(MessageRecorder& recorder);
    AppContextBuilder& Messages(MessageResponder responder);
    AppContextBuilder& Launcher(platform::Launcher& launcher);
    // Answers each secondary window in place of showing it modally.
    AppContextBuilder& Dialogs(std::function<int(QDialog&)> answer);
    AppContextBuilder& SaveFile(SaveFileChooser chooser);
    AppContextBuilder& Random(std::function<unsigned(unsigned count)> random);
    AppContextBuilder& Clock(std::function<std::int64_t()> clock, std::string timeZone);
    AppContextBuilder& WelcomeText(std::string text);
    AppContextBuilder& LastNewsId(std::function<std::string()> read, std::function<void(const std::string&)> write);
    AppContextBuilder& HttpLimits(net::HttpLimits limits);
    // Watches the site, with notices on this bus (empty: none reachable), a tray where
    // `trayAvailable` says so, and `quit` called when the program would end.
    AppContextBuilder& Watching(std::string busAddress, std::function<bool()> trayAvailable, std::function<void()> quit);

    AppContext Build() const { return context_; }

private:
    AppContext context_;
};
