/*
 * Builds the request address for each form profile and wraps HttpClient's Post, Get and GetTo so
 * that a failed request comes back as a value rather than an exception. PostFormAnswer does the
 * form work and PostForm reduces its Reply to a single text. HttpGetText fills a caller's string,
 * and DownloadFile streams the body into a local file, which it deletes when anything fails.
 * Exceptions from std::exception are caught and reported as FailureCause::Other with the address.
 */
#include "net/Requests.h"

#include "text/TextRoutines.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>

namespace net {
namespace {

std::string UserServerUrl(const std::string& baseUrl, const std::string& script)
{
    // The site address is used exactly as the user typed it, trailing "/" included.
    if (!script.empty() && script.front() == '/')
        return baseUrl + script;
    return baseUrl + "/" + script;
}

std::string NewsServerUrl(const std::string& baseUrl, const std::string& script)
{
    const bool baseSlash = !baseUrl.empty() && baseUrl.back() == '/';
    const bool scriptSlash = !script.empty() && script.front() == '/';
    if (baseSlash && scriptSlash)
        return baseUrl + script.substr(1);
    if (baseSlash || scriptSlash)
        return baseUrl + script;
    return baseUrl + "/" + script;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

Reply PostFormAnswer(
    HttpClient& client, FormProfile profile, const std::string& baseUrl, const std::string& script, const Form& fields)
{
    const bool userServer = profile == FormProfile::UserServer;
    // The address is built before the try block so that both catch clauses can report it.
    const std::string url = userServer ? UserServerUrl(baseUrl, script) : NewsServerUrl(baseUrl, script);
    try {
        // The limit stays in force on this client for every later request, not only this post.
        if (userServer)
            client.SetTimeLimit(std::chrono::milliseconds{60000});
        Form form = fields;
        // The closing field goes on a copy, so the caller's fields stay unchanged; its value is
        // empty.
        form.emplace_back(userServer ? "end" : "something", "");
        HttpResponse response = client.Post(url, form);
        if (!response.ok)
            return {.answer = std::nullopt, .failure = response.Failure()};
        return {
            .answer = userServer ? std::move(response.body) : std::string(TrimControls(response.body)), .failure = {}};
    } catch (const std::exception& e) {
        return {.answer = std::nullopt, .failure = {.cause = FailureCause::Other, .text = e.what(), .url = url}};
    } catch (...) {
        return {.answer = std::nullopt, .failure = {.cause = FailureCause::Other, .url = url}};
    }
}

std::string PostForm(
    HttpClient& client, FormProfile profile, const std::string& baseUrl, const std::string& script, const Form& fields)
{
    Reply reply = PostFormAnswer(client, profile, baseUrl, script, fields);
    // A user server that itself answers "BAD" gives the same text as a failed request here.
    if (!reply.answer)
        return profile == FormProfile::UserServer ? "BAD" : "";
    return std::move(*reply.answer);
}

bool HttpGetText(HttpClient& client, const std::string& url, std::string& text, RequestFailure* failure)
{
    // Cleared first, so every false return leaves the text empty.
    text.clear();
    try {
        HttpResponse response = client.Get(url); // pumps once before it starts
        if (!response.ok) {
            if (failure)
                *failure = response.Failure();
            return false;
        }
        text = std::move(response.body);
        return true;
    } catch (const std::exception& e) {
        text.clear();
        if (failure)
            *failure = {.cause = FailureCause::Other, .text = e.what(), .url = url};
        return false;
    }
}

bool DownloadFile(HttpClient& client, const std::string& url, const std::string& localPath, RequestFailure* failure)
{
    if (FileExists(localPath))
        std::remove(localPath.c_str());
    std::FILE* file = std::fopen(localPath.c_str(), "wb");
    if (!file)
        throw std::runtime_error("Cannot create file \"" + localPath + "\": " + std::strerror(errno));

    bool ok = false;
    RequestFailure why;
    try {
        HttpResponse response = client.GetTo(
            url, [file](const char* data, std::size_t size) { return std::fwrite(data, 1, size, file) == size; });
        ok = response.ok;
        why = response.Failure();
        if (why.cause == FailureCause::NotStored)
            why.text = std::strerror(errno);
    } catch (const std::exception& e) {
        ok = false;
        why = {.cause = FailureCause::Other, .text = e.what(), .url = url};
    }
    // A failed close can lose buffered bytes, so the file is then incomplete.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        why = {.cause = FailureCause::NotStored, .text = std::strerror(errno), .url = url};
    }
    // On success the caller's failure record is left untouched.
    if (!ok && failure)
        *failure = std::move(why);
    // Any earlier file was already removed before the request, so on failure nothing at the path
    // remains.
    if (!ok && FileExists(localPath))
        std::remove(localPath.c_str());
    return ok;
}

} // namespace net
