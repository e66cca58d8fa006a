/*
 * Builds the fixture's window with its toolbar and "Check News" button, and makes the news
 * commands and update check on first use, wiring their callbacks to the fixture's fields.
 */
#include "news/NewsFixture.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>

std::string Shown(const std::string& bytes)
{
    // A 100-byte string prints as its first 60 bytes quoted, followed by "...".
    return bytes.size() <= 60 ? testing::PrintToString(bytes) : testing::PrintToString(bytes.substr(0, 60)) + "...";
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

TNewsCommands& NewsFixture::News()
{
    // Made on first call, so a test can set storedNewsId or answerDialog first. Each write updates
    // storedNewsId and is logged, and with no answerDialog every dialog returns 0.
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
            .showModal = [this](QDialog& dialog) { return answerDialog ? answerDialog(dialog) : 0; },
            .appVersion = "2.01"});
    return *news_;
}

TUpdateCheck& NewsFixture::Updates()
{
    if (!updates_)
        updates_ = std::make_unique<TUpdateCheck>(
            http, programDirectory, UpdateBase(), "2.01", messageBox, launcher, [this] {
                // Set before closing, so tests can see that the update check closed the window.
                windowClosed = true;
                window.close();
            });
    return *updates_;
}
