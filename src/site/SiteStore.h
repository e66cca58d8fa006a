#pragma once

// The owner's sites. The first is hsettings.dat and config.php in the settings folder, read and
// written as they always were, so an older program still finds them. Every further site is a
// numbered folder under "sites" beside them ("sites/2", "sites/3", ...) that holds its own
// hsettings.dat, with its name in a section of its own, and the config.php to upload to it: a
// damaged file costs that one site and no other. sites.ini beside hsettings.dat holds the first
// site's name and which site was chosen last.
//
// The first site cannot be removed while it is the only one (its settings can be emptied in
// Settings); with others, removing it makes the next one the first: that site's values are
// written into hsettings.dat and config.php and its folder goes.

#include "site/ServerSettings.h"

#include <string>
#include <vector>

inline constexpr const char* kFirstSiteId = "hsettings.dat";
inline constexpr const char* kSitesFolderName = "sites";
inline constexpr const char* kSitesFileName = "sites.ini";

struct StoredSite {
    // kFirstSiteId, or the number of its folder under "sites"; never changes with its name.
    std::string id;
    std::string name; // as the owner named it; may be empty
    ServerSettings settings;

    bool operator==(const StoredSite&) const = default;
};

// What the site is called in the chooser and the notices: its own name, else the host of its
// Site URL, else "Site" and its number ("First site" for the first).
std::string SiteDisplayName(const StoredSite& site);

class SiteStore {
public:
    explicit SiteStore(std::string settingsDirectory);

    // Reads every site; the first is always there, empty when hsettings.dat is missing. A
    // further site whose file cannot be read or is no settings file is left out and said in
    // Problems(), and the others are read all the same.
    void Load();
    const std::vector<StoredSite>& Sites() const { return sites_; }
    // One plain sentence for each site left out by the last Load.
    const std::vector<std::string>& Problems() const { return problems_; }
    // -1 when no site has that id.
    int IndexOf(const std::string& id) const;

    // Each returns an empty text on success, else one plain sentence that says what failed; the
    // files and the list are then as they were.
    //
    // Writes the site's hsettings.dat and config.php, both or neither.
    std::string Save(const std::string& id, const ServerSettings& settings);
    std::string Rename(const std::string& id, const std::string& name);
    // A new site at the end of the list, written at once with its config.php; `addedId` gets its id.
    std::string Add(const std::string& name, const ServerSettings& settings, std::string* addedId = nullptr);
    // When the first site is removed the next takes its place; what of that could not be tidied
    // afterwards (its old folder, its name) goes into `leftOver` as sentences telling the owner
    // what to mend by hand, and the removal still counts as done.
    std::string Remove(const std::string& id, std::string* leftOver = nullptr);

    // The folder that holds the site's hsettings.dat and config.php.
    std::string FolderOf(const std::string& id) const;

    // The site chosen at the last run; the first when none was or it is gone.
    std::string ChosenId() const;
    // Remembers the choice for the next run; an empty text on success.
    std::string Choose(const std::string& id);

private:
    std::string SitesFilePath() const;
    std::string WriteSitesValue(const char* key, const std::string& value);

    std::string directory_;
    std::vector<StoredSite> sites_;
    std::vector<std::string> problems_;
};
