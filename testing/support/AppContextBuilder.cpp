/*
 * Builds an AppContext in which nothing waits for a person or leaves the machine. The constructor
 * gives every callback a fixed answer, and each setter replaces one field and returns the builder
 * so calls chain. Build returns a copy, so setter calls made afterwards leave contexts already
 * built unchanged. The context stores a launcher pointer, so a launcher given to Launcher must
 * outlive the contexts built with it.
 */
#include "support/AppContextBuilder.h"

#include "support/FakeLauncher.h"
#include "support/MessageRecorder.h"

#include <optional>

namespace {

// Where the browser and the shell go when a test does not look at them.
FakeLauncher& UnwatchedLauncher()
{
    // A function-local static lives until the program ends, so the default pointer stored in every
    // context stays valid.
    static FakeLauncher launcher;
    return launcher;
}

} // namespace

AppContextBuilder::AppContextBuilder(std::string programDirectory)
{
    context_.programDirectory = std::move(programDirectory);
    // Every message is answered OK, whatever its kind or buttons.
    context_.messageResponder = [](const std::string&, MessageKind, MessageButtons) { return true; };
    // 0 is QDialog::Rejected, the result a Cancel gives, and the dialog is never shown.
    context_.showModal = [](QDialog&) { return 0; };
    // An empty optional is the chooser's way of saying nothing was chosen.
    context_.chooseFolder
        = [](QWidget*, const std::string&, const std::string&) { return std::optional<std::string>(); };
    context_.chooseSaveFile
        = [](QWidget*, const std::string&, const std::string&) { return std::optional<std::string>(); };
    // Contexts built without Launcher() all share this one fake, so what it records is not
    // checked.
    context_.launcher = &UnwatchedLauncher();
    // A test of other things sees only the requests it makes; the tests of watching turn it on.
    context_.watchSites = false;
    context_.trayAvailable = [] { return false; };
    context_.quit = [] {};
}

AppContextBuilder& AppContextBuilder::SettingsDirectory(std::string folder)
{
    context_.settingsDirectory = std::move(folder);
    return *this;
}

AppContextBuilder& AppContextBuilder::UpdateBaseUrl(std::string url)
{
    context_.updateBaseUrl = std::move(url);
    return *this;
}

AppContextBuilder& AppContextBuilder::Messages(MessageRecorder& recorder)
{
    // The responder captures the recorder itself, so the recorder must outlive the context.
    return Messages(recorder.Responder());
}

AppContextBuilder& AppContextBuilder::Messages(MessageResponder responder)
{
    context_.messageResponder = std::move(responder);
    return *this;
}

AppContextBuilder& AppContextBuilder::Launcher(platform::Launcher& launcher)
{
    context_.launcher = &launcher;
    return *this;
}

AppContextBuilder& AppContextBuilder::Dialogs(std::function<int(QDialog&)> answer)
{
    context_.showModal = std::move(answer);
    return *this;
}

AppContextBuilder& AppContextBuilder::SaveFile(SaveFileChooser chooser)
{
    context_.chooseSaveFile = std::move(chooser);
    return *this;
}

AppContextBuilder& AppContextBuilder::Random(std::function<unsigned(unsigned count)> random)
{
    context_.random = std::move(random);
    return *this;
}

// The clock and its time zone are always set together, so readings are interpreted in the zone the
// test chose.
AppContextBuilder& AppContextBuilder::Clock(std::function<std::int64_t()> clock, std::string timeZone)
{
    context_.clock = std::move(clock);
    context_.timeZone = std::move(timeZone);
    return *this;
}

AppContextBuilder& AppContextBuilder::WelcomeText(std::string text)
{
    context_.welcomeText = std::move(text);
    return *this;
}

AppContextBuilder& AppContextBuilder::LastNewsId(
    std::function<std::string()> read, std::function<void(const std::string&)> write)
{
    context_.readLastNewsId = std::move(read);
    context_.writeLastNewsId = std::move(write);
    return *this;
}

AppContextBuilder& AppContextBuilder::HttpLimits(net::HttpLimits limits)
{
    context_.httpLimits = std::move(limits);
    return *this;
}

AppContextBuilder& AppContextBuilder::Watching(
    std::string busAddress, std::function<bool()> trayAvailable, std::function<void()> quit)
{
    // Turns on the watching that the constructor leaves off.
    context_.watchSites = true;
    // No bus at all rather than the session of whoever runs the tests.
    context_.sessionBusAddress = busAddress.empty() ? "unix:path=/nonexistent/bus" : std::move(busAddress);
    context_.trayAvailable = std::move(trayAvailable);
    context_.quit = std::move(quit);
    return *this;
}
