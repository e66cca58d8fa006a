#include "shell/StartedWindow.h"

#include "support/AppContextBuilder.h"

#include <QDialog>
#include <QTimer>

std::string FieldOf(const RecordedRequest& request, const std::string& name)
{
    for (const auto& [field, value] : request.Fields())
        if (field == name)
            return value;
    return {};
}

StartedWindow::StartedWindow()
    : programDirectory(folder.Path().string())
{ }

BrandingInfo StartedWindow::Branding(const std::string& tier) const
{
    BrandingInfo branding;
    branding.ApplicationName = "Counter Pro";
    branding.BranderCode = kProductCode;
    branding.BranderType = tier;
    branding.MasterNewsBaseURL = NewsBase();
    branding.PlatinumNewsBaseURL = NewsBase();
    branding.GoldNewsBaseURL = NewsBase();
    branding.MasterPublID = kPublisherId;
    branding.PlatinumPublID = kPublisherId;
    branding.GoldPublID = kPublisherId;
    return branding;
}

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

std::vector<RecordedRequest> StartedWindow::RequestsTo(const std::string& path) const
{
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : server.Requests())
        if (request.path == path)
            found.push_back(request);
    return found;
}
