#pragma once

// Finding a site's pages: which names are pages, which folder is the counter's own, and the
// walk over the folder the user chose. It reads the file system and changes nothing.

#include <string>
#include <string_view>
#include <vector>

// True when the name's extension, from its last "." on, is ".php" in any ASCII letter case.
bool IsPageFileName(std::string_view name);

// What a walk over the site finds.
struct SiteWalk {
    std::vector<std::string> pages; // the .php files, in the order met
    // Temporary files that a killed page write left beside a page (platform::ReplacedFileNameOf
    // names a .php file): they hold a page's PHP source under a name no server runs.
    std::vector<std::string> leftovers;
};

// The full paths of the .php files in `folder` (folder + "/" + name), hidden ones included,
// entries of one folder in byte order of their names; with `subFolders` each subfolder is
// searched at once where it is met (depth first). Links are followed, but every real folder
// is searched once, so a link back into the tree cannot make the walk endless. A folder that
// cannot be listed adds nothing, and neither does a counter folder (see IsCounterFolder)
// nor anything below it. The leftovers come from the same folders.
SiteWalk WalkSite(const std::string& folder, bool subFolders);

// True when the folder holds the counter's own scripts, a count.php beside an actions.php
// (names in any ASCII letter case). The scripts must stay as they are: an include line on
// top stops them, and with count.php every page that includes it.
bool IsCounterFolder(const std::string& path);

// True when `path` is an absolute path that names an existing folder. A relative name is
// refused: it would depend on the directory the program happened to be started from.
bool IsExistingFolder(const std::string& path);
