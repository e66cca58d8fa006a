// The news features against a real branding file beside the program.
#include "branding/BrandingFile.h"
#include "news/FNews.h"
#include "shell/MainToolbar.h"
#include "shell/StartedWindow.h"
#include "ui/MessageHint.h"

#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

namespace {

std::string Tag(const std::string& key, const std::string& value)
{
    return "<%%" + key + "%%>" + value + "<%%/" + key + "%%>\r\n";
}

class BrandingFileNews : public StartedWindow {
protected:
    BrandingFileNews()
    {
        useBrandingFile = true;
        const std::string plain = Tag("ApplicationName", "Counter Pro") + Tag("BranderCode", kProductCode)
            + Tag("BranderType", "Master") + Tag("MasterNewsBaseURL", NewsBase() + "/")
            + Tag("MasterPublID", kPublisherId) + Tag("LastNewsId", "3");
        EXPECT_EQ(WriteBrandingFile(folder.Path().string(), plain), "");
        PublishVersion("[APPLICATION]\r\nVersion=2.01\r\n");
        server.Answer("/counter/actions.php", ServerAnswer::Text("BAD"));
        server.Answer("/news/getlastnews.php", [](const RecordedRequest& request) {
            return ServerAnswer::Text(request.Field("conttype") == "lastcode" ? "5^Autumn prices\xAFOK"
                                                                              : "5^Autumn prices^2024-09-01\xAF"
                                                                                "2^Holiday hours^2024-02-12\xAFOK");
        });
        AnswerNews("getnewsdetails.php", ServerAnswer::Text("$3Cp$3EHours$3C/p$3E\xAFOK"));
    }
};

} // namespace

// The balloon, clicked, opens the News window on the newest item, which is then read; reading
// an older one after it leaves the newest as the one read.
TEST_F(BrandingFileNews, TheBalloonOpensTheNewsOnTheNewestItemAndReadingItRewritesTheFile)
{
    auto window = Open(BrandingInfo{}, true);
    EXPECT_EQ(window->BrandingInfo.MasterPublID, kPublisherId);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->LMDMessageHint1->IsShowing(); }, 20000));
    EXPECT_EQ(window->LMDMessageHint1->Text(), "You've Got A Message!\r\nAutumn prices");

    int opened = 0;
    answerDialog = [&opened](QDialog& dialog) {
        auto& news = dynamic_cast<TfrmNews&>(dialog);
        news.show();
        ++opened;
        EXPECT_EQ(news.lvwItems->SelectedRow(), 0);
        EXPECT_EQ(news.lvwItems->model()->index(0, 1).data().toString(), "2024-09-01 (new)");
        EXPECT_EQ(news.lvwItems->model()->index(1, 1).data().toString(), "2024-02-12");
        QTest::mouseClick(news.lvwItems->viewport(), Qt::LeftButton, {}, news.lvwItems->RowRect(1).center());
        EXPECT_EQ(news.prfEditorNews->toPlainText(), "Hours");
        return 1;
    };
    // Clicked at once, while the start-up checks may still be asking their servers.
    // Through its native window, as a real click arrives.
    QWidget* balloon = window->LMDMessageHint1->Window();
    QTest::mouseClick(balloon->windowHandle(), Qt::LeftButton, {}, balloon->rect().center());
    EXPECT_FALSE(window->LMDMessageHint1->IsShowing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, 20000));
    EXPECT_EQ(ReadLastNewsId(folder.Path().string()), "5");
    const auto file = ReadBrandingFile(folder.Path().string());
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadBrandingText(BrandingLines(file->plain)).BrandingInfo.ApplicationName, "Counter Pro");
    EXPECT_TRUE(messages.shown.empty());
}
