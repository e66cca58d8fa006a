#pragma once

#include <string>

namespace counter {

// A counter as the program reaches it: the folder that holds its scripts, and the key its
// requests are signed with. Without a key requests go unsigned, as to a counter set up before
// keys, which answers them as it always did.
struct Site {
    std::string url; // joined with "/actions.php" exactly as typed
    std::string key; // empty: no key

    bool operator==(const Site&) const = default;
};

} // namespace counter
