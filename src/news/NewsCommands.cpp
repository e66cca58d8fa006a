#include "news/NewsCommands.h"

#include "news/FNews.h"
#include "news/NewsClient.h"
#include "shell/UUtils.h"
#include "text/TextRoutines.h"
#include "ui/MessageBox.h"
#include "ui/MessageHint.h"
#include "ui/Text.h"

#include <QWidget>

TNewsCommands::TNewsCommands(NewsContext context)
    : context_(std::move(context))
{ }

void TNewsCommands::btnNewsClick(const BrandingInfo& branding, std::vector<std::string>& newsList)
{
    newsList.clear();
    TNewsClient client(context_.http, branding, context_.messages, context_.appVersion);
    const auto tier = NewsTierFor(branding);
    // A failed request has said why; "no news" after it would stay on screen as if it were the
    // answer to the user's next press, once the server is back.
    if (tier
        && !client.FetchNewsList(tier->publisherId, branding.BranderCode, tier->productType, kNewsTarget, newsList))
        return;
    if (newsList.empty()) {
        context_.messages.Show(kNoNewsText, MessageKind::Information, MessageButtons::Ok);
        return;
    }
    const std::string lastRead = context_.readLastNewsId ? context_.readLastNewsId() : std::string();
    TfrmNews window(newsList, branding, client, lastRead, context_.writeLastNewsId, context_.window);
    window.OnOpenLink = [this](const std::string& address) { OpenContentLink(address, context_.launcher); };
    if (context_.showModal)
        context_.showModal(window);
    else
        window.exec();
}

void TNewsCommands::CheckForNewMessage(const BrandingInfo& branding, const QWidget& btnNews)
{
    const auto tier = NewsTierFor(branding);
    if (!tier)
        return;
    TNewsClient client(context_.http, branding, context_.messages, context_.appVersion);
    std::string id, title;
    if (!client.FetchLatestNews(tier->publisherId, branding.BranderCode, tier->productType, kNewsTarget, id, title))
        return;
    // Ids compare as numbers; one that is not a number counts as 0, the stored one too.
    const std::string stored = context_.readLastNewsId ? context_.readLastNewsId() : std::string();
    if (Int32OrZero(id) > Int32OrZero(stored))
        ShowMessageHint(std::string(kNewMessageText) + "\r\n" + title, btnNews);
}

void TNewsCommands::ShowMessageHint(const std::string& text, const QWidget& btnNews)
{
    // The button's place in its toolbar, which lies at the top left of the window's client area.
    const QRect button = btnNews.geometry();
    const QPoint centre(button.left() + button.width() / 2, button.top() + button.height() / 2);
    context_.hint.ShowMessage(ToDisplay(text), context_.window->mapToGlobal(centre));
}
