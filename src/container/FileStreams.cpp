#include "container/FileStreams.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

std::runtime_error OpenError(const char* what, const std::string& path, int error)
{
    return std::runtime_error(std::string("Cannot ") + what + " " + path + ": " + std::strerror(error));
}

} // namespace

FileReadStream::FileReadStream(const std::string& path)
{
    // A folder opens for reading on POSIX and only fails at the first read; refuse it here.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        throw OpenError("open", path, EISDIR);
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr)
        throw OpenError("open", path, errno);
    // The container reads whole chunks into its own buffer; a second buffer only adds copies.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(path, sizeError);
    size_ = sizeError ? 0 : static_cast<std::int64_t>(size);
}

FileReadStream::~FileReadStream()
{
    std::fclose(file_);
}

std::size_t FileReadStream::Read(unsigned char* destination, std::size_t count)
{
    return std::fread(destination, 1, count, file_);
}

bool FileReadStream::Failed() const
{
    return std::ferror(file_) != 0;
}
