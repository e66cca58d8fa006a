/*
 * Drives the news command end to end through NewsFixture. Each test scripts the loopback server's
 * answers for the list and detail scripts, sets the branding and the stored last-read id, then
 * calls CheckNews. ReadNews installs the handler that shows the news window, runs the test's
 * actions inside it, closes it and counts it in windowsOpened. Afterwards the tests compare the
 * messages shown, the requests the server recorded and the ids written back as read. Click and
 * DetailsAskedFor turn user clicks and recorded detail requests into plain steps and ids.
 */
#include "news/FNews.h"
#include "news/NewsCommands.h"
#include "news/NewsFixture.h"

#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <memory>

namespace {

// Three records, newest first. Fields are split by '^' as id, title and published date, each
// record ends in the 0xAF byte, and the reply closes with OK. The tests rely on row 0 being id 12
// and row 2 being id 10.
const char* kThreeItems = "12^Spring sale^2024-03-01\xAF"
                          "11^Price list^2024-02-11\xAF"
                          "10^Welcome^2024-01-10\xAFOK";

// The information box expected whenever a check ends with nothing to show. Its text comes from
// kNoNewsText, so the tests follow the command's own wording.
Message NoNews()
{
    return {kNoNewsText, MessageKind::Information, MessageButtons::Ok};
}

// The warning expected when the list request fails or its reply is unusable: INVALIDNEWS, resets,
// closed connections, a 503, or an HTML page.
Message Trouble()
{
    return {"There is a trouble accessing the news site. Contact your provider.", MessageKind::Warning,
        MessageButtons::Ok};
}

// Adds a scripted user for the news dialog, plus helpers that read back what the dialog asked the
// server.
class NewsCommand : public NewsFixture {
protected:
    // Plays the user in the news window: it is shown, `play` runs, then "Close" is pressed.
    void ReadNews(std::function<void(TfrmNews&)> play)
    {
        // The lambda captures play by value, so it outlives this call and runs once for every
        // dialog handed to answerDialog. Because play is a void lambda, an ASSERT inside it leaves
        // only play; Close is still clicked and the dialog still returns a result.
        answerDialog = [this, play](QDialog& dialog) {
            // The reference dynamic_cast throws std::bad_cast if any other dialog arrives, so the
            // test fails instead of driving the wrong window.
            auto& news = dynamic_cast<TfrmNews&>(dialog);
            news.show();
            // Waiting for exposure gives the view real geometry before RowRect is used for clicks.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&news));
            windowsOpened++;
            play(news);
            news.btnExit->click();
            return news.result();
        };
    }

    // A click on the row, as the user makes it.
    static void Click(TfrmNews& news, int row)
    {
        // Scrolling first is needed because a row outside the viewport, such as row 99999 of
        // 100000, has a rectangle the click would miss.
        news.lvwItems->scrollTo(news.lvwItems->model()->index(row, 0));
        // The click lands on the viewport at the row's centre, so the selection goes through the
        // view's own mouse handling instead of a direct setCurrentIndex.
        QTest::mouseClick(news.lvwItems->viewport(), Qt::LeftButton, {}, news.lvwItems->RowRect(row).center());
    }

    // Returns the newsid of each detail request in the order the server received them. The server
    // keeps every request across checks, so callers compare slices of this list.
    std::vector<std::string> DetailsAskedFor() const
    {
        std::vector<std::string> ids;
        for (const RecordedRequest& request : RequestsTo("/news/getnewsdetails.php"))
            ids.push_back(request.Field("newsid"));
        return ids;
    }

    // Grows by one for each dialog shown and is never reset. Tests therefore snapshot it before a
    // call, as the retry test does.
    int windowsOpened = 0;
};

} // namespace

// Four brandings without a news tier: none, Free, a lower-case master, and Gold with an empty
// publisher id. The lower-case case shows that only the exact tier name opens the news.
TEST_F(NewsCommand, WithoutANewsTierSendsNothingAndSaysThereIsNoNews)
{
    BrandingInfo free = Branding("Free");
    BrandingInfo lowerCase = Branding("master");
    BrandingInfo noPublisher = Branding("Gold");
    noPublisher.GoldPublID = "";
    for (const BrandingInfo& tried : {BrandingInfo{}, free, lowerCase, noPublisher}) {
        // Clearing the messages each pass makes the equality mean exactly one NoNews box per
        // branding. The streamed BranderType names the failing case.
        messages.shown.clear();
        branding = tried;
        CheckNews();
        EXPECT_EQ(messages.shown, std::vector<Message>{NoNews()}) << tried.BranderType;
    }
    // This is checked once after all four passes, so none of the brandings may send any request.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(NewsCommand, AnEmptyListOrAFailedOneOpensNoWindow)
{
    const Message publisherTrouble{
        "There is a trouble with the Publisher Id. Contact your provider.", MessageKind::Warning, MessageButtons::Ok};
    // Two cases count as no news: OK alone, and empty records followed by a trailing CRLF. The
    // error words map to two different warnings.
    const std::vector<std::pair<ServerAnswer, std::vector<Message>>> cases{
        {ServerAnswer::Text("OK"), {NoNews()}},
        {ServerAnswer::Text("\xAF\xAFOK\r\n"), {NoNews()}},
        {ServerAnswer::Text("INVALIDUSER"), {publisherTrouble}},
        {ServerAnswer::Text("INVALIDNEWS"), {Trouble()}},
    };
    // A stale entry is seeded so that the first case proves a failed or empty check clears
    // newsList; the later cases show it stays empty.
    newsList = {"stale^item^x"};
    // A no-op play still counts and closes any window that opens, so the final zero proves that
    // none opened.
    ReadNews([](TfrmNews&) {});
    for (const auto& [answer, expected] : cases) {
        messages.shown.clear();
        AnswerNews("getlastnews.php", answer);
        CheckNews();
        EXPECT_EQ(messages.shown, expected);
        EXPECT_TRUE(newsList.empty());
    }
    EXPECT_EQ(windowsOpened, 0);
}

// A failed press used to follow its warning with "There's no news for this application!",
// which stayed on screen after the warning was closed: the user, his server back, pressed
// News and read it as the answer. A failed press says only why; every press asks.
TEST_F(NewsCommand, AfterAFailedPressTheNextOneAsksTheServerAgain)
{
    // This answers the page the window fetches for its newest item once a list finally arrives.
    AnswerNews("getnewsdetails.php", ServerAnswer::Text("page\xAFOK"));
    ReadNews([](TfrmNews&) {});
    // The outages are a reset, a connection closed without reply, an empty 503, and an HTML body
    // with the default status. Each must produce only the Trouble warning.
    for (ServerAnswer outage : {ServerAnswer::Reset(), ServerAnswer::CloseWithoutAnswer(),
             ServerAnswer::Text("", 503), ServerAnswer::Text("<html>Service Unavailable</html>")}) {
        AnswerNews("getlastnews.php", outage);
        messages.shown.clear();
        CheckNews();
        EXPECT_EQ(messages.shown, std::vector<Message>{Trouble()});

        AnswerNews("getlastnews.php", ServerAnswer::Text(kThreeItems));
        messages.shown.clear();
        // These snapshots are taken before the good press. Each count must grow by exactly one, so
        // the press after a failure asked the server again and opened one window.
        const auto asked = RequestsTo("/news/getlastnews.php").size();
        const int opened = windowsOpened;
        CheckNews();
        EXPECT_EQ(RequestsTo("/news/getlastnews.php").size(), asked + 1);
        EXPECT_EQ(windowsOpened, opened + 1);
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST_F(NewsCommand, TheWindowOpensOnTheNewestItemAndMarksTheUnreadOnes)
{
    AnswerNews("getlastnews.php", ServerAnswer::Text(kThreeItems));
    // The page arrives with $-escaped markup and must be shown as the plain text Spring.
    AnswerNews("getnewsdetails.php", ServerAnswer::Text("$3Cp$3ESpring$3C/p$3E\xAFOK"));
    // Under Platinum branding, both the list request and the detail request are expected to carry
    // prodtype BP.
    branding = Branding("Platinum");
    // With 11 stored as last read, only 12 lies above it. Only 12 gets the "(new)" suffix and a
    // bold title; 11 and 10 stay plain.
    storedNewsId = "11";
    ReadNews([](TfrmNews& news) {
        EXPECT_EQ(news.windowTitle(), "News");
        // Exact pixel sizes pin the layout of the window, the Close button, the date column and
        // the splitter handle.
        EXPECT_EQ(news.size(), QSize(682, 411));
        ASSERT_EQ(news.lvwItems->RowCount(), 3);
        const auto* model = news.lvwItems->model();
        EXPECT_EQ(model->columnCount(), 2); // the id has no column
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "News Title");
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Published");
        EXPECT_EQ(news.lvwItems->header()->sectionSize(1), 160);
        EXPECT_EQ(news.lvwItems->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Only the item above the one read last is new.
        const std::vector<std::pair<QString, QString>> shown{
            {"Spring sale", "2024-03-01 (new)"}, {"Price list", "2024-02-11"}, {"Welcome", "2024-01-10"}};
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(model->index(row, 0).data().toString(), shown[row].first);
            EXPECT_EQ(model->index(row, 1).data().toString(), shown[row].second);
            EXPECT_EQ(model->index(row, 0).data(Qt::FontRole).value<QFont>().bold(), row == 0);
        }
        // Although the id has no column, it stays in the row data, as RowAt(2) gives "10".
        EXPECT_EQ(news.lvwItems->RowAt(2).id, "10");
        // On opening, the newest row is selected and its page fetched. This is why the only detail
        // request below is for 12.
        EXPECT_EQ(news.lvwItems->SelectedRow(), 0);
        EXPECT_EQ(news.prfEditorNews->toPlainText(), "Spring");
        EXPECT_EQ(news.btnExit->text(), "Close");
        EXPECT_EQ(news.btnExit->size(), QSize(97, 20));
        EXPECT_EQ(news.splitter->handleWidth(), 10);
    });
    CheckNews();
    EXPECT_EQ(windowsOpened, 1);
    EXPECT_EQ(DetailsAskedFor(), std::vector<std::string>{"12"});
    EXPECT_EQ(RequestsTo("/news/getnewsdetails.php")[0].Field("prodtype"), "BP");
    EXPECT_TRUE(messages.shown.empty());
    const auto list = RequestsTo("/news/getlastnews.php");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Field("prodtype"), "BP");
    // The three parsed items stay in newsList after the window is closed.
    EXPECT_EQ(newsList.size(), 3u);
}

// Reading item 12 and then item 10 used to store 10, and the next start announced 12 again:
// only an id above every one read before is stored.
TEST_F(NewsCommand, ReadingAnItemShowsItsPageAndStoresOnlyTheHighestIdRead)
{
    AnswerNews("getlastnews.php", ServerAnswer::Text(kThreeItems));
    // The handler echoes the requested newsid into the page, so the shown text proves which item
    // was fetched.
    server.Answer("/news/getnewsdetails.php", [](const RecordedRequest& request) {
        return ServerAnswer::Text("$3Cp$3EItem " + request.Field("newsid") + "$3C/p$3E\xAFOK");
    });
    struct Case {
        const char* stored;
        std::vector<std::string> written;
    };
    // Each stored value is paired with the ids expected to be written. Reading 12, 10 and 11 with
    // "11" stored writes only 12, since 10 and 11 do not exceed it. With "12" or "40" stored,
    // nothing is written. A non-numeric "ten" acts like nothing stored.
    for (const Case& c : {Case{"", {"12"}}, Case{"11", {"12"}}, Case{"12", {}}, Case{"40", {}}, Case{"ten", {"12"}}}) {
        SCOPED_TRACE(c.stored);
        storedNewsId = c.stored;
        writtenNewsIds.clear();
        // DetailsAskedFor grows across passes, so this count marks where this pass's requests
        // begin. The cast suits iterator arithmetic.
        const auto askedBefore = static_cast<std::ptrdiff_t>(DetailsAskedFor().size());
        ReadNews([](TfrmNews& news) {
            EXPECT_EQ(news.prfEditorNews->toPlainText(), "Item 12");
            Click(news, 2);
            EXPECT_EQ(news.lvwItems->SelectedRow(), 2);
            EXPECT_EQ(news.prfEditorNews->toPlainText(), "Item 10");
            Click(news, 1);
            EXPECT_EQ(news.prfEditorNews->toPlainText(), "Item 11");
            // After each fetch, Busy must be false and every widget, viewports included, must be
            // back to the arrow cursor.
            EXPECT_FALSE(news.Busy);
            for (QWidget* widget : std::initializer_list<QWidget*>{&news, news.lvwItems, news.prfEditorNews,
                     news.lvwItems->viewport(), news.prfEditorNews->viewport()})
                EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);
        });
        CheckNews();
        const std::vector<std::string> asked = DetailsAskedFor();
        EXPECT_EQ(std::vector<std::string>(asked.begin() + askedBefore, asked.end()),
            (std::vector<std::string>{"12", "10", "11"}));
        EXPECT_EQ(writtenNewsIds, c.written);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(NewsCommand, ArrowKeysStepOnFromTheNewestItem)
{
    AnswerNews("getlastnews.php", ServerAnswer::Text(kThreeItems));
    AnswerNews("getnewsdetails.php", ServerAnswer::Text("page\xAFOK"));
    ReadNews([](TfrmNews& news) {
        // The keys only reach the list if the window is active and the list has focus, so both are
        // asserted before typing.
        news.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&news));
        news.lvwItems->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(news.lvwItems->hasFocus());
        // Up on row 0 keeps the selection and fetches nothing. The detail requests below are only
        // 12 from the opening and 11 from Down.
        QTest::keyClick(news.lvwItems, Qt::Key_Up);
        EXPECT_EQ(news.lvwItems->SelectedRow(), 0);
        QTest::keyClick(news.lvwItems, Qt::Key_Down);
        EXPECT_EQ(news.lvwItems->SelectedRow(), 1);
    });
    CheckNews();
    EXPECT_EQ(DetailsAskedFor(), (std::vector<std::string>{"12", "11"}));
    EXPECT_EQ(writtenNewsIds, std::vector<std::string>{"12"});
}

TEST_F(NewsCommand, ABadEscapeShowsAnEmptyPageAndStillStoresTheId)
{
    AnswerNews("getlastnews.php", ServerAnswer::Text(kThreeItems));
    // The reply holds an escape that does not decode, for every item, including 12 fetched on
    // opening.
    AnswerNews("getnewsdetails.php", ServerAnswer::Text("$3Cp$3Ebroken$Z1\xAFOK"));
    ReadNews([](TfrmNews& news) {
        // A known page is set first, so an empty result shows the bad page replaced it instead of
        // leaving the old one.
        news.prfEditorNews->setHtml("<p>before</p>");
        Click(news, 1);
        EXPECT_EQ(news.prfEditorNews->toPlainText(), "");
    });
    // Even though the page could not be shown, 12 is above the stored 10 and is still written as
    // read.
    storedNewsId = "10";
    CheckNews();
    EXPECT_EQ(writtenNewsIds, (std::vector<std::string>{"12"}));
}

TEST_F(NewsCommand, AFailedContentRequestWarnsAndKeepsThePageAndTheStoredId)
{
    // Each failure gets its own warning. The unrecognised text "Server busy" shows nothing at all.
    const std::vector<std::pair<ServerAnswer, std::vector<Message>>> cases{
        {ServerAnswer::Text("INVALIDNEWS"),
            {{"There is a trouble with this news. Contact your provider.", MessageKind::Warning, MessageButtons::Ok}}},
        {ServerAnswer::Reset(),
            {{"There is a trouble accessing the news site. Contact your provider.", MessageKind::Warning,
                MessageButtons::Ok}}},
        {ServerAnswer::Text("Server busy"), {}},
    };
    AnswerNews("getlastnews.php", ServerAnswer::Text(kThreeItems));
    for (const auto& [answer, expected] : cases) {
        messages.shown.clear();
        AnswerNews("getnewsdetails.php", answer);
        ReadNews([](TfrmNews& news) {
            news.prfEditorNews->setHtml("<p>before</p>");
            Click(news, 0);
            EXPECT_EQ(news.prfEditorNews->toPlainText(), "before");
            EXPECT_FALSE(news.Busy);
        });
        CheckNews();
        EXPECT_EQ(messages.shown, expected);
    }
    // writtenNewsIds is not cleared between passes, so this one check covers all three. Not even
    // the newest item, fetched on opening with a failing answer, is stored.
    EXPECT_TRUE(writtenNewsIds.empty());
}

TEST_F(NewsCommand, TheSelectionStaysPutWhileTheContentIsFetched)
{
    // The opening fetch for 12 answers at once. After play sets windowUp, the next detail request
    // is held until the gate opens.
    AnswerNews("getlastnews.php", ServerAnswer::Text(kThreeItems));
    // Once the window is up, the content of the item clicked waits for the clicks that come
    // inside its request.
    AnswerGate clicked;
    // The flag is shared by pointer so that the handler copy kept by the server sees the value
    // play sets. Being atomic allows it to be read outside the test's own call.
    auto windowUp = std::make_shared<std::atomic<bool>>(false);
    server.Answer("/news/getnewsdetails.php", [clicked, windowUp](const RecordedRequest&) {
        ServerAnswer answer = ServerAnswer::Text("$3Cp$3Ea$3C/p$3E\xAFOK");
        return *windowUp ? answer.HeldBy(clicked) : answer;
    });
    bool clickedDuringTheRequest = false;
    ReadNews([&](TfrmNews& news) {
        *windowUp = true;
        // This timer fires while the click on row 1 waits for its held request. During the fetch,
        // the window must be Busy with wait cursors. A click on row 2 and a Down key must leave
        // row 1 selected. Then the gate is opened.
        QTimer::singleShot(150, &news, [&] {
            clickedDuringTheRequest = true;
            EXPECT_TRUE(news.Busy);
            for (QWidget* widget : std::initializer_list<QWidget*>{&news, news.lvwItems, news.prfEditorNews,
                     news.lvwItems->viewport(), news.prfEditorNews->viewport()})
                EXPECT_EQ(widget->cursor().shape(), Qt::WaitCursor);
            Click(news, 2);
            QTest::keyClick(news.lvwItems, Qt::Key_Down);
            EXPECT_EQ(news.lvwItems->SelectedRow(), 1);
            EXPECT_TRUE(http.Busy());
            clicked.Open();
        });
        // This starts the held fetch for 11. The call returns only after the timer has run and the
        // request has ended, which is why the arrow cursor is expected right after.
        Click(news, 1);
        EXPECT_EQ(news.lvwItems->SelectedRow(), 1);
        EXPECT_EQ(news.lvwItems->currentIndex().row(), 1);
        EXPECT_EQ(news.cursor().shape(), Qt::ArrowCursor);
    });
    CheckNews();
    EXPECT_TRUE(clickedDuringTheRequest);
    // The clicks made during the fetch sent no detail request of their own.
    EXPECT_EQ(DetailsAskedFor(), (std::vector<std::string>{"12", "11"}));
    EXPECT_EQ(writtenNewsIds, std::vector<std::string>{"12"});
    EXPECT_FALSE(http.Busy());
}

TEST_F(NewsCommand, ShortRecordsShowTheirMissingFieldsEmpty)
{
    // The second record, "8" alone, gives an id with no title. The third starts with '^', so its
    // id is empty.
    AnswerNews("getlastnews.php",
        ServerAnswer::Text("7^No date^\xAF"
                           "8\xAF^Anonymous^today\xAFOK"));
    ReadNews([](TfrmNews& news) {
        ASSERT_EQ(news.lvwItems->RowCount(), 3);
        EXPECT_EQ(news.lvwItems->RowAt(0).title, "No date");
        EXPECT_EQ(news.lvwItems->RowAt(0).published, "");
        EXPECT_EQ(news.lvwItems->RowAt(1).id, "8");
        EXPECT_EQ(news.lvwItems->RowAt(1).title, "");
        EXPECT_EQ(news.lvwItems->RowAt(2).id, "");
        EXPECT_EQ(news.lvwItems->RowAt(2).title, "Anonymous");
    });
    CheckNews();
}

TEST_F(NewsCommand, OneHundredThousandItemsStayUsable)
{
    std::string reply;
    // Ids run from 100000 down to 1, so the last row, 99999, holds id 1.
    for (int i = 100000; i > 0; --i)
        reply += std::to_string(i) + "^Item number " + std::to_string(i) + "^2024-01-01\xAF";
    reply += "OK";
    AnswerNews("getlastnews.php", ServerAnswer::Text(reply));
    AnswerNews("getnewsdetails.php", ServerAnswer::Text("last\xAFOK"));
    ReadNews([](TfrmNews& news) {
        ASSERT_EQ(news.lvwItems->RowCount(), 100000);
        Click(news, 99999);
        EXPECT_EQ(news.lvwItems->SelectedRow(), 99999);
        EXPECT_EQ(news.prfEditorNews->toPlainText(), "last");
    });
    CheckNews();
    // Only the newest id, opened first, is written. Clicking id 1 is not above it.
    EXPECT_EQ(writtenNewsIds, std::vector<std::string>{"100000"});
}

TEST_F(NewsCommand, AHugeTitleIsCutForTheScreenButItsIdTravelsWhole)
{
    // A 1 MiB title and a 300-digit id that no integer type holds. The id must still be sent
    // whole, as text.
    const std::string title(1 << 20, 'T');
    const std::string id = std::string(300, '9');
    AnswerNews("getlastnews.php", ServerAnswer::Text(id + "^" + title + "^now\xAFOK"));
    AnswerNews("getnewsdetails.php", ServerAnswer::Text("ok page\xAFOK"));
    ReadNews([&](TfrmNews& news) {
        // The displayed title is cut below 2000 characters, while RowAt keeps the full string.
        EXPECT_LT(news.lvwItems->model()->index(0, 0).data().toString().size(), 2000);
        EXPECT_EQ(news.lvwItems->RowAt(0).title, title);
        Click(news, 0);
    });
    CheckNews();
    EXPECT_EQ(DetailsAskedFor(), std::vector<std::string>{id});
}

TEST_F(NewsCommand, ALinkInAnItemOpensInTheBrowser)
{
    AnswerNews("getlastnews.php", ServerAnswer::Text(kThreeItems));
    ReadNews([](TfrmNews& news) {
        // Three anchors are emitted. Only the http address reaches launcher.started; the file URL
        // and the option-like string are not handed on.
        emit news.prfEditorNews->anchorClicked(QUrl("file:///etc/passwd"));
        emit news.prfEditorNews->anchorClicked(QUrl("http://reseller.example/offer"));
        emit news.prfEditorNews->anchorClicked(QUrl("--new-window"));
    });
    CheckNews();
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].second, "http://reseller.example/offer");
}
