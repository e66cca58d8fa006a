/*
 * Downloads the update description into the program directory, compares the version it publishes
 * with the running one and, after two confirmations, starts the updater and closes the main
 * window. DownloadUpdateFile turns a transfer failure into a sentence built by FailureSentence
 * from the update-server words. The sentence starts with one of two leads, chosen by whether a
 * server was reached. CheckForUpdate shows that sentence, a no-update note unless silent, or its
 * questions. Without an updater it hands over to OfferDownloadPage. UseResellerAddresses changes
 * the folder and page used by later checks.
 */
#include "news/UpdateCheck.h"

#include "net/FailureSentence.h"
#include "net/Requests.h"
#include "news/UpdateFile.h"
#include "platform/Launcher.h"
#include "platform/ReadFile.h"
#include "shell/UUtils.h"
#include "ui/MessageBox.h"

#include <filesystem>

namespace {

std::string ProgramFile(const std::string& programDirectory, const char* name)
{
    // Joined with the platform's separator and returned as a native path string.
    return (std::filesystem::path(programDirectory) / name).string();
}

bool Exists(const std::string& path)
{
    std::error_code error;
    // The error_code overload keeps a path that cannot be examined from throwing; such a path
    // counts as absent.
    return std::filesystem::exists(path, error);
}

// The update server is the vendor's: the user can only wait, or tell him.
constexpr net::ServerWords kUpdateServerWords{
    .thing = "The update information",
    .checkAddress = "The update address may be wrong: tell the vendor of this program.",
    .checkAccess = "Tell the vendor of this program.",
    .checkServer = "The update server may be down: try again later.",
    .checkConnection = "Check your internet connection, or try again later.",
    .checkCertificate = "Try again later, or tell the vendor of this program.",
};

// Whether the request failed before it reached a server.
bool NeverReached(net::FailureCause cause)
{
    using net::FailureCause;
    // Only causes where no server answered are listed; every other cause, such as a reachable
    // server without the file, gets the general lead.
    switch (cause) {
    case FailureCause::BadAddress:
    case FailureCause::NameNotFound:
    case FailureCause::Refused:
    case FailureCause::Unreachable:
    case FailureCause::ConnectTimeout: return true;
    default: return false;
    }
}

} // namespace

// builtInBaseUrl_ is declared before updateBaseUrl_, so it is initialised first and copies the
// argument before the move empties it.
TUpdateCheck::TUpdateCheck(net::HttpClient& client, std::string programDirectory, std::string updateBaseUrl,
    std::string appVersion, TMessageBox& messages, platform::Launcher& launcher, std::function<void()> closeMainWindow)
    : client_(client),
      programDirectory_(std::move(programDirectory)),
      builtInBaseUrl_(updateBaseUrl),
      updateBaseUrl_(std::move(updateBaseUrl)),
      appVersion_(std::move(appVersion)),
      messages_(messages),
      launcher_(launcher),
      closeMainWindow_(std::move(closeMainWindow))
{ }

void TUpdateCheck::UseResellerAddresses(const std::string& updateBaseUrl, const std::string& downloadPageUrl)
{
    // An empty reseller folder restores the built-in one, so a later branding never keeps the
    // previous reseller's folder.
    updateBaseUrl_ = updateBaseUrl.empty() ? builtInBaseUrl_ : updateBaseUrl;
    downloadPageUrl_ = downloadPageUrl;
}

TUpdateCheck::Download TUpdateCheck::DownloadUpdateFile(const std::string& localPath)
{
    // With no folder nothing is asked: ok is false and the failure is empty, which CheckForUpdate
    // treats as no update.
    if (updateBaseUrl_.empty())
        return {};
    try {
        net::RequestFailure failure;
        if (!net::DownloadFile(client_, updateBaseUrl_ + kUpdateFileName, localPath, &failure))
            return {.ok = false,
                .failure
                = std::string(NeverReached(failure.cause) ? kUpdateServerUnreachableText : kUpdateCheckFailedText) + " "
                    + net::FailureSentence(failure, kUpdateServerWords)};
        // A reported success still counts only if the file is now on disk.
        return {.ok = Exists(localPath), .failure = {}};
    } catch (const std::exception& e) {
        // A program directory without write access: no update can be fetched.
        return {.ok = false, .failure = std::string(kUpdateCheckFailedText) + " " + e.what() + "."};
    }
}

void TUpdateCheck::CheckForUpdate(bool Silent)
{
    const std::string localPath = ProgramFile(programDirectory_, kUpdateFileName);
    const Download download = DownloadUpdateFile(localPath);
    // "No update" only when the server said so; a check that could not ask says why.
    if (!download.ok && !download.failure.empty()) {
        if (!Silent)
            messages_.Show(download.failure, MessageKind::Warning, MessageButtons::Ok);
        return;
    }
    // A file that cannot be read is given as empty text to ReadPublishedVersion.
    const std::string version
        = download.ok ? ReadPublishedVersion(platform::ReadFileContents(localPath).value_or("")) : "";
    if (!IsNewerVersion(version, appVersion_)) {
        if (!Silent)
            messages_.Show(kNoUpdateText, MessageKind::Information, MessageButtons::Ok);
        return;
    }
    const std::string updater = ProgramFile(programDirectory_, kUpdaterFileName);
    if (!Exists(updater))
        return OfferDownloadPage(version);
    // A false answer to either question ends the check with nothing started and the program left
    // open.
    if (!messages_.Show("There is a new update: (version " + version
                + ") available for your application!. Do you want download this update now?",
            MessageKind::Information, MessageButtons::OkCancel))
        return;
    if (!messages_.Show("To update your software the application will close to\n\rreplace some files. Do you want to "
                        "update now?",
            MessageKind::Information, MessageButtons::OkCancel))
        return;
    // Whether the updater really started is not known here; the program closes all the same
    // so that the updater can replace its files.
    launcher_.StartDetached(updater, {updateBaseUrl_, appVersion_, "A"});
    closeMainWindow_();
}

void TUpdateCheck::OfferDownloadPage(const std::string& version)
{
    // The reseller's page when he gave one; otherwise the address of the folder that was asked.
    const std::string page = downloadPageUrl_.empty() ? updateBaseUrl_ : downloadPageUrl_;
    if (!messages_.Show("There is a new update: (version " + version
                + ") available for your application!. Do you want to open its download page in your browser now?",
            MessageKind::Information, MessageButtons::OkCancel))
        return;
    // Without a browser the user still learns where the new version is.
    if (!OpenUrl(page, launcher_))
        messages_.Show("No web browser could be started. The new version is on this page:\n" + page,
            MessageKind::Warning, MessageButtons::Ok);
}
