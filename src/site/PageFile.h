#pragma once

// The file work of page preparation: a page read, prepared and written back whole, and what
// killed page writes left beside the pages.

#include <string>
#include <vector>

struct PageFileResult {
    bool leftAlone = false; // not written: see PreparedPage
    std::string error; // empty on success, else why, naming the file
};

// Reads the page, prepares it and writes it back through a temporary file renamed over the
// original, so the page is either as it was or fully prepared whatever happens meanwhile. A
// page that comes out as it was is not written.
PageFileResult PreparePageFile(const std::string& path, const std::string& includePath);

// Deletes the leftovers a walk found; one that cannot be deleted stays.
void RemovePageWriteLeftovers(const std::vector<std::string>& leftovers);

// The pages a preparation run works on, as WalkSite finds them, once the leftovers found in
// the same folders are deleted.
std::vector<std::string> FindPagesAndRemoveLeftovers(const std::string& folder, bool subFolders);
