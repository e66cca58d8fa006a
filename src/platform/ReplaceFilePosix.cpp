// POSIX backend of ReplaceFileContents: mkstemp, fchmod, fsync and rename.
#include "platform/ReplaceFile.h"

#include "platform/ReplaceFileBackend.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

TemporaryFile WriteTemporaryWith(const std::string& path, const ProduceBytes& produce, const ReplaceOptions& options)
{
    mode_t mode = static_cast<mode_t>(options.newFileMode);
    struct stat existing { };
    if (stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return {{}, path + ": is a folder"};
        // The rename needs only the folder's permission; the file's own is honoured here, and
        // the owner's bit also for root, whom access() would let through.
        if (!(existing.st_mode & S_IWUSR) || access(path.c_str(), W_OK) != 0)
            return {{}, path + ": " + std::strerror(EACCES)};
        if (options.keepMode)
            mode = existing.st_mode & 07777;
    }

    std::string temporary = TemporaryPrefixFor(path) + std::string(kTemporaryRandomLength, 'X');
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return {{}, temporary + ": " + std::strerror(errno)};

    // The writer may hand its bytes over from a thread of its own; it is done when produce returns.
    int writeError = 0;
    const std::string produced = produce([fd, &writeError](std::string_view bytes) {
        if (writeError == 0 && !WriteAll(fd, bytes))
            writeError = errno != 0 ? errno : EIO;
        return writeError == 0;
    });
    std::string error;
    if (writeError != 0)
        error = path + ": " + std::strerror(writeError);
    else if (!produced.empty())
        error = produced;
    else if (fchmod(fd, mode) != 0 || (options.durable && fsync(fd) != 0))
        error = path + ": " + std::strerror(errno);
    if (close(fd) != 0 && error.empty())
        error = path + ": " + std::strerror(errno);
    if (!error.empty()) {
        unlink(temporary.c_str());
        return {{}, error};
    }
    return {temporary, {}};
}

std::string MoveOver(const std::string& temporary, const std::string& path)
{
    if (rename(temporary.c_str(), path.c_str()) == 0)
        return {};
    const std::string error = path + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return error;
}

} // namespace platform
