#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace platform {

inline constexpr std::size_t kNoSizeLimit = std::numeric_limits<std::size_t>::max();

// The whole file, byte for byte, or nothing when it cannot be opened or read, is a folder, or
// holds more than `limit` bytes; then `error`, when given, says what failed, naming the file
// ("PATH: reason").
std::optional<std::string> ReadFileContents(
    const std::string& path, std::size_t limit = kNoSizeLimit, std::string* error = nullptr);

} // namespace platform
