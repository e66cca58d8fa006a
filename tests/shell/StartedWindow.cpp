/*
 * Builds the main window for the start-up tests: dialogs, messages, launcher, update base and
 * welcome text go through the fixture. Unless the test reads the branding file, the last news id
 * and the branding come from the fixture's fields. The counter URL points at the test server.
 */
#include "shell/StartedWindow.h"

#include "support/AppContextBuilder.h"

#include <QDialog>
#include <QTimer>

StartedWindow::StartedWindow()
    : programDirectory(folder.Path().string())
{ }

std::unique_ptr<TfrmMain> StartedWindow::Open(const BrandingInfo& branding, bool keepTimer)
{
    AppContextBuilder context(programDirectory);
    context.UpdateBaseUrl(UpdateBase())
        .Launcher(launcher)
        .Messages(messages)
        .Dialogs([this](QDialog& dialog) { return answerDialog ? answerDialog(dialog) : 0; })
        .WelcomeText(welcomeText);
    if (!useBrandingFile)
        context.LastNewsId([this] { return storedNewsId; },
            [this](const std::string& id) {
                storedNewsId = id;
                writtenNewsIds.push_back(id);
            });
    auto window = std::make_unique<TfrmMain>(context.Build());
    if (!keepTimer)
        window->Timer1->stop();
    if (!useBrandingFile)
        window->BrandingInfo = branding;
    window->ServerSettings.siteUrl = server.Url("/counter");
    return window;
}
