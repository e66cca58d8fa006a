#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Hands the next bytes on to the file being written; false once writing failed.
using WriteBytes = std::function<bool(std::string_view bytes)>;
// Writes a file's bytes through `write`. Returns an empty text on success, else what went wrong.
using ProduceBytes = std::function<std::string(const WriteBytes& write)>;

struct ReplaceOptions {
    unsigned newFileMode = 0644; // the permission bits of a file that does not exist yet
    // An existing file keeps its own permission bits; false gives it newFileMode as well.
    bool keepMode = true;
    // The data reach the disk before the rename, so even a power cut leaves one whole version.
    bool durable = true;
};

// Writes the bytes to a temporary file in the same folder and renames it over `path`, so the
// old file stays whole if anything fails. A file that may not be written is refused and left
// as it is: one this user may not write, and one whose owner may not write it (a file the user
// protected), even when this user could. Returns an empty text on success, else what failed,
// naming the file ("PATH: reason").
std::string ReplaceFileContents(const std::string& path, std::string_view bytes, const ReplaceOptions& options = {});
// The same with the bytes written piece by piece by `produce`, for files too large to hold in
// memory. An error from `produce` is returned as it is, and the old file stays.
std::string ReplaceFileWith(const std::string& path, const ProduceBytes& produce, const ReplaceOptions& options = {});

// The first half of ReplaceFileContents, for a change of several files that renames them all
// only once every one is written: the temporary file beside `path`, written and closed but not
// renamed. `error` is empty on success; on failure no temporary file is left.
struct TemporaryFile {
    std::string path;
    std::string error;
};
TemporaryFile WriteTemporaryFor(const std::string& path, std::string_view bytes, const ReplaceOptions& options = {});

// The temporary file of a write to "name" is "." + name + ".tallywick-" + six letters or
// digits, beside it; it only outlives the write when the program is killed meanwhile.
// Given a file name (without folder), the name of the file it was the temporary of, or
// nothing when the name does not have that shape.
std::optional<std::string_view> ReplacedFileNameOf(std::string_view temporaryName);

} // namespace platform
