/*
 * Test helpers that build a web site carrying the counter on disk and talk to a server on the
 * loopback address over plain sockets. InstallScripts copies the scripts and writes config.php;
 * PreparePages then needs a server that already answers showmainpath.php at the site's address,
 * because the include path comes from that answer. SendRequest does a blocking connect, send and
 * read to the end and splits the reply into status, head and body. Visit builds the GET request
 * that it sends.
 */
#include "servers/CounterSite.h"

#include "net/Requests.h"
#include "platform/ReplaceFile.h"
#include "site/PageFile.h"
#include "site/PagePreparation.h"
#include "site/SettingsFiles.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace serverkit {
namespace {

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // weakly_canonical resolves ".." and symlinks for the parts that exist, so both paths compare
    // in the same form.
    const std::string file = std::filesystem::weakly_canonical(path).string();
    // The trailing "/" keeps "/x/pages2" from counting as inside "/x/pages"; the folder itself is
    // not inside itself.
    const std::string prefix = std::filesystem::weakly_canonical(folder).string() + "/";
    return file.compare(0, prefix.size(), prefix) == 0;
}

void SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a peer that has closed give an error here rather than a SIGPIPE that
        // would end the test process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the server may close early on a request it refuses; read what it said
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

void InstallScripts(const std::string& scriptsFolder, const std::string& targetFolder, const ServerSettings& settings)
{
    std::filesystem::create_directories(targetFolder);
    // Only regular files at the top level are copied; subfolders are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(scriptsFolder)) {
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), std::filesystem::path(targetFolder) / entry.path().filename(),
                std::filesystem::copy_options::overwrite_existing);
    }
    const std::string config = (std::filesystem::path(targetFolder) / kConfigFileName).string();
    // A non-empty result from ReplaceFileContents is the failure.
    if (!platform::ReplaceFileContents(config, MakeConfigPhp(settings)).empty())
        throw std::runtime_error("cannot write " + config);
}

std::size_t PreparePages(net::HttpClient& http, const std::string& siteUrl, const std::string& pagesFolder,
    const std::vector<std::string>& skipFolders)
{
    std::string answer;
    // The result of the fetch is not checked: on failure the answer stays as it is, no path is
    // found in it, and the throw below quotes it.
    net::HttpGetText(http, siteUrl + "/showmainpath.php", answer);
    const std::optional<std::string> includePath = IncludePathFromAnswer(answer);
    if (!includePath)
        throw std::runtime_error("showmainpath.php named no include path: \"" + answer + "\"");
    std::size_t pages = 0;
    // The run's own steps: the walk with its clean-up of leftovers, then each page as it does it.
    for (const std::string& page : FindPagesAndRemoveLeftovers(pagesFolder, true)) {
        if (std::any_of(skipFolders.begin(), skipFolders.end(),
                [&](const std::string& folder) { return IsInside(page, folder); }))
            continue;
        const PageFileResult result = PreparePageFile(page, *includePath);
        if (!result.error.empty())
            throw std::runtime_error(result.error);
        // Pages that were left alone are not counted, so the result is the number actually
        // written.
        if (!result.leftAlone)
            ++pages;
    }
    return pages;
}

HttpReply SendRequest(int port, const std::string& request, const std::string& sourceAddress)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("cannot open a socket");
    // When the limit passes, recv returns an error and the loop below ends, keeping whatever part
    // of the reply came.
    timeval limit{60, 0}; // a test must end even when a server hangs
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // Binding before connect picks the source address the server sees.
    if (!sourceAddress.empty()) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        if (inet_pton(AF_INET, sourceAddress.c_str(), &source.sin_addr) != 1
            || bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            close(fd);
            throw std::runtime_error("cannot send from " + sourceAddress);
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
    }
    SendAll(fd, request);
    std::string reply;
    char buffer[16384];
    // Reading stops at end of stream, on an error or at the timeout, so a complete reply needs the
    // server to close the connection, as it does for HTTP/1.0 without keep-alive.
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);

    HttpReply parsed;
    // Without a blank line, the whole reply counts as head and the body is empty.
    const std::size_t headEnd = reply.find("\r\n\r\n");
    parsed.head = reply.substr(0, headEnd);
    parsed.body = headEnd == std::string::npos ? std::string() : reply.substr(headEnd + 4);
    // For "HTTP/1.0 404 Not Found" the first blank is at index 8 and atoi reads 404 from what
    // follows; any other start leaves the status at 0.
    if (parsed.head.compare(0, 5, "HTTP/") == 0) {
        const std::size_t blank = parsed.head.find(' ');
        if (blank != std::string::npos)
            parsed.status = std::atoi(parsed.head.c_str() + blank + 1);
    }
    return parsed;
}

HttpReply Visit(int port, const std::string& target, const std::vector<Header>& headers)
{
    // The target and header values go into the request unescaped.
    std::string request = "GET " + target + " HTTP/1.0\r\n";
    bool hasHost = false;
    for (const auto& [name, value] : headers) {
        // The match is case-sensitive: a "host" header does not count, and a second Host header is
        // then added.
        hasHost = hasHost || name == "Host";
        request += name + ": " + value + "\r\n";
    }
    if (!hasHost)
        request += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    // The empty line ends the headers; there is no body.
    return SendRequest(port, request + "\r\n");
}

} // namespace serverkit
