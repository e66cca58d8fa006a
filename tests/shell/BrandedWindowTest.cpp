/*
 * Tests for the main window's branding. Each test writes a branding file, which
 * `WriteBrandingFile` encrypts into the folder, and may add banner, skin and icon files beside it.
 * It then builds a `TfrmMain` over that folder through `Open` and checks the caption, toolbar,
 * welcome page, banner, links, style sheet, icon and About box the window ends up with. The
 * fixture routes the window's side effects into its own members: started programs go to
 * `launcher`, random draws are answered from `picks` and recorded in `counts`, and modal dialogs
 * go to `answerDialog`. Files must be written before `Open`, since the checks made right after
 * construction already see their contents.
 */
#include "branding/BannerPanel.h"
#include "branding/BrandingFile.h"
#include "branding/LinkPanel.h"
#include "branding/SkinFile.h"
#include "container/AesLib.h"
#include "container/SevenZip.h"
#include "shell/FAbout.h"
#include "shell/FMain.h"
#include "shell/MainToolbar.h"
#include "shell/WelcomePage.h"
#include "shell/WindowPages.h"
#include "stats/StatisticsPanel.h"
#include "support/AppContextBuilder.h"
#include "support/FakeLauncher.h"
#include "support/GifWriter.h"
#include "support/Pictures.h"
#include "support/TempDir.h"
#include "ui/LinkListView.h"
#include "ui/Skin.h"
#include "ui/StatusBar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>

namespace {

// Builds one entry of the plain branding text. For example, `Tag("AffiliateID", "77")` gives
// `<%%AffiliateID%%>77<%%/AffiliateID%%>` followed by CR LF, so concatenated tags form a
// multi-line file.
std::string Tag(const std::string& key, const std::string& value)
{
    return "<%%" + key + "%%>" + value + "<%%/" + key + "%%>\r\n";
}

// Lays out a skin file as two 32-bit little-endian words, the format and the compressed length,
// followed by the `qCompress` output. For format 3 and 100 compressed bytes the header is 03 00 00
// 00 64 00 00 00.
std::string SkinFileOf(const QString& styleSheet, std::int32_t format = 3)
{
    // Made with Qt's own compressor: the layout a reseller's tools produce.
    const QByteArray data = qCompress(styleSheet.toUtf8());
    std::string file;
    // Each value is written least significant byte first, one shift of 8 bits per byte.
    for (const std::uint32_t value : {static_cast<std::uint32_t>(format), static_cast<std::uint32_t>(data.size())})
        for (int index = 0; index < 4; ++index)
            file.push_back(static_cast<char>((value >> (8 * index)) & 0xff));
    // `qCompress` data already begins with its own size prefix, so the length word counts that
    // prefix too.
    return file + data.toStdString();
}

// Fixture that owns the temporary program folder and the fakes the window is built with; each
// `Open` reads whatever files the folder holds at that moment.
class BrandedWindow : public testing::Test {
protected:
    // `WriteBrandingFile` reports failure as a non-empty message, so an empty string means the
    // encrypted branding file was written into the folder.
    void Brand(const std::string& plain) { ASSERT_EQ(WriteBrandingFile(folder.Path().string(), plain), ""); }
    // Writes raw bytes under a file name in the program folder, for banner, skin, icon or
    // deliberately damaged branding files.
    void Put(const std::string& name, const std::string& bytes) { WriteWholeFile(folder.File(name), bytes); }

    // Each call builds a fresh window; the launcher and `counts` are shared, so their records
    // accumulate across windows opened in one test unless cleared.
    std::unique_ptr<TfrmMain> Open(const std::string& welcomeText = {})
    {
        // The dialog hook looks up `answerDialog` when a dialog is shown, so a test may set it
        // after `Open`; without one every dialog answers 0 at once instead of blocking.
        return std::make_unique<TfrmMain>(
            AppContextBuilder(folder.Path().string())
                .Launcher(launcher)
                .Dialogs([this](QDialog& dialog) { return answerDialog ? answerDialog(dialog) : 0; })
                .Random([this](unsigned count) {
                    // Every draw's range is recorded, so tests can check how many choices the
                    // window drew from and in what order.
                    counts.push_back(count);
                    // An exhausted queue answers 0. For example, picks {1} then two draws give 1
                    // and then 0.
                    const unsigned answer = picks.empty() ? 0 : picks.front();
                    if (!picks.empty())
                        picks.pop_front();
                    return answer;
                })
                .WelcomeText(welcomeText)
                .Build());
    }

    // Shown and active, so keys reach it as they reach a window the user works in.
    static void ShowActive(TfrmMain& window)
    {
        // Showing alone is not enough: key events go to the focus widget of the active window, so
        // the test waits for the window system to activate it.
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Temporary folder standing in for the program's directory; every branding, banner, skin and
    // icon file is written here.
    TempDir folder;
    // Records each program start as a (program, address) pair, and each opened address separately
    // in `opened`.
    FakeLauncher launcher;
    // Answers for the window's random draws, taken front first.
    std::deque<unsigned> picks;
    // The range of each random draw, in the order the window made them.
    std::vector<unsigned> counts;
    // Handler for any modal dialog the window shows; its return value becomes the dialog's result.
    std::function<int(QDialog&)> answerDialog;
};

// Holds two welcome pages and two links but no banners. AffiliateURL carries the %%AFFILIATEID%%
// placeholder, which the window replaces with the AffiliateID value.
const std::string kFullBranding = Tag("ApplicationName", "Counter Pro") + Tag("BranderCode", "CP7")
    + Tag("BranderType", "Gold") + Tag("AffiliateURL", "http://aff.example/?a=%%AFFILIATEID%%")
    + Tag("AffiliateID", "77") + Tag("GoldNewsBaseURL", "http://news.example") + Tag("GoldPublID", "12")
    + Tag("MakeMoneyButton", "Partner Program") + Tag("AppHelpURL", "http://help.example")
    + Tag("CopyrightYears", "2003-2008") + Tag("CopyrightCompany", "Reseller Ltd")
    + Tag("AboutText", "First line\r\nSecond line\r\nThird line") + Tag("Welcome1", "<h1>Hello one</h1>")
    + Tag("Welcome2", "<h1>Hello two</h1>") + Tag("Link1", "Reseller^http://reseller.example")
    + Tag("Link2", "Forum^http://forum.example");

TEST_F(BrandedWindow, ShowsTheResellersNameButtonsAndPickedWelcomePage)
{
    // The draws {2, 2, 1} come from the two welcome pages first: answer 1 selects Welcome2. The
    // later draws of 2 and 1 follow the two links.
    Brand(kFullBranding);
    picks = {1, 0, 0};
    auto window = Open();
    EXPECT_EQ(counts, (std::vector<unsigned>{2, 2, 1}));
    // The caption is the branded application name followed by " v2.01".
    EXPECT_EQ(window->windowTitle(), "Counter Pro v2.01");
    EXPECT_EQ(window->BrandingInfo.AffiliateURL, "http://aff.example/?a=77");
    EXPECT_EQ(window->BrandingInfo.AboutText, "First line\r\nSecond line\r\nThird line");
    EXPECT_FALSE(window->Toolbar().btnNews->isHidden());
    EXPECT_EQ(window->Toolbar().btnMakeMoney->text(), "Partner Program");
    EXPECT_EQ(window->WelcomeText, "<h1>Hello two</h1>");
    EXPECT_EQ(window->IconFileName, "main.ico");
    // The timer waits while a welcome page is pending; leaving that page starts it.
    EXPECT_FALSE(window->Timer1->isActive());

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(Pages(*window).currentWidget(), window->Welcome());
    EXPECT_EQ(window->Welcome()->prfWelcome->toPlainText(), "Hello two");
    EXPECT_EQ(window->Welcome()->bsSkinButton1->text(), "Thanks, just show me the main application");
    EXPECT_TRUE(window->Banner().isHidden()); // no banners in this package

    // Each button starts the launcher with one address, in click order: the affiliate address
    // after substitution, then the help address.
    window->Toolbar().btnMakeMoney->click();
    window->Toolbar().bsSkinSpeedButton2->click();
    ASSERT_EQ(launcher.started.size(), 2u);
    EXPECT_EQ(launcher.started[0].second, "http://aff.example/?a=77");
    EXPECT_EQ(launcher.started[1].second, "http://help.example");
}

// A container made with another password says nothing the program can trust either: the window
// is the one without a branding file, not one with an empty name.
TEST_F(BrandedWindow, AContainerOfAnotherPasswordIsNotUsed)
{
    // Encrypts the full branding with a foreign password, so the container is well formed but
    // cannot be opened with the program's key.
    std::string container;
    {
        TEncryption foreign("not the program's password", 4096);
        MemoryReadStream source(kFullBranding);
        MemoryWriteStream destination(container);
        ASSERT_TRUE(foreign.Encrypt(source, destination));
    }
    Put("dbsettings.dat", container);
    auto window = Open();
    // The default caption has no version suffix, unlike a branded one.
    EXPECT_EQ(window->windowTitle(), "Tallywick");
    EXPECT_FALSE(window->Toolbar().btnNews->isHidden());
    EXPECT_EQ(window->Toolbar().btnMakeMoney->text(), "Make Money");
    EXPECT_FALSE(window->Banner().isHidden());
    EXPECT_FALSE(window->Links().isHidden());
    // With no welcome page the timer is already running after construction.
    EXPECT_TRUE(window->Timer1->isActive());
    // No draws at all: nothing from the foreign container reached welcome, banner or link
    // selection.
    EXPECT_TRUE(counts.empty());
    // The rejected file is left exactly as written.
    EXPECT_EQ(ReadWholeFile(folder.File("dbsettings.dat")), container);
}

// One flipped bit anywhere in the data, and nothing of it can be trusted: the window is the one
// without a branding file, and the file stays for the reseller to mend.
TEST_F(BrandedWindow, AContainerThatFailsItsAuthenticationIsNotUsed)
{
    // Opened before any branding file exists, this window is the reference for the unbranded
    // state.
    auto plainWindow = Open();
    Brand(kFullBranding);
    std::string container = ReadWholeFile(folder.File("dbsettings.dat"));
    // XOR with 0x10 flips one bit of the middle byte; for a 200-byte container that is byte 100.
    container[container.size() / 2] ^= 0x10;
    Put("dbsettings.dat", container);

    auto window = Open();
    EXPECT_EQ(window->windowTitle(), "Tallywick");
    EXPECT_EQ(window->windowTitle(), plainWindow->windowTitle());
    EXPECT_EQ(window->Toolbar().btnNews->isHidden(), plainWindow->Toolbar().btnNews->isHidden());
    EXPECT_EQ(window->Toolbar().btnMakeMoney->text(), "Make Money");
    EXPECT_EQ(window->Banner().isHidden(), plainWindow->Banner().isHidden());
    EXPECT_EQ(window->Links().isHidden(), plainWindow->Links().isHidden());
    EXPECT_EQ(window->Links().lblLink1URL->text(), plainWindow->Links().lblLink1URL->text());
    EXPECT_EQ(Pages(*window).currentIndex(), Pages(*plainWindow).currentIndex());
    EXPECT_TRUE(counts.empty()) << "a welcome page, banner or link was picked from it";
    EXPECT_EQ(ReadWholeFile(folder.File("dbsettings.dat")), container);
}

TEST_F(BrandedWindow, AnyTextStillBringsTheWindowUp)
{
    // Each pair is plain branding text and the caption it must yield. Cases: 16 MiB (16 << 20
    // bytes) of filler before the tag, an unclosed tag, leading NUL bytes, nested tags of the same
    // name, and Latin-1 bytes after a 0xFF 0xFE prefix. Only the first and last yield a name; the
    // middle three give an empty name, so the caption is just " v2.01".
    const std::pair<std::string, QString> cases[] = {
        {std::string(16u << 20, 'A') + Tag("ApplicationName", "Deep"), "Deep v2.01"},
        {"<%%ApplicationName%%>never closed <%%Welcome1%%>w", " v2.01"},
        {std::string("\0\0\0", 3) + Tag("ApplicationName", "Hidden"), " v2.01"},
        {"<%%Link1%%><%%Link1%%>^<%%/Link1%%><%%/Link1%%>", " v2.01"},
        {"\xff\xfe<%%ApplicationName%%>\xe9t\xe9<%%/ApplicationName%%>", QString::fromUtf8("\xc3\xa9t\xc3\xa9 v2.01")},
    };
    // Each case overwrites the same branding file and must still build and expose a window.
    for (const auto& [plain, caption] : cases) {
        Brand(plain);
        auto window = Open();
        EXPECT_EQ(window->windowTitle(), caption);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
}

TEST_F(BrandedWindow, NewsButtonHiddenWhenTheTierDoesNotMatchExactly)
{
    // The lowercase tier and its news settings leave the news button hidden, so the tier name is
    // compared case-sensitively.
    Brand(Tag("BranderType", "gold") + Tag("GoldNewsBaseURL", "http://n") + Tag("GoldPublID", "1"));
    EXPECT_TRUE(Open()->Toolbar().btnNews->isHidden());
}

// The welcome path, whether the page came from a branding file or from the seam, in a window
// that the window system has activated or not (without a window manager nothing activates it).
TEST_F(BrandedWindow, WelcomePageLeadsToTheMainPageOnceAndStartsTheTimer)
{
    // Runs all six combinations of activation and the three ways off the welcome page; `name`
    // labels each failure, such as "1 inactive" for Return without activation.
    enum class Way { Button, Return, KeypadEnter };
    for (const bool active : {true, false}) {
        for (const Way way : {Way::Button, Way::Return, Way::KeypadEnter}) {
            const std::string name = std::to_string(static_cast<int>(way)) + (active ? " active" : " inactive");
            auto window = Open("<p>Welcome aboard</p>");
            EXPECT_FALSE(window->Timer1->isActive());
            if (active) {
                ShowActive(*window);
                EXPECT_EQ(QApplication::focusWidget(), window->Welcome()->prfWelcome);
            } else {
                window->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            }
            EXPECT_EQ(Pages(*window).currentWidget(), window->Welcome());
            EXPECT_EQ(window->Welcome()->prfWelcome->toPlainText(), "Welcome aboard");
            // The welcome browser holds the focus even when the window is not active, so Return
            // and keypad Enter reach it either way.
            EXPECT_EQ(window->focusWidget(), window->Welcome()->prfWelcome);
            EXPECT_FALSE(window->Timer1->isActive());

            // Each way must switch to the main page and start the timer exactly once.
            switch (way) {
            case Way::Button: QTest::mouseClick(window->Welcome()->bsSkinButton1, Qt::LeftButton); break;
            case Way::Return: QTest::keyClick(window->Welcome()->prfWelcome, Qt::Key_Return); break;
            case Way::KeypadEnter:
                QTest::keyClick(window->Welcome()->prfWelcome, Qt::Key_Enter, Qt::KeypadModifier);
                break;
            }
            EXPECT_EQ(Pages(*window).currentWidget(), MainPage(*window)) << name;
            EXPECT_TRUE(window->Timer1->isActive()) << name;

            // No way back: Enter on the main page leaves it where it is and starts nothing.
            window->Timer1->stop();
            // Return on the page list and keypad Enter on the window itself both go to widgets of
            // the main page, which must ignore them.
            QTest::keyClick(window->Statistics().lvwPages, Qt::Key_Return);
            QTest::keyClick(window.get(), Qt::Key_Enter, Qt::KeypadModifier);
            EXPECT_EQ(Pages(*window).currentWidget(), MainPage(*window)) << name;
            EXPECT_FALSE(window->Timer1->isActive()) << name;
            EXPECT_TRUE(window->Welcome()->isHidden()) << name;
        }
    }
}

TEST_F(BrandedWindow, WelcomeLinksGoToTheBrowserWhenTheyAreWebOrMailAddresses)
{
    // Four links in four paragraphs: only the http and mailto ones may reach the launcher.
    auto window = Open("<p><a href=\"http://reseller.example/offer\">Offer</a></p>"
                       "<p><a href=\"mailto:sales@reseller.example\">Mail us</a></p>"
                       "<p><a href=\"file:///etc/passwd\">File</a></p>"
                       "<p><a href=\"javascript:alert(1)\">Script</a></p>");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTextBrowser* view = window->Welcome()->prfWelcome;
    for (int paragraph = 0; paragraph < 4; ++paragraph) {
        // Cursor at the start of the paragraph, moved one character in so the click lands on the
        // link text rather than its edge.
        QTextCursor insideTheLink(view->document()->findBlockByNumber(paragraph));
        insideTheLink.movePosition(QTextCursor::NextCharacter);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(insideTheLink).center());
    }
    // Both permitted links start the same browser program; the file and javascript links start
    // nothing.
    const std::vector<std::pair<std::string, std::string>> opened{
        {"/usr/bin/browser", "http://reseller.example/offer"}, {"/usr/bin/browser", "mailto:sales@reseller.example"}};
    EXPECT_EQ(launcher.started, opened);
    // Clicking a link does not leave the welcome page.
    EXPECT_EQ(Pages(*window).currentWidget(), window->Welcome());
}

TEST_F(BrandedWindow, WithoutAWelcomePageTheWelcomePageIsGone)
{
    // A branding file with a name but no welcome page starts the timer at construction and drops
    // the welcome page from the stack.
    Brand(Tag("ApplicationName", "No Welcome"));
    auto window = Open();
    EXPECT_TRUE(window->Timer1->isActive());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(Pages(*window).count(), 1);
    EXPECT_EQ(Pages(*window).currentWidget(), MainPage(*window));
}

// One banner scenario for the parameterised test.
struct BannerCase {
    const char* name;
    std::string imageName; // field 1 of the entry
    // An empty string means no banner1.dat is written at all.
    std::string bytes; // the banner file; empty: no file
    // Which label should show the banner: the still-image one, the animated one, or neither with
    // the panel hidden.
    enum { Still, Animated, Hidden } shown;
    // Expected size of the shown label; the panel is then 10 pixels taller than it.
    QSize size;
};

// Lets gtest print the case's name in failure output instead of the raw bytes of its fields.
void PrintTo(const BannerCase& c, std::ostream* out)
{
    *out << c.name;
}

class BannerCases : public BrandedWindow, public testing::WithParamInterface<BannerCase> { };

// The entry's display name decides how banner1.dat is decoded. Bytes that do not match the named
// format, such as PNG bytes named .gif, hide the banner instead of showing it.
TEST_P(BannerCases, ShowTheBannerFileAsItsDisplayNameSays)
{
    const BannerCase& c = GetParam();
    // Banner entries have the form display name ^ address.
    Brand(Tag("Banner1", c.imageName + "^http://banner.example"));
    if (!c.bytes.empty())
        Put("banner1.dat", c.bytes);
    auto window = Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->BannerImageName, c.imageName);
    switch (c.shown) {
    case BannerCase::Hidden: EXPECT_TRUE(window->Banner().isHidden()); break;
    case BannerCase::Animated:
        EXPECT_FALSE(window->Banner().isHidden());
        EXPECT_TRUE(window->Banner().gifBanner->isVisible());
        EXPECT_FALSE(window->Banner().imgBanner->isVisible());
        ASSERT_NE(window->Banner().gifBanner->movie(), nullptr);
        EXPECT_EQ(window->Banner().gifBanner->movie()->state(), QMovie::Running);
        EXPECT_EQ(window->Banner().gifBanner->size(), c.size);
        // Panel height is the picture height plus 10, for example 30 + 10 = 40 for the GIF.
        EXPECT_EQ(window->Banner().height(), c.size.height() + 10);
        break;
    case BannerCase::Still:
        EXPECT_FALSE(window->Banner().isHidden());
        EXPECT_TRUE(window->Banner().imgBanner->isVisible());
        EXPECT_FALSE(window->Banner().gifBanner->isVisible());
        EXPECT_EQ(window->Banner().imgBanner->pixmap().size(), c.size);
        EXPECT_EQ(window->Banner().imgBanner->size(), c.size);
        EXPECT_EQ(window->Banner().height(), c.size.height() + 10);
        break;
    }
    // Centred in the panel, whatever was shown.
    if (c.shown != BannerCase::Hidden) {
        // Both labels are centred, including the one not shown. With a panel 500 wide and a label
        // 120 wide, x is 250 - 60 = 190.
        for (QLabel* view : {window->Banner().imgBanner, window->Banner().gifBanner})
            EXPECT_EQ(view->x(), window->Banner().width() / 2 - view->width() / 2);
    }
    // The reseller's file is never renamed or changed.
    if (!c.bytes.empty()) {
        EXPECT_EQ(ReadWholeFile(folder.File("banner1.dat")), c.bytes);
    }
}

// A 120 by 30 animation with three frames, one per colour.
const std::string kGif = AnimatedGif(120, 30, {0xff0000, 0x00ff00, 0x0000ff});

// The cases show that the extension is matched without regard to case, that a Windows path before
// the name is allowed, and that a missing extension, missing file, empty name or truncated data
// each hide the panel.
INSTANTIATE_TEST_SUITE_P(Banners, BannerCases,
    testing::Values(BannerCase{"gif", "ad.gif", kGif, BannerCase::Animated, {120, 30}},
        BannerCase{"gif in capitals behind a path", "C:\\Banners\\AD.GIF", kGif, BannerCase::Animated, {120, 30}},
        BannerCase{"png", "ad.png", StillPicture("PNG", 200, 40), BannerCase::Still, {200, 40}},
        BannerCase{"jpeg", "d:\\x\\ad.JPG", StillPicture("JPEG", 150, 60), BannerCase::Still, {150, 60}},
        BannerCase{"bmp", "ad.bmp", StillPicture("BMP", 90, 20), BannerCase::Still, {90, 20}},
        BannerCase{"png bytes named gif", "ad.gif", StillPicture("PNG", 50, 10), BannerCase::Hidden, {}},
        BannerCase{"gif bytes named png", "ad.png", kGif, BannerCase::Hidden, {}},
        BannerCase{"not a picture", "ad.png", "this is no picture at all", BannerCase::Hidden, {}},
        BannerCase{"truncated gif", "ad.gif", kGif.substr(0, 20), BannerCase::Hidden, {}},
        BannerCase{"no extension", "banner", StillPicture("PNG", 50, 10), BannerCase::Hidden, {}},
        BannerCase{"missing banner file", "ad.png", "", BannerCase::Hidden, {}},
        BannerCase{"empty image name", "", StillPicture("PNG", 50, 10), BannerCase::Hidden, {}}));

TEST_F(BrandedWindow, BannerOfThePickedNumberWhateverTheWelcomePage)
{
    // Two welcome pages plus five banners, each stored as bannerN.dat at 100+N by 20+N pixels.
    std::string plain = Tag("Welcome1", "w1") + Tag("Welcome2", "w2");
    for (int n = 1; n <= 5; ++n) {
        plain += Tag("Banner" + std::to_string(n), "b" + std::to_string(n) + ".png^http://b" + std::to_string(n));
        Put("banner" + std::to_string(n) + ".dat", StillPicture("PNG", 100 + n, 20 + n));
    }
    Brand(plain);
    // A file that already carries the display name is not looked at.
    Put("b4.png", StillPicture("PNG", 10, 10));
    // The first draw, over two welcome pages, gets 1; the second, over five banners, gets 3 and so
    // selects Banner4.
    picks = {1, 3};
    auto window = Open();
    // The welcome draw comes before the banner draw, each over its full count.
    EXPECT_EQ(counts, (std::vector<unsigned>{2, 5}));
    EXPECT_EQ(window->BannerImageName, "b4.png");
    EXPECT_EQ(window->BannerUrl, "http://b4");
    // Banner4's picture is 104 by 24 and comes from banner4.dat, not from the 10 by 10 b4.png.
    EXPECT_EQ(window->Banner().imgBanner->pixmap().size(), QSize(104, 24));
    // Height 34 is the picture's 24 plus 10.
    EXPECT_EQ(window->Banner().height(), 34);
}

// What the reseller's tool packs is what the program shows: a package of three pictures, a
// skin and an icon, packed by the tool and read back by the main window.
TEST_F(BrandedWindow, APackedPackageOpensAsTheResellerMadeIt)
{
    TempDir package;
    const QString sheet = QStringLiteral("QWidget { background: #203040; color: #f0f0f0; }");
    WriteWholeFile(package.File("branding.txt"),
        Tag("ApplicationName", "Packed Counter") + Tag("BranderCode", "PC1") + Tag("BranderType", "Platinum")
            + Tag("AffiliateURL", "https://aff.example/?id=%%AFFILIATEID%%") + Tag("AffiliateID", "5")
            + Tag("PlatinumNewsBaseURL", "http://news.example/news/") + Tag("PlatinumPublID", "P9")
            + Tag("AppHelpURL", "https://help.example/") + Tag("Banner1", "still.png^https://one.example/")
            + Tag("Banner2", "moving.gif^https://two.example/") + Tag("Banner3", "photo.jpg^https://three.example/")
            + Tag("Link1", "Home^https://home.example/") + Tag("Link2", "Mail^mailto:a@b.example"));
    WriteWholeFile(package.File("still.png"), StillPicture("PNG", 200, 40));
    WriteWholeFile(package.File("moving.gif"), AnimatedGif(120, 30, {0xff0000, 0x00ff00, 0x0000ff}));
    WriteWholeFile(package.File("photo.jpg"), StillPicture("JPEG", 150, 60));
    WriteWholeFile(package.File("skin.qss"), sheet.toStdString());
    WriteWholeFile(package.File("main.ico"), StillPicture("ICO", 32, 32, Qt::magenta));
    Put("tallywick", "the program");
    // Runs the build's brand tool to pack the package folder into the program folder; it must exit
    // with 0 before any window is opened.
    ASSERT_EQ(RunQuietly(ShellQuote(TALLYWICK_BRAND_TOOL) + " pack " + ShellQuote(package.Path().string()) + " "
                  + ShellQuote(folder.Path().string())),
        0);

    struct Shown {
        bool animated;
        QSize size;
        std::string address;
    };
    // Expected display for banner draw 0, 1 and 2, in Banner1..3 order.
    const Shown banners[] = {{false, {200, 40}, "https://one.example/"}, {true, {120, 30}, "https://two.example/"},
        {false, {150, 60}, "https://three.example/"}};
    for (unsigned number = 0; number < 3; ++number) {
        const Shown& shown = banners[number];
        // With no welcome pages the first draw selects the banner. The second, over the two links,
        // gets 1 and puts Link2 first.
        picks = {number, 1};
        auto window = Open();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->windowTitle(), "Packed Counter v2.01");
        EXPECT_EQ(window->BrandingInfo.BranderType, "Platinum");
        EXPECT_FALSE(window->Toolbar().btnNews->isHidden());
        EXPECT_EQ(window->BrandingInfo.AffiliateURL, "https://aff.example/?id=5");

        EXPECT_EQ(window->BannerUrl, shown.address);
        QLabel* view = shown.animated ? window->Banner().gifBanner : window->Banner().imgBanner;
        EXPECT_TRUE(view->isVisible()) << number;
        EXPECT_EQ(view->size(), shown.size) << number;
        if (shown.animated) {
            ASSERT_NE(view->movie(), nullptr);
            EXPECT_EQ(view->movie()->state(), QMovie::Running);
        } else {
            EXPECT_EQ(view->pixmap().size(), shown.size);
        }

        // After Link2 is drawn first, Link1 is the only one left for the second place.
        EXPECT_EQ(window->FirstLinkCaption, "Mail");
        EXPECT_EQ(window->FirstLinkUrl, "mailto:a@b.example");
        EXPECT_EQ(window->SecondLinkCaption, "Home");
        EXPECT_EQ(window->styleSheet(), sheet);
        // The centre pixel of the packed icon must keep its magenta colour.
        EXPECT_EQ(window->windowIcon().pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::magenta));
    }
}

TEST_F(BrandedWindow, BannerClickOpensItsAddressOnlyWhenThereIsOne)
{
    // Runs once with an address and once with an empty one.
    for (const std::string address : {"http://banner.example/go", ""}) {
        // Trailing caret after the address; the entry is still read as image ^ address.
        Brand(Tag("Banner1", "ad.png^" + address + "^"));
        Put("banner1.dat", StillPicture("PNG", 100, 20));
        launcher.started.clear();
        auto window = Open();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The pointing cursor appears on both labels only when the banner has an address to open.
        const Qt::CursorShape cursor = address.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor;
        EXPECT_EQ(window->Banner().imgBanner->cursor().shape(), cursor);
        EXPECT_EQ(window->Banner().gifBanner->cursor().shape(), cursor);
        QTest::mouseClick(window->Banner().imgBanner, Qt::LeftButton);
        // The GIF click handler is called directly because the GIF label is hidden for a PNG
        // banner; with an address, each click starts the launcher once.
        window->gifBannerClick();
        if (address.empty()) {
            EXPECT_TRUE(launcher.started.empty());
        } else {
            ASSERT_EQ(launcher.started.size(), 2u);
            EXPECT_EQ(launcher.started[0].second, address);
            EXPECT_EQ(launcher.started[1].second, address);
        }
    }
}

TEST_F(BrandedWindow, LinkPanelShowsThePickedLinks)
{
    // One link panel scenario. `picks` feeds the link draws, and `shown` is whether the panel is
    // visible.
    struct Case {
        const char* name;
        std::string links;
        std::deque<unsigned> picks;
        bool shown;
        QString first, second;
        // Each of the two activations appends one entry to `launcher.opened`, an empty string
        // where the label has no address.
        std::vector<std::string> opened; // clicking the first label, then the second
    };
    // In "two picked from three", draw 2 of three selects C, then draw 0 of the remaining A and B
    // selects A. A nameless first pick hides the panel even though the second link has a caption.
    const Case cases[] = {
        {"no links", "", {}, false, "", "", {"", ""}},
        {"one link", Tag("Link1", "Only^http://only"), {0}, true, "Only", "", {"http://only", ""}},
        {"two picked from three", Tag("Link1", "A^http://a") + Tag("Link2", "B^http://b") + Tag("Link3", "C^http://c"),
            {2, 0}, true, "C", "A", {"http://c", "http://a"}},
        {"first picked has no caption", Tag("Link1", "^http://nameless") + Tag("Link2", "B^http://b"), {0, 0}, false,
            "", "B", {"http://nameless", "http://b"}},
        {"no address", Tag("Link1", "Caption only"), {0}, true, "Caption only", "", {"", ""}},
        {"address bytes that are not UTF-8 reach the shell as written", Tag("Link1", "Caf\xE9^http://caf\xE9.example"),
            {0}, true, QStringLiteral("Caf\u00E9"), "", {"http://caf\xE9.example", ""}},
    };
    // `launcher.opened` is cleared per case so each case's expected list stands alone.
    for (const Case& c : cases) {
        Brand(Tag("ApplicationName", "Links") + c.links);
        picks = c.picks;
        launcher.opened.clear();
        auto window = Open();
        window->show();
        EXPECT_EQ(!window->Links().isHidden(), c.shown) << c.name;
        EXPECT_EQ(QTextDocumentFragment::fromHtml(window->Links().lblLink1URL->text()).toPlainText(), c.first)
            << c.name;
        EXPECT_EQ(QTextDocumentFragment::fromHtml(window->Links().lblLink2URL->text()).toPlainText(), c.second)
            << c.name;
        // The emitted href "#" is ignored: the expected addresses show that the window opens the
        // link it stored for each label.
        emit window->Links().lblLink1URL->linkActivated(QStringLiteral("#"));
        emit window->Links().lblLink2URL->linkActivated(QStringLiteral("#"));
        EXPECT_EQ(launcher.opened, c.opened) << c.name;
    }
}

TEST_F(BrandedWindow, ResellerSkinReplacesTheBuiltInOneOnlyWhenItIsWhole)
{
    const QString sheet = QStringLiteral("QWidget { background: #203040; color: #f0f0f0; }");
    // A correctly laid-out format 3 skin; the other cases are variations of it.
    const std::string good = SkinFileOf(sheet);
    std::string badZlib = good;
    // Flips bits in one byte inside the compressed data near its end, leaving the header intact.
    badZlib[good.size() - 6] ^= 0x3c;
    const struct {
        const char* name;
        std::string file;
        bool worn;
    } cases[] = {
        {"whole", good, true},
        {"made by the tool's packer", PackSkinFile(sheet.toStdString()), true},
        {"padded after its data", good + std::string(1, '\0'), true},
        {"format 4", SkinFileOf(sheet, 4), false},
        {"shorter than its length says", good.substr(0, good.size() - 1), false},
        {"bad zlib", badZlib, false},
        {"style sheet that does not parse", SkinFileOf(QStringLiteral("QWidget { background: red; ")), false},
        {"not a skin at all", "garbage", false},
    };
    // Only whole, correctly sized format 3 skins whose sheet parses are worn; extra bytes after
    // the data are tolerated, and every other case falls back to `BuiltInSkin()`.
    for (const auto& [name, file, worn] : cases) {
        Brand(Tag("ApplicationName", "Skinned"));
        Put("mainskin.dat", file);
        auto window = Open();
        EXPECT_EQ(window->styleSheet(), worn ? sheet : BuiltInSkin()) << name;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
}

bool ShowsBuiltInIcon(const QWidget& window)
{
    // Two icons count as equal when their 32 by 32 renderings are pixel for pixel the same.
    return window.windowIcon().pixmap(32, 32).toImage() == BuiltInIcon().pixmap(32, 32).toImage();
}

TEST_F(BrandedWindow, SkinAndIconNeedTheBrandingFile)
{
    // Skin and icon files with no branding file beside them must both be ignored.
    Put("mainskin.dat", SkinFileOf(QStringLiteral("QWidget { color: red; }")));
    Put("main.ico", StillPicture("ICO", 32, 32, Qt::magenta));
    auto window = Open();
    EXPECT_EQ(window->styleSheet(), BuiltInSkin());
    EXPECT_FALSE(window->styleSheet().isEmpty());
    EXPECT_TRUE(ShowsBuiltInIcon(*window));
}

TEST(BuiltInIcon, HoldsEverySizeTheDesktopAsksFor)
{
    // Each listed square size must appear among the sizes the built-in icon provides.
    const QList<QSize> sizes = BuiltInIcon().availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

TEST_F(BrandedWindow, IconFromMainIcoAndOurOwnInPlaceOfABrokenOne)
{
    const std::string icon = StillPicture("ICO", 32, 32, Qt::magenta);
    // A whole icon, its first half, non-icon text and an empty file; only the whole one replaces
    // the built-in icon.
    const std::pair<std::string, bool> cases[]
        = {{icon, true}, {icon.substr(0, icon.size() / 2), false}, {"not an icon", false}, {"", false}};
    for (const auto& [bytes, loaded] : cases) {
        Brand(Tag("ApplicationName", "Icon"));
        Put("main.ico", bytes);
        auto window = Open();
        EXPECT_EQ(ShowsBuiltInIcon(*window), !loaded) << bytes.size();
        if (loaded) {
            EXPECT_EQ(window->windowIcon().pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::magenta));
        }
    }
}

TEST_F(BrandedWindow, AboutWindowShowsTheBrandingOrEmptyValues)
{
    struct Case {
        std::string plain; // empty: no branding file
        QString caption, name, copyright;
        QStringList memoLines;
    };
    const Case cases[] = {
        {kFullBranding, "About Counter Pro...", "Counter Pro", "Copyright (c) 2003-2008 Reseller Ltd",
            {"First line", "Second line", "Third line"}},
        {"", "About ...", "", "Copyright (c)  ", {""}},
    };
    for (const Case& c : cases) {
        // Removed at the start of each case so the second case really has no branding file left
        // from the first.
        std::filesystem::remove(folder.File("dbsettings.dat"));
        if (!c.plain.empty())
            Brand(c.plain);
        auto window = Open();
        bool shown = false;
        // Set after `Open`, before the click; the dialog hook reads `answerDialog` only when the
        // About box is shown.
        answerDialog = [&](QDialog& dialog) {
            shown = true;
            auto& about = dynamic_cast<TfrmAbout&>(dialog);
            EXPECT_EQ(about.windowTitle(), c.caption);
            EXPECT_EQ(about.lblProductName->text(), c.name);
            EXPECT_TRUE(about.lblProductName->font().bold());
            EXPECT_EQ(about.lblProductVersion->text(), "Product Version: 2.01");
            EXPECT_EQ(about.lblCopyright->text(), c.copyright);
            EXPECT_EQ(about.memAbout->toPlainText().split('\n'), c.memoLines);
            EXPECT_TRUE(about.memAbout->isReadOnly());
            EXPECT_EQ(about.size(), QSize(368, 211));
            EXPECT_FALSE(about.windowFlags() & Qt::WindowCloseButtonHint);
            EXPECT_EQ(about.editAbout->text(), "Ok");
            // The window wears the main window's skin.
            EXPECT_EQ(about.parentWidget(), window.get());
            about.show();
            about.editAbout->click();
            EXPECT_EQ(about.result(), QDialog::Accepted);
            EXPECT_FALSE(about.isVisible());
            return about.result();
        };
        // The toolbar's About button shows the dialog modally through the hook, so the checks
        // inside the handler run before `click` returns.
        window->Toolbar().btnAbout->click();
        EXPECT_TRUE(shown);
    }
}

// Whether the item's text stands out from its background: inside the item's row, away from
// any frame, enough pixels differ clearly from the colour most of the row has to be letters.
bool ItemTextVisible(QAbstractItemView* view, int row)
{
    // Makes the row current and selected first, so the grab shows it as the user would see it
    // while choosing it.
    const QModelIndex index = view->model()->index(row, 0);
    view->setCurrentIndex(index);
    view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    // Lets the selection repaint before the viewport is grabbed.
    QCoreApplication::processEvents();
    const QImage image = view->viewport()->grab().toImage();
    // Shrinks the row by 8 pixels left and right and 4 pixels top and bottom, keeping frames and
    // focus borders out of the count.
    const QRect rect = view->visualRect(index).adjusted(8, 4, -8, -4).intersected(image.rect());
    std::map<QRgb, int> colours;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++colours[image.pixel(x, y)];
    // The most common colour in the row is taken to be its background.
    const QColor background(
        std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
    int letterPixels = 0;
    for (const auto& [rgb, count] : colours) {
        const QColor pixel(rgb);
        // Sums the channel differences. Against a white background, black differs by 765 and
        // counts as a letter pixel; a grey of 200,200,200 differs by 165 and counts; 220,220,220
        // differs by 105 and does not.
        const int difference = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
            + std::abs(pixel.blue() - background.blue());
        if (difference > 150)
            letterPixels += count;
    }
    // At least 30 clearly different pixels must be found for the row's text to count as readable.
    return letterPixels >= 30;
}

TEST_F(BrandedWindow, EveryDropDownItemStaysReadableUnderEverySkin)
{
    const std::pair<const char*, QString> skins[] = {
        {"built-in", QString()},
        {"dark reseller skin",
            QStringLiteral("QWidget { background: #202020; color: #e0e0e0; } QComboBox { background: #303030; }")},
        {"light reseller skin", QStringLiteral("QComboBox { background: white; border: 1px solid gray; }")},
    };
    // The built-in case has no skin file, so the branding file alone leaves the built-in style
    // sheet in place.
    for (const auto& [name, sheet] : skins) {
        Brand(Tag("ApplicationName", "Drop-downs"));
        std::filesystem::remove(folder.File("mainskin.dat"));
        if (!sheet.isEmpty())
            Put("mainskin.dat", SkinFileOf(sheet));
        auto window = Open();
        // The start-up checks' request would disable the combo boxes, which closes a popup.
        window->Timer1->stop();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Every row of both drop-downs on the statistics page is checked with its popup open.
        for (QComboBox* box : {window->Statistics().cbxQueryType, window->Statistics().cbxRefType}) {
            box->showPopup();
            QAbstractItemView* view = box->view();
            // A loaded machine (a sanitizer build next to other work) can take longer than the
            // default five seconds to show a popup.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window(), 30000));
            for (int row = 0; row < box->count(); ++row)
                EXPECT_TRUE(ItemTextVisible(view, row)) << name << " " << box->objectName().toStdString() << " " << row;
            box->hidePopup();
        }
    }
}

} // namespace
