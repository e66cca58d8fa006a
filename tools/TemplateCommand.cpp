/*
 * Writes a starter branding text and, beside it, a sample banner picture, so a reseller starts
 * with a package that checks and packs as it stands. The text is a fixed list of lines, each ended
 * with CRLF. The picture is drawn pixel by pixel into a QImage and encoded as PNG in memory.
 * RunTemplate refuses a folder or an existing file as output and creates the missing parent
 * folders. It writes the text first, writes the picture only if that succeeded and no file of its
 * name exists, and then prints the pack command to run next.
 */
#include "BrandCommands.h"
#include "ResellerPackage.h"

#include "platform/ReplaceFile.h"

#include <QBuffer>
#include <QImage>

#include <iostream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSamplePictureName = "banner.png";

// Every key in the order the program reads them, each with a sample value and, before it, a
// note in plain words. Notes hold no tags, so nothing in them is ever read as a value.
constexpr const char* kTemplateLines[] = {
    "Tallywick branding text, written by \"tallywick-brand template\".",
    "",
    "Each value stands between its key's opening and closing tag, on the lines below. The lines",
    "outside the tags are notes, which the program ignores. Change the values; keep the tags.",
    "The program reads the keys in this order: a key moved above one that comes before it here is",
    "read as empty. A key you do not need may be deleted together with its two tags.",
    "Spaces and line breaks between two tags are kept as written, so write one-line values on the",
    "line of their tags.",
    "",
    "Save this file as branding.txt in a folder of its own, with the banner pictures it names",
    "beside it, and optionally skin.qss (a Qt style sheet for the main window) and main.ico (the",
    "program's icon). Then check the folder and pack it into the folder that holds the program:",
    "    tallywick-brand check FOLDER",
    "    tallywick-brand pack FOLDER PROGRAM_FOLDER",
    "",
    "",
    "ApplicationName: your product's name. The window's caption shows it followed by \" v2.01\",",
    "and the About window shows it.",
    "<%%ApplicationName%%>My Site Counter<%%/ApplicationName%%>",
    "",
    "BranderCode: your product code. Every news request sends it, and your news server knows your",
    "product by it.",
    "<%%BranderCode%%>MYCOUNTER<%%/BranderCode%%>",
    "",
    "BranderType: your tier, which decides where the program asks for news. Write it exactly so:",
    "    Master     asks MasterNewsBaseURL, as the publisher MasterPublID",
    "    Platinum   asks PlatinumNewsBaseURL, as the publisher PlatinumPublID",
    "    Gold       asks GoldNewsBaseURL, as the publisher GoldPublID",
    "    Free       asks for no news",
    "The News button shows only when the tier's news address and publisher id are both filled in",
    "(for Free: the Master ones; its News button then finds no news).",
    "<%%BranderType%%>Gold<%%/BranderType%%>",
    "",
    "AffiliateURL: the page the affiliate button opens. The placeholder %%AFFILIATEID%%, written",
    "in capitals as here, is replaced by AffiliateID.",
    "<%%AffiliateURL%%>https://www.example.com/partners/?ref=%%AFFILIATEID%%<%%/AffiliateURL%%>",
    "",
    "AffiliateTYPE: kept for your own records; the program does not use it.",
    "<%%AffiliateTYPE%%>sale<%%/AffiliateTYPE%%>",
    "",
    "AffiliateID: your affiliate id, put in place of the placeholder in AffiliateURL.",
    "<%%AffiliateID%%>1234<%%/AffiliateID%%>",
    "",
    "MasterNewsBaseURL: the address of the folder where your news scripts run for the Master tier",
    "(the files of server/news/). The program adds getlastnews.php or getnewsdetails.php to it.",
    "<%%MasterNewsBaseURL%%>http://news.example.com/news/<%%/MasterNewsBaseURL%%>",
    "",
    "PlatinumNewsBaseURL: the same for the Platinum tier.",
    "<%%PlatinumNewsBaseURL%%>http://news.example.com/news/<%%/PlatinumNewsBaseURL%%>",
    "",
    "GoldNewsBaseURL: the same for the Gold tier.",
    "<%%GoldNewsBaseURL%%>http://news.example.com/news/<%%/GoldNewsBaseURL%%>",
    "",
    "MasterPublID: your publisher id for the Master tier, as your news server knows it.",
    "<%%MasterPublID%%>PUBLISHER1<%%/MasterPublID%%>",
    "",
    "PlatinumPublID: your publisher id for the Platinum tier.",
    "<%%PlatinumPublID%%>PUBLISHER1<%%/PlatinumPublID%%>",
    "",
    "GoldPublID: your publisher id for the Gold tier.",
    "<%%GoldPublID%%>PUBLISHER1<%%/GoldPublID%%>",
    "",
    "MakeMoneyButton: the caption of the affiliate button. Left empty, it reads \"Make Money\".",
    "<%%MakeMoneyButton%%>Partner Program<%%/MakeMoneyButton%%>",
    "",
    "AppHelpURL: the page the Help button opens.",
    "<%%AppHelpURL%%>https://www.example.com/help/<%%/AppHelpURL%%>",
    "",
    "CopyrightYears and CopyrightCompany: the About window's line \"Copyright (c) YEARS COMPANY\".",
    "<%%CopyrightYears%%>2025<%%/CopyrightYears%%>",
    "<%%CopyrightCompany%%>My Company Ltd<%%/CopyrightCompany%%>",
    "",
    "AboutText: free text for the About window; it may run over several lines.",
    "<%%AboutText%%>My Site Counter shows how many visits each page of your site gets,",
    "and where the visitors came from.",
    "Support: support@example.com<%%/AboutText%%>",
    "",
    "Welcome1, Welcome2, and so on up to Welcome16: welcome pages, in HTML. At each start the",
    "program picks one at random and opens on it; a button leads on to the main page. Number them",
    "from 1 without gaps: the program stops at the first number that is missing. Delete them all,",
    "and the program opens on its main page.",
    "<%%Welcome1%%><h2>Welcome to My Site Counter</h2>",
    "<p>Press <b>Settings</b> to enter your site's address and database, then <b>Prepare Web",
    "Pages</b> to make your pages count their visits.</p><%%/Welcome1%%>",
    "",
    "Banner1, Banner2, and so on up to Banner16: banners, each written as the picture's file name,",
    "a ^ and the address a click opens (http://, https:// or mailto:; nothing after the ^ for a",
    "banner that opens nothing). At each start the program picks one at random and shows it under",
    "the buttons. The picture lies beside this file under that name; packing puts it into",
    "banner1.dat, banner2.dat, and so on. A name ending in .gif is shown as an animated GIF; any",
    "other name says the picture's format by its extension: .png, .jpg or .jpeg, .bmp. Number them",
    "from 1 without gaps.",
    "<%%Banner1%%>banner.png^https://www.example.com/<%%/Banner1%%>",
    "",
    "Link1, Link2, and so on up to Link16: links, each written as its caption, a ^ and its address",
    "(http://, https:// or mailto:). At each start the program shows two different ones, picked at",
    "random, along the bottom of the main page. Number them from 1 without gaps.",
    "<%%Link1%%>My Company^https://www.example.com/<%%/Link1%%>",
    "<%%Link2%%>Write to us^mailto:support@example.com<%%/Link2%%>",
    "<%%Link3%%>Forum^https://www.example.com/forum/<%%/Link3%%>",
    "",
    "UpdateBaseURL and DownloadPageURL: where your copies look for a new version. Unlike the keys",
    "above, these two may stand anywhere in this file: the program looks for them in the whole text,",
    "and copies made before they existed simply pass over them. Left empty, as here, the program",
    "asks its built-in update address.",
    "UpdateBaseURL: the address of the folder that holds your mainappupdate.inf (an INI text whose",
    "section APPLICATION names the newest version as Version=2.05, say), ending in /, such as",
    "https://www.example.com/updates/. The start-up check and the Check Updates button ask it.",
    "<%%UpdateBaseURL%%><%%/UpdateBaseURL%%>",
    "DownloadPageURL: the page with your newest version, which the program offers to open in the",
    "browser where no updater lies beside it (every Linux copy); empty: the update folder's address.",
    "<%%DownloadPageURL%%><%%/DownloadPageURL%%>",
};

// Every line gets "\r\n", including the last and the empty ones, so the two entries "a" and ""
// give "a\r\n\r\n".
std::string TemplateText()
{
    std::string text;
    for (const char* line : kTemplateLines)
        text += std::string(line) + "\r\n";
    return text;
}

// A banner-sized PNG, so the template's banner entry has its picture and packs as it stands.
std::string SamplePicture()
{
    // The size is what check later reports for the sample, as "PNG of 468x60".
    constexpr int kWidth = 468;
    constexpr int kHeight = 60;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The shade grows left to right, from 0 at x = 0 to 119 at x = 467, since 467 * 120 /
            // 468 truncates to 119.
            const int shade = x * 120 / kWidth;
            // Diagonal stripes 12 pixels wide: pixels with x + y from 0 to 11 are striped, those
            // from 12 to 23 are not, and so on.
            const bool stripe = ((x + y) / 12) % 2 == 0;
            // Each channel stays within 0 to 255: red runs 20 to 59, green 90 to 221 (90 + 119 +
            // 12 at most), and blue 120 to 239.
            image.setPixel(x, y, qRgb(20 + shade / 3, 90 + shade + (stripe ? 12 : 0), 120 + shade));
        }
    }
    // The PNG is encoded into memory through a QBuffer over these bytes. It is then handed over as
    // a byte string, the form ReplaceFileContents takes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Returns ReplaceFileContents' message, which the callers treat as success when it is empty.
std::string WriteNewFile(const fs::path& path, const std::string& bytes)
{
    return platform::ReplaceFileContents(path.string(), bytes);
}

} // namespace

int RunTemplate(const std::vector<std::string>& arguments, std::ostream& errors)
{
    // The first argument is the branding text file to create, not its folder.
    const fs::path out = arguments[0];
    std::error_code fileError;
    // A folder is refused with a suggestion: the same folder joined with kPackageTextName.
    if (fs::is_directory(out, fileError)) {
        errors << "tallywick-brand: template: " << out.string() << " is a folder; give the file to write, such as "
               << (out / kPackageTextName).string() << "\n";
        return kExitFailure;
    }
    // An existing text file is refused, while an existing picture beside it is kept (see below). A
    // reseller's own files are therefore not overwritten.
    if (fs::exists(out, fileError)) {
        errors << "tallywick-brand: template: " << out.string()
               << " already exists; the template never replaces a file, so give a new name\n";
        return kExitFailure;
    }
    // A bare file name has no parent, so the folder becomes "." and the picture goes into the
    // current directory.
    const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
    // A failure here is not reported directly; it shows up when the write that follows fails.
    fs::create_directories(folder, fileError);
    std::string error = WriteNewFile(out, TemplateText());
    const fs::path picture = folder / kSamplePictureName;
    const bool pictureThere = fs::exists(picture, fileError);
    // The picture is written only after the text succeeded. A failed text write is therefore the
    // one reported, and no lone picture is left behind.
    if (error.empty() && !pictureThere)
        error = WriteNewFile(picture, SamplePicture());
    if (!error.empty()) {
        errors << "tallywick-brand: template: " << error << "\n";
        return kExitFailure;
    }
    // Each printed line matches what was done: "Kept" when the picture was already there, "Wrote"
    // when it was written.
    std::cout << "Wrote " << out.string() << ": every key with a sample value and a note on what it does.\n"
              << (pictureThere ? "Kept " : "Wrote ") << picture.string() << ", the picture its banner entry names.\n"
              << "Edit the values, then: tallywick-brand pack "
              << (out.filename() == kPackageTextName ? folder.string() : out.string()) << " PROGRAM_FOLDER\n";
    return kExitSuccess;
}
