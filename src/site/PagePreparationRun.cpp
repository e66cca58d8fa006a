/*
 * Runs the page-preparation command: Run asks the counter's site for its main path, turns the
 * answer into an include path with IncludePathFromAnswer, and shows TfrmPrepare with the include
 * line. If the user accepts, it passes the chosen folder to PreparePages. PreparePages holds the
 * main window's commands, collects the pages, and prepares each with PreparePageFile while the
 * status bar advances. It then reports the pages left alone in one message. Events are pumped
 * between steps so the window keeps repainting, and a flag set by a guard stops such events from
 * starting a second Run.
 */
#include "site/PagePreparationRun.h"

#include "counter/CounterErrors.h"
#include "counter/CounterRequests.h"
#include "site/FPrepare.h"
#include "site/PageFile.h"
#include "site/PagePreparation.h"
#include "ui/MessageBox.h"
#include "ui/StatusBar.h"
#include "ui/Text.h"

#include <QCheckBox>
#include <QLineEdit>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Gives the main window's commands back however the run ends, an exception included.
class CommandsHeld {
public:
    // Keeps a reference to the caller's function, so that function must outlive the guard; an
    // empty function makes both calls do nothing.
    explicit CommandsHeld(const TPagePreparation::HoldCommands& hold)
        : hold_(hold)
    {
        if (hold_)
            hold_(true);
    }
    // Runs during unwinding as well, so a page that throws in PreparePages still releases the
    // commands.
    ~CommandsHeld()
    {
        if (hold_)
            hold_(false);
    }
    CommandsHeld(const CommandsHeld&) = delete;
    CommandsHeld& operator=(const CommandsHeld&) = delete;

private:
    const TPagePreparation::HoldCommands& hold_;
};

// Sets the flag for the guard's lifetime and clears it on every exit from Run: the early returns,
// the normal end and a throw.
class Running {
public:
    explicit Running(bool& flag)
        : flag_(flag)
    {
        flag_ = true;
    }
    ~Running() { flag_ = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    bool& flag_;
};

// The pages a run left as they were, named from the chosen folder, with what to do by hand.
std::string LeftAloneMessage(
    const std::vector<std::string>& pages, const std::string& folder, const std::string& includePath)
{
    // At most twenty pages are named and the rest are counted in one line, so the message stays a
    // readable size.
    constexpr size_t kNamed = 20;
    std::string text = "These pages begin with declare(...) or namespace, and the counter's include could not be "
                       "placed in them with certainty, so they were left as they were:\n\n";
    for (size_t i = 0; i < pages.size() && i < kNamed; ++i) {
        const std::string& page = pages[i];
        // Worked case: folder "/w" (size 2) and page "/w/a.php" (size 8 > 3) gives substr(3) =
        // "a.php"; other pages are shown whole.
        const bool inFolder = page.size() > folder.size() + 1 && page.compare(0, folder.size(), folder) == 0;
        text += (inFolder ? page.substr(folder.size() + 1) : page) + "\n";
    }
    if (pages.size() > kNamed)
        text += "... and " + std::to_string(pages.size() - kNamed) + " more\n";
    return text
        + "\nTo count their views, add this statement to each of them by hand, right behind its declare(...) "
          "and namespace statements (inside the braces of a braced namespace):\n\n"
        + IncludeStatement(includePath);
}

} // namespace

TPagePreparation::TPagePreparation(PreparationContext context)
    : client_(context.client),
      settings_(std::move(context.settings)),
      siteName_(std::move(context.siteName)),
      messages_(context.messages),
      folderChooser_(std::move(context.folderChooser)),
      programDirectory_(std::move(context.programDirectory)),
      parent_(context.parent),
      statusBar_(context.statusBar),
      pump_(std::move(context.pump)),
      holdCommands_(std::move(context.holdCommands)),
      showModal_([](TfrmPrepare& window) { return window.exec(); })
{ }

std::string TPagePreparation::GetIncludePath()
{
    // The settings are looked up at call time; a failed request yields empty text, which
    // IncludePathFromAnswer rejects just as it rejects BADPATH.
    return counter::GetMainPathAnswer(client_, CounterSiteOf(settings_())).value_or(std::string());
}

void TPagePreparation::CollectPageFiles(const std::string& folder, bool subFolders, std::vector<std::string>& pageFiles)
{
    std::vector<std::string> pages = FindPagesAndRemoveLeftovers(folder, subFolders);
    pageFiles.insert(pageFiles.end(), std::make_move_iterator(pages.begin()), std::make_move_iterator(pages.end()));
}

void TPagePreparation::Run(std::vector<std::string>& pageFiles)
{
    // Events handled while we wait or write could press the button again.
    if (running_)
        return;
    Running running(running_);

    // Cleared before any early return, so a run that stops at the path or at the window leaves the
    // list empty.
    pageFiles.clear();
    // Named before the request, which asks this site: a switch while it runs waits for it.
    const std::string siteName = siteName_ ? siteName_() : std::string();
    const std::string answer = GetIncludePath();
    const std::optional<std::string> includePath = IncludePathFromAnswer(answer);
    if (!includePath) {
        // A counter that refused says why, and what to do about it.
        const std::string refusal = counter::IsRefusal(answer) ? counter::CounterErrorText(answer) : std::string();
        messages_.Show("There is a problem to get the Code to Insert, please verify your settings."
                + (siteName.empty() ? std::string() : "\n\nFor the site \"" + siteName + "\".")
                + (refusal.empty() ? std::string() : "\n\n" + refusal),
            MessageKind::Information, MessageButtons::Ok);
        return;
    }

    // The window lives only for this run; its folder and subfolder choice are read before it is
    // destroyed.
    TfrmPrepare window(messages_, folderChooser_, programDirectory_, parent_);
    window.ShowSiteName(siteName);
    window.edtCode->setText(ToDisplay(IncludeLine(*includePath)));
    // The line is longer than the edit: show how it begins.
    window.edtCode->setCursorPosition(0);
    // Any result other than Accepted, including a closed window, ends the run without touching any
    // page.
    if (showModal_(window) != QDialog::Accepted)
        return;
    PreparePages(*includePath, window.Folder(), window.chkSubFolders->isChecked(), pageFiles);
}

void TPagePreparation::PreparePages(
    const std::string& includePath, const std::string& folder, bool subFolders, std::vector<std::string>& pageFiles)
{
    // Held before the walk, so no other request or run can start while pages are written.
    CommandsHeld held(holdCommands_);
    // pump_ may be empty; the lambda keeps that check out of each call site.
    auto pump = [this] {
        if (pump_)
            pump_();
    };

    statusBar_.SetText(QStringLiteral("Preparing Pages..."));
    pump();
    CollectPageFiles(folder, subFolders, pageFiles);

    // The count is taken after collecting, so the progress range matches the list; n runs from 1
    // to count, and the bar reaches count as the last page is processed.
    const int count = static_cast<int>(pageFiles.size());
    statusBar_.StartProgress(count);
    int written = 0;
    std::vector<std::string> leftAlone;
    for (int n = 1; n <= count; ++n) {
        statusBar_.SetProgress(n);
        pump();
        const std::string& page = pageFiles[static_cast<size_t>(n - 1)];
        const PageFileResult result = PreparePageFile(page, includePath);
        // The first failing page stops the run: pages before it stay written, later ones stay
        // untouched, and neither the completion text nor the left-alone message is shown.
        if (!result.error.empty())
            throw std::runtime_error(result.error);
        // Each page not left alone counts as modified; for example, 10 pages with 2 left alone
        // reports 8 files modified.
        if (result.leftAlone)
            leftAlone.push_back(page);
        else
            ++written;
    }

    statusBar_.SetText(QStringLiteral("Process Completed: %1 files modified").arg(written));
    pump();
    if (!leftAlone.empty())
        messages_.Show(LeftAloneMessage(leftAlone, folder, includePath), MessageKind::Information, MessageButtons::Ok);
}
