/*
 * Splits paths and names temporaries for the system backends, and chains the two backend steps.
 * ReplaceFileWith has WriteTemporaryWith write a hidden temporary beside the file, then has
 * MoveOver rename it over the file only when that write reported no error. The byte-string calls
 * wrap their bytes into a producer that hands them over in one write. ReplacedFileNameOf undoes
 * the naming and recovers a file's name from a leftover temporary's.
 */
#include "platform/ReplaceFile.h"

#include "platform/ReplaceFileBackend.h"

namespace platform {
namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
constexpr char kSeparator = '\\';
#else
constexpr const char* kSeparators = "/";
constexpr char kSeparator = '/';
#endif

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A writer's bytes given at once. A failed write is reported by the backend with its reason.
ProduceBytes WholeBytes(std::string_view bytes)
{
    return [bytes](const WriteBytes& write) -> std::string {
        write(bytes);
        return {};
    };
}

} // namespace

std::string FolderOf(const std::string& path)
{
    const size_t separator = path.find_last_of(kSeparators);
    if (separator == std::string::npos)
        return ".";
    // No separator means the current folder, and a separator at the very start keeps the root:
    // "/a" gives "/" and "a/b" gives "a".
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t separator = path.find_last_of(kSeparators);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string TemporaryPrefixFor(const std::string& path)
{
    std::string folder = FolderOf(path);
    // A folder that already ends in a separator, such as the root, gets none added: "/x" gives
    // "/.x" followed by the mark, and "a/x" gives "a/.x" followed by it.
    if (folder.find_last_of(kSeparators) != folder.size() - 1)
        folder += kSeparator;
    // A hidden sibling, so a half-written file never carries the real name.
    return folder + "." + BaseNameOf(path) + std::string(kTemporaryMark);
}

std::string ReplaceFileWith(const std::string& path, const ProduceBytes& produce, const ReplaceOptions& options)
{
    const TemporaryFile written = WriteTemporaryWith(path, produce, options);
    if (!written.error.empty())
        return written.error;
    return MoveOver(written.path, path);
}

std::string ReplaceFileContents(const std::string& path, std::string_view bytes, const ReplaceOptions& options)
{
    return ReplaceFileWith(path, WholeBytes(bytes), options);
}

TemporaryFile WriteTemporaryFor(const std::string& path, std::string_view bytes, const ReplaceOptions& options)
{
    return WriteTemporaryWith(path, WholeBytes(bytes), options);
}

std::optional<std::string_view> ReplacedFileNameOf(std::string_view temporaryName)
{
    const std::size_t fixed = 1 + kTemporaryMark.size() + kTemporaryRandomLength;
    // The name must be strictly longer than the fixed parts, so the name between the dot and the
    // mark is never empty.
    if (temporaryName.size() <= fixed || temporaryName.front() != '.')
        return std::nullopt;
    const std::string_view random = temporaryName.substr(temporaryName.size() - kTemporaryRandomLength);
    for (char c : random)
        if (!IsLetterOrDigit(c))
            return std::nullopt;
    const std::string_view rest = temporaryName.substr(0, temporaryName.size() - kTemporaryRandomLength);
    if (!rest.ends_with(kTemporaryMark))
        return std::nullopt;
    // The result is a view into temporaryName: ".notes.txt" followed by the mark and "a1B2c3"
    // gives "notes.txt".
    return rest.substr(1, rest.size() - 1 - kTemporaryMark.size());
}

} // namespace platform
