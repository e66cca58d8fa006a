#include "platform/ReadFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace platform {
namespace {

std::optional<std::string> Failed(std::string* error, const std::string& path, const std::string& reason)
{
    if (error != nullptr)
        *error = path + ": " + reason;
    return std::nullopt;
}

} // namespace

std::optional<std::string> ReadFileContents(const std::string& path, std::size_t limit, std::string* error)
{
    // A folder opens for reading on POSIX and only fails at the first read; refuse it here.
    std::error_code fileError;
    if (std::filesystem::is_directory(path, fileError))
        return Failed(error, path, std::strerror(EISDIR));
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return Failed(error, path, std::strerror(errno));
    std::string bytes;
    // The size is a hint only: the file may grow or shrink while it is read.
    const auto size = std::filesystem::file_size(path, fileError);
    if (!fileError && size <= limit)
        bytes.reserve(static_cast<std::size_t>(size));
    char chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        if (got > limit - bytes.size())
            return Failed(error, path, "larger than " + std::to_string(limit) + " bytes");
        bytes.append(chunk, got);
        if (got < sizeof chunk)
            break;
    }
    if (std::ferror(file.get()))
        return Failed(error, path, std::strerror(errno));
    return bytes;
}

} // namespace platform
