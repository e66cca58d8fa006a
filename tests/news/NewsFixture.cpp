#include "news/NewsFixture.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>

std::string Shown(const std::string& bytes)
{
    return bytes.size() <= 60 ? testing::PrintToString(bytes) : testing::PrintToString(bytes.substr(0, 60)) + "...";
}

std::string FieldOf(const RecordedRequest& request, const std::string& name)
{
    for (const auto& [field, value] : request.Fields())
        if (field == name)
            return value;
    return {};
}

NewsFixture::NewsFixture()
    : programDirectory(folder.Path().string()),
      http([] { QCoreApplication::processEvents(); })
{
    window.resize(832, 553);
    auto* toolbar = new QFrame(&window);
    toolbar->setGeometry(0, 0, 832, 43);
    btnNews = new QToolButton(toolbar);
    btnNews->setGeometry(690, 4, 41, 34);
    branding = Branding("Master");
}

BrandingInfo NewsFixture::Branding(const std::string& tier) const
{
    BrandingInfo result;
    result.ApplicationName = "Counter Pro";
    result.BranderCode = kProductCode;
    result.BranderType = tier;
    result.MasterNewsBaseURL = NewsBase();
    result.PlatinumNewsBaseURL = NewsBase();
    result.GoldNewsBaseURL = NewsBase();
    result.MasterPublID = kPublisherId;
    result.PlatinumPublID = kPublisherId;
    result.GoldPublID = kPublisherId;
    return result;
}

TNewsCommands& NewsFixture::News()
{
    if (!news_)
        news_ = std::make_unique<TNewsCommands>(NewsContext{.http = http,
            .messages = messageBox,
            .readLastNewsId = [this] { return storedNewsId; },
            .writeLastNewsId =
                [this](const std::string& id) {
                    storedNewsId = id;
                    writtenNewsIds.push_back(id);
                },
            .hint = hint,
            .window = &window,
            .launcher = launcher,
            .showModal = [this](QDialog& dialog) { return answerDialog ? answerDialog(dialog) : 0; }});
    return *news_;
}

TUpdateCheck& NewsFixture::Updates()
{
    if (!updates_)
        updates_ = std::make_unique<TUpdateCheck>(
            http, programDirectory, UpdateBase(), "2.01", messageBox, launcher, [this] {
                windowClosed = true;
                window.close();
            });
    return *updates_;
}

std::vector<RecordedRequest> NewsFixture::RequestsTo(const std::string& path) const
{
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : server.Requests())
        if (request.path == path)
            found.push_back(request);
    return found;
}
