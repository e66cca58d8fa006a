#pragma once

// The inside of ReplaceFileContents that its system backends share: the name of its temporary
// files, and the two steps each backend carries out in its own system's way.

#include "platform/ReplaceFile.h"

#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kTemporaryMark = ".tallywick-";
inline constexpr std::size_t kTemporaryRandomLength = 6;

// The folder part of `path` and its last name, split at the last '/' (or '\' on Windows).
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// The temporary's path for `path` without its random end: folder, "." + name + the mark.
std::string TemporaryPrefixFor(const std::string& path);

// Backend: refuses a `path` that may not be written, then writes what `produce` gives into a
// new temporary beside it with the permissions and durability asked for, and closes it.
TemporaryFile WriteTemporaryWith(const std::string& path, const ProduceBytes& produce, const ReplaceOptions& options);
// Backend: renames the temporary over `path`; on failure removes it and says why, naming `path`.
std::string MoveOver(const std::string& temporary, const std::string& path);

} // namespace platform
