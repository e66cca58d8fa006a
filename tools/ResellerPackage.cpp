/*
 * Reads a reseller's branding folder into a ResellerPackage and gathers findings about it.
 * ReadResellerPackage resolves the text path, reads and parses the branding text, and checks each
 * banner entry in turn. It then looks for an optional skin and icon beside the text. Each check
 * adds errors or warnings to the package's findings rather than stopping the read. PrintFindings
 * and PrintWhatTheProgramShows only read the filled package afterwards; the second turns it into a
 * line-by-line description of caption, tier, news, updates, pages, banners, links, skin and icon.
 */
#include "ResellerPackage.h"

#include "branding/BrandingPictures.h"
#include "branding/BrandingRotation.h"
#include "branding/SkinFile.h"
#include "platform/ReadFile.h"
#include "shell/AppVersion.h"
#include "text/TextRoutines.h"

namespace fs = std::filesystem;

namespace {

// A file under another letter case, so a reseller on a case-blind system learns why it is missing.
std::string NameInOtherCase(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    // The error_code overloads make the scan stop quietly at the first directory error, so an
    // unreadable folder yields an empty name instead of an exception.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string other = entry->path().filename().string();
        // The exact name is skipped, so only a match in another letter case is returned; the first
        // one in directory order wins.
        if (other != name && EqualsIgnoringCase(other, name))
            return other;
    }
    return {};
}

std::string FormatName(const std::string& format)
{
    if (format == "gif")
        return "an animated GIF";
    // Every other format comes back in upper case with only the ASCII letters a to z changed, so
    // "jpeg" becomes "JPEG".
    std::string upper = format;
    for (char& c : upper)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return upper;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : ", ") + word;
    return joined;
}

// Checks one banner entry and fills the banner's format, picture path, bytes, width and height as
// far as it gets. Each failing step adds an error and returns, so the fields of later steps stay
// as they were. Width and height are set only by the last step, after the picture decodes.
void CheckBanner(PackageBanner& banner, const std::string& entry, const fs::path& folder,
    const std::string& programFolder, Findings& findings)
{
    const std::string key = "Banner" + std::to_string(banner.number);
    const EntryFields fields = SplitEntry(entry);
    // A missing "^" is only a warning, since the banner still shows. A bad address after it is an
    // error. An empty address after the "^" is accepted and never checked.
    if (entry.find('^') == std::string::npos)
        findings.Warning(key, "has no \"^\" and so no click address: the banner shows, but clicking it does nothing",
            "write the address after the picture's name: name^https://...");
    else if (const std::string problem = fields.second.empty() ? "" : AddressProblem(fields.second, true);
             !problem.empty())
        findings.Error(key, Quoted(fields.second) + " " + problem + ", so clicking the banner may open nothing",
            "write the whole address, beginning with http://, https:// or mailto:");
    if (banner.imageName.empty()) {
        findings.Error(key, "names no picture, so the program hides the banner panel whenever it picks this banner",
            "write the picture's file name before the \"^\"");
        return;
    }
    const std::string displayName = BannerDisplayName(banner.imageName);
    // The picture is judged by the path it will have in the program folder, because the format
    // reading looks at the whole path, not only the name.
    const std::string displayPath
        = programFolder.empty() ? displayName : (fs::path(programFolder) / displayName).string();
    banner.format = BannerPictureFormat(displayPath);
    // True only when the folder part alone makes the path read as animated. An example is a
    // program folder path holding ".gif" together with the name banner.png.
    const bool folderSaysGif = IsAnimatedBannerPath(displayPath) && !IsAnimatedBannerPath(displayName);
    if (!BannerFormatShowable(displayPath)) {
        findings.Error(key,
            Quoted(banner.imageName)
                + (banner.format.empty() ? " has no extension" : " ends in no extension of a picture format")
                + " the program shows (" + Joined(ShowableBannerFormats())
                + "), so it hides the banner panel whenever it picks this banner",
            "use a GIF (animated), PNG, JPEG or BMP picture and give its name that extension");
        return;
    }
    // The picture is looked for in the package folder, beside the branding text, not in the
    // program folder.
    banner.picturePath = folder / displayName;
    std::error_code error;
    if (!fs::exists(banner.picturePath, error)) {
        // When the file is missing, the same folder is scanned for the name in another case, so
        // the error can point at it.
        const std::string other = NameInOtherCase(banner.picturePath.parent_path(), displayName);
        findings.Error(key,
            "its picture " + displayName + " is not beside the branding text"
                + (other.empty() ? "" : " (there is " + other + ": letter case counts)")
                + ", so there is nothing to show",
            "put the picture there under the name the entry gives");
        return;
    }
    // The read is capped at kMaxBannerFileSize. The message gives that cap in MiB by shifting
    // right 20 bits, which truncates, so 3 MiB plus a few bytes would print 3.
    banner.bytes = platform::ReadFileContents(banner.picturePath.string(), kMaxBannerFileSize);
    if (!banner.bytes) {
        findings.Error(key,
            "its picture " + banner.picturePath.string() + " cannot be read or is larger than "
                + std::to_string(kMaxBannerFileSize >> 20) + " MiB, so the program would not show it",
            "give a readable picture of banner size");
        return;
    }
    // Decoding goes by displayPath, the same path-based format choice the program makes, so bytes
    // in another format fail here rather than being sniffed.
    const std::optional<QImage> picture = DecodeBannerPicture(*banner.bytes, displayPath);
    if (!picture) {
        findings.Error(key,
            displayName + " does not decode as " + FormatName(banner.format)
                + (folderSaysGif ? ", which the program reads every banner as because the program folder's path "
                                   "holds \".gif\""
                                 : ", the format its name says")
                + "; the program does not guess formats and hides the banner panel",
            folderSaysGif ? "pack into a folder whose path holds no \".gif\""
                          : "save the picture in the format its extension names, or rename it after its real format");
        return;
    }
    banner.width = picture->width();
    banner.height = picture->height();
}

// An absent skin file is not a finding and leaves styleSheet without a value. A present one that
// cannot be read, is too large, or trims to nothing is an error.
void ReadSkin(ResellerPackage& package)
{
    const fs::path path = package.folder / kPackageSkinName;
    std::error_code error;
    if (!fs::exists(path, error))
        return;
    package.styleSheet = platform::ReadFileContents(path.string(), kMaxStyleSheetSize);
    if (!package.styleSheet)
        package.findings.Error(kPackageSkinName,
            "cannot be read or is larger than " + std::to_string(kMaxStyleSheetSize >> 20)
                + " MiB, so the program keeps its built-in skin",
            "give a readable Qt style sheet");
    else if (TrimControls(*package.styleSheet).empty())
        package.findings.Error(kPackageSkinName, "is empty, so the program keeps its built-in skin",
            "write a Qt style sheet into it, or remove it");
}

// The icon is read under the banner size cap, but its pictures are counted by decoding from the
// path. The read bytes only show that the file is readable within that cap.
void ReadIcon(ResellerPackage& package)
{
    const fs::path path = package.folder / kIconFileName;
    std::error_code error;
    if (!fs::exists(path, error))
        return;
    package.icon = platform::ReadFileContents(path.string(), kMaxBannerFileSize);
    if (package.icon)
        package.iconPictures = static_cast<int>(DecodeIconPictures(path.string()).size());
    // Both an unreadable icon and one that decodes to no pictures end here through iconPictures
    // being zero.
    if (package.iconPictures == 0)
        package.findings.Error(kIconFileName, "does not load as an icon, so the program keeps its default icon",
            "save it as a Windows icon file (.ico)");
}

std::string NewsScriptAddress(const std::string& base)
{
    return base + (!base.empty() && base.back() == '/' ? "" : "/") + "getlastnews.php";
}

} // namespace

// The path may name either the package folder or its text file. For a folder, the text is the file
// named kPackageTextName inside it. Only an unreadable text returns nullopt with error set; every
// other problem becomes a finding in the returned package.
std::optional<ResellerPackage> ReadResellerPackage(
    const std::string& path, const std::string& programFolder, std::string& error)
{
    ResellerPackage package;
    std::error_code fileError;
    package.textPath = fs::is_directory(path, fileError) ? fs::path(path) / kPackageTextName : fs::path(path);
    package.folder = package.textPath.has_parent_path() ? package.textPath.parent_path() : fs::path(".");
    const std::optional<std::string> plain = platform::ReadFileContents(package.textPath.string(), kMaxBrandingFileSize);
    if (!plain) {
        error = "cannot read " + package.textPath.string();
        return std::nullopt;
    }
    package.plain = *plain;
    // The parsed values come from the BrandingLines form of the text, while CheckBrandingText is
    // given both this and the raw text.
    const std::string text = BrandingLines(package.plain);
    package.read = ReadBrandingText(text);
    CheckBrandingText(package.plain, text, package.read, package.findings);
    for (std::size_t index = 0; index < package.read.banners.size(); ++index) {
        PackageBanner banner;
        // Banners are numbered from 1 in entry order, so the first entry is Banner1 in findings
        // and gets BannerFileName(1) when printed.
        banner.number = static_cast<int>(index) + 1;
        // The image name is set before the check, because CheckBanner returns early on an empty
        // name and later steps build on it.
        banner.imageName = SplitEntry(package.read.banners[index]).first;
        CheckBanner(banner, package.read.banners[index], package.folder, programFolder, package.findings);
        package.banners.push_back(std::move(banner));
    }
    ReadSkin(package);
    ReadIcon(package);
    return package;
}

void PrintFindings(std::ostream& out, const ResellerPackage& package)
{
    for (const Finding& finding : package.findings.List())
        PrintFinding(out, finding);
}

void PrintWhatTheProgramShows(std::ostream& out, const ResellerPackage& package, const std::string& programFolder)
{
    const BrandingInfo& info = package.read.BrandingInfo;
    out << "  caption        " << Quoted(info.ApplicationName + " v" + kAppVersion) << "\n";
    out << "  tier           " << (info.BranderType.empty() ? "(none)" : Quoted(info.BranderType)) << "\n";
    std::string news;
    // The order of the tests matters: a hidden button is reported before the Free tier. If
    // NewsTierFor finds no tier, the news text stays empty.
    if (!NewsButtonVisible(info)) {
        news = "hidden";
    } else if (info.BranderType == "Free") {
        news = "shown, but it asks no news server (tier Free) and reports that there is no news";
    } else if (const std::optional<NewsTier> tier = NewsTierFor(info)) {
        news = "shown; it asks " + NewsScriptAddress(tier->baseUrl) + " as publisher " + Quoted(tier->publisherId)
            + ", product " + Quoted(info.BranderCode) + " of type " + tier->productType;
    }
    out << "  News button    " << news << "\n";
    out << "  affiliate      " << Quoted(MakeMoneyCaption(info)) << " opens " << Quoted(info.AffiliateURL) << "\n";
    // Both branches append kUpdateDescriptionFile directly, with no slash, so a reseller's
    // UpdateBaseURL has to end in "/" itself.
    out << "  updates        asks "
        << (info.UpdateBaseURL.empty()
                   ? std::string(TALLYWICK_UPDATE_BASE_URL) + kUpdateDescriptionFile + ", the built-in address"
                   : info.UpdateBaseURL + kUpdateDescriptionFile)
        << "\n";
    out << "  download page  "
        << (info.DownloadPageURL.empty()
                   ? std::string("none: where no updater lies beside the program, the update folder's address opens")
                   : Quoted(info.DownloadPageURL) + ", opened where no updater lies beside the program")
        << "\n";
    const std::size_t welcome = package.read.welcomePages.size();
    out << "  welcome pages  "
        << (welcome == 0          ? "none: it opens on its main page"
                   : welcome == 1 ? "1, opened on at each start"
                                  : std::to_string(welcome) + ", one picked at random at each start")
        << "\n";
    out << "  banners        "
        << (package.banners.empty() ? "none: the banner panel is hidden"
                   : package.banners.size() == 1
                   ? "1, shown at each start"
                   : std::to_string(package.banners.size()) + ", one picked at random at each start")
        << "\n";
    for (const PackageBanner& banner : package.banners) {
        out << "    " << BannerFileName(banner.number) << "  " << banner.imageName;
        // A nonzero width marks a banner whose picture decoded; every other banner is reported as
        // not shown.
        if (banner.width > 0)
            out << ", " << FormatName(banner.format) << " of " << banner.width << "x" << banner.height;
        else
            out << ", not shown";
        out << "\n";
    }
    const std::size_t links = package.read.links.size();
    // With two or more links, two different ones are shown, so exactly two links means both appear
    // at each start.
    out << "  links          "
        << (links == 0          ? "none: the link panel is hidden"
                   : links == 1 ? "1, always shown"
                                : std::to_string(links) + ", two different ones picked at random at each start")
        << "\n";
    // A skin or icon already in the program folder stays when the package brings none.
    auto already = [&](const char* name) {
        // An empty program folder makes this false, so check's output never mentions files already
        // in a program folder.
        std::error_code error;
        return !programFolder.empty() && fs::exists(fs::path(programFolder) / name, error);
    };
    out << "  skin           ";
    // A package skin counts only when it has content after trimming; a blank skin.qss falls
    // through to the folder's or the built-in skin.
    if (package.styleSheet && !TrimControls(*package.styleSheet).empty())
        out << "from skin.qss\n";
    else if (already(kSkinFileName))
        out << "the mainskin.dat already in the folder, not from this package (delete it for the built-in skin)\n";
    else
        out << "the built-in one\n";
    out << "  icon           ";
    if (package.iconPictures > 0)
        out << "from main.ico, " << package.iconPictures << (package.iconPictures == 1 ? " size\n" : " sizes\n");
    else if (!package.icon && already(kIconFileName))
        out << "the main.ico already in the folder, not from this package\n";
    else
        out << "the default one\n";
}
