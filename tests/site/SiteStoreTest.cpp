#include "site/SiteStore.h"

#include "counter/RequestSigning.h"
#include "site/SettingsFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const ServerSettings kFirst{"http://first.example/c", "localhost", "one", "owner", "pw1", counter::MakeCounterKey()};
const ServerSettings kSecond{"https://second.example/c", "db", "two", "owner", "pw2", counter::MakeCounterKey()};

std::vector<std::string> Names(const SiteStore& store)
{
    std::vector<std::string> names;
    for (const StoredSite& site : store.Sites())
        names.push_back(SiteDisplayName(site));
    return names;
}

// A folder with the first site and a second one added through the store.
struct TwoSites {
    TempDir folder;
    SiteStore store{folder.Path().string()};
    std::string secondId;

    TwoSites()
    {
        EXPECT_EQ(SaveServerSettingsFiles(folder.Path().string(), kFirst), "");
        store.Load();
        EXPECT_EQ(store.Add("Shop", kSecond, &secondId), "");
    }
    std::string SecondFile() const { return folder.File("sites/" + secondId + "/hsettings.dat"); }
};

} // namespace

TEST(SiteStore, TheFirstSiteIsHsettingsDatAsItWasAndEachFurtherSiteHasItsOwnFolder)
{
    TwoSites sites;
    const std::string firstFile = ReadWholeFile(sites.folder.File("hsettings.dat"));
    EXPECT_EQ(sites.secondId, "2");
    EXPECT_EQ(ReadWholeFile(sites.folder.File("sites/2/config.php")), MakeConfigPhp(kSecond));
    EXPECT_EQ(ReadWholeFile(sites.SecondFile()).rfind("[Site]\r\nname=Shop\r\n[Settings]\r\n", 0), 0u);
    EXPECT_EQ(fs::status(sites.SecondFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_EQ(sites.store.Rename(kFirstSiteId, "Blog"), "");
    ASSERT_EQ(sites.store.Rename("2", "Shop & more"), "");
    ServerSettings changed = kSecond;
    changed.database = "three";
    ASSERT_EQ(sites.store.Save("2", changed), "");
    ASSERT_EQ(sites.store.Choose("2"), "");
    EXPECT_EQ(ReadWholeFile(sites.folder.File("hsettings.dat")), firstFile) << "the first site's file is not touched";

    SiteStore later(sites.folder.Path().string());
    later.Load();
    EXPECT_EQ(later.Sites(), sites.store.Sites());
    EXPECT_EQ(Names(later), (std::vector<std::string>{"Blog", "Shop & more"}));
    EXPECT_EQ(later.Sites()[1].settings, changed);
    EXPECT_EQ(later.ChosenId(), "2");
    EXPECT_TRUE(later.Problems().empty());
    EXPECT_EQ(ReadWholeFile(sites.folder.File("sites/2/config.php")), MakeConfigPhp(changed));
}

TEST(SiteStore, ANameMissingIsTheSiteUrlsHostElseItsPlace)
{
    EXPECT_EQ(SiteDisplayName({.id = "2", .name = "", .settings = kSecond}), "second.example");
    EXPECT_EQ(SiteDisplayName({.id = "2", .name = "", .settings = {}}), "Site 2");
    EXPECT_EQ(SiteDisplayName({.id = kFirstSiteId, .name = "", .settings = {}}), "First site");
    EXPECT_EQ(SiteDisplayName({.id = "2", .name = "Mine", .settings = kSecond}), "Mine");
}

// What a damaged or missing file costs: that one site, said in one sentence, and no other.
struct LoadCase {
    const char* name;
    std::function<void(const fs::path& folder)> arrange;
    std::vector<std::string> names; // the sites read, in order
    const char* problem; // in the one sentence about the site left out; empty: none
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class SiteStoreLoadTest : public testing::TestWithParam<LoadCase> { };

TEST_P(SiteStoreLoadTest, ReadsEverySiteItCanAndSaysWhichItLeftOut)
{
    TempDir folder;
    const fs::path root = folder.Path();
    WriteWholeFile((root / "hsettings.dat").string(), "[Settings]\r\nswebserver=http://first.example/c\r\n");
    fs::create_directories(root / "sites" / "2");
    WriteWholeFile((root / "sites/2/hsettings.dat").string(), "[Site]\r\nname=Two\r\n[Settings]\r\nswebserver=http://two/c\r\n");
    GetParam().arrange(root);
    SiteStore store(root.string());
    store.Load();
    EXPECT_EQ(Names(store), GetParam().names);
    if (std::string(GetParam().problem).empty()) {
        EXPECT_TRUE(store.Problems().empty());
    } else {
        ASSERT_EQ(store.Problems().size(), 1u);
        EXPECT_NE(store.Problems()[0].find(GetParam().problem), std::string::npos) << store.Problems()[0];
    }
    EXPECT_EQ(store.ChosenId(), kFirstSiteId);
}

INSTANTIATE_TEST_SUITE_P(Files, SiteStoreLoadTest,
    testing::Values(
        LoadCase{"NoSitesFolder", [](const fs::path& root) { fs::remove_all(root / "sites"); }, {"first.example"}, ""},
        LoadCase{"NoFirstSettingsFile", [](const fs::path& root) { fs::remove(root / "hsettings.dat"); },
            {"First site", "Two"}, ""},
        LoadCase{"DamagedFileIsLeftOut",
            [](const fs::path& root) {
                fs::create_directories(root / "sites" / "3");
                WriteWholeFile((root / "sites/3/hsettings.dat").string(), std::string("\x1f\x8b\0\0garbage", 11));
                fs::create_directories(root / "sites" / "4");
                WriteWholeFile((root / "sites/4/hsettings.dat").string(), "[Settings]\r\nswebserver=http://four/c\r\n");
            },
            {"first.example", "Two", "four"}, "sites/3/hsettings.dat was left out: the file is damaged"},
        LoadCase{"FileWithoutSettingsIsLeftOut",
            [](const fs::path& root) { WriteWholeFile((root / "sites/2/hsettings.dat").string(), "hello\r\n"); },
            {"first.example"}, "the file is damaged"},
        LoadCase{"UnreadableFileIsLeftOut",
            [](const fs::path& root) {
                fs::remove(root / "sites/2/hsettings.dat");
                fs::create_directory(root / "sites/2/hsettings.dat");
            },
            {"first.example"}, "sites/2/hsettings.dat was left out: it could not be read"},
        LoadCase{"ForeignEntriesAreIgnoredAndNumbersSortAsNumbers",
            [](const fs::path& root) {
                fs::create_directories(root / "sites" / "10");
                WriteWholeFile((root / "sites/10/hsettings.dat").string(), "[Site]\r\nname=Ten\r\n[Settings]\r\n");
                fs::create_directories(root / "sites" / "notes");
                fs::create_directories(root / "sites" / "02");
                WriteWholeFile((root / "sites/5").string(), "a file, not a site");
            },
            {"first.example", "Two", "Ten"}, ""},
        LoadCase{"ChosenSiteThatIsGoneIsTheFirst",
            [](const fs::path& root) { WriteWholeFile((root / "sites.ini").string(), "[Sites]\r\nchosen=7\r\n"); },
            {"first.example", "Two"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SiteStore, ASiteThatCannotBeAddedLeavesNothingBehindAndTheListAsItWas)
{
    TempDir folder;
    // A file where the sites' folder belongs: nothing can be made below it.
    WriteWholeFile(folder.File("sites"), "in the way");
    SiteStore store(folder.Path().string());
    store.Load();
    const std::string failure = store.Add("Shop", kSecond);
    EXPECT_NE(failure.find("The site \"Shop\" was not added: the folder " + folder.File("sites/2") + " could not be made"),
        std::string::npos)
        << failure;
    EXPECT_EQ(store.Sites().size(), 1u);
    EXPECT_EQ(ReadWholeFile(folder.File("sites")), "in the way");

    // A folder left out as damaged keeps its number: a new site never writes over it.
    fs::remove(folder.File("sites"));
    fs::create_directories(folder.Path() / "sites" / "2");
    WriteWholeFile(folder.File("sites/2/hsettings.dat"), "damaged");
    store.Load();
    std::string id;
    ASSERT_EQ(store.Add("Shop", kSecond, &id), "");
    EXPECT_EQ(id, "3");
    EXPECT_EQ(ReadWholeFile(folder.File("sites/2/hsettings.dat")), "damaged");
}

TEST(SiteStore, RemovingAFurtherSiteDeletesItsFolderAndRemovingTheFirstMovesTheNextIntoItsPlace)
{
    TwoSites sites;
    std::string thirdId;
    ASSERT_EQ(sites.store.Add("Third", {.siteUrl = "http://third/c", .hostname = "", .database = "",
                                            .username = "", .password = "", .key = ""},
                  &thirdId),
        "");
    ASSERT_EQ(sites.store.Choose("2"), "");

    // The first place is taken by the next site, where an older program finds it: its values,
    // its name and its config.php; its folder goes and the choice follows it.
    std::string leftOver = "unset";
    ASSERT_EQ(sites.store.Remove(kFirstSiteId, &leftOver), "");
    EXPECT_EQ(leftOver, "");
    EXPECT_EQ(Names(sites.store), (std::vector<std::string>{"Shop", "Third"}));
    EXPECT_EQ(LoadServerSettingsFile(sites.folder.Path().string()), kSecond);
    EXPECT_EQ(ReadWholeFile(sites.folder.File("config.php")), MakeConfigPhp(kSecond));
    EXPECT_FALSE(fs::exists(sites.folder.Path() / "sites" / "2"));
    EXPECT_EQ(sites.store.ChosenId(), kFirstSiteId);

    // A site without a key in the first place leaves no key of the site before it.
    ASSERT_EQ(sites.store.Remove(kFirstSiteId), "");
    EXPECT_EQ(LoadServerSettingsFile(sites.folder.Path().string())->key, "");
    EXPECT_EQ(ReadWholeFile(sites.folder.File("config.php")).find("counterkey"), std::string::npos);

    const std::string onlyOne = sites.store.Remove(kFirstSiteId);
    EXPECT_NE(onlyOne.find("was not removed: it is the only one"), std::string::npos) << onlyOne;
    EXPECT_TRUE(fs::exists(sites.folder.File("hsettings.dat")));

    SiteStore later(sites.folder.Path().string());
    later.Load();
    EXPECT_EQ(later.Sites(), sites.store.Sites());
    EXPECT_EQ(Names(later), (std::vector<std::string>{"Third"}));
}

// Sets or clears a folder's immutable flag, which keeps even root from deleting what is in it;
// false where the file system has no such flag.
bool SetImmutable(const std::string& folder, bool immutable)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

struct LeftOverCase {
    const char* name;
    bool folderStays; // else sites.ini cannot be written
    const char* told;
};

void PrintTo(const LeftOverCase& c, std::ostream* out)
{
    *out << c.name;
}

class RemovingTheFirstSiteLeavesSomethingOver : public testing::TestWithParam<LeftOverCase> { };

TEST_P(RemovingTheFirstSiteLeavesSomethingOver, TheSettingsMoveAndTheOwnerIsToldWhatToMendByHand)
{
    TwoSites sites;
    ASSERT_EQ(sites.store.Rename(kFirstSiteId, "Blog"), "");
    const std::string folder = sites.folder.File("sites/2");
    struct Unblock {
        std::string folder;
        ~Unblock() { SetImmutable(folder, false); }
    } unblock{folder};
    if (GetParam().folderStays) {
        if (!SetImmutable(folder, true))
            GTEST_SKIP() << "this file system has no immutable flag";
    } else {
        // A folder where sites.ini is expected cannot be read or written over, by root either.
        fs::remove(sites.folder.File("sites.ini"));
        fs::create_directory(sites.folder.File("sites.ini"));
    }

    std::string leftOver;
    ASSERT_EQ(sites.store.Remove(kFirstSiteId, &leftOver), "") << "the settings have moved: the site is removed";
    EXPECT_EQ(leftOver.rfind(GetParam().told, 0), 0u) << leftOver;
    if (GetParam().folderStays) {
        EXPECT_NE(leftOver.find(folder + " could not be deleted ("), std::string::npos) << leftOver;
    }
    EXPECT_EQ(LoadServerSettingsFile(sites.folder.Path().string()), kSecond);
    EXPECT_EQ(Names(sites.store), std::vector<std::string>{"Shop"});
    EXPECT_EQ(fs::exists(folder), GetParam().folderStays) << "the data is never deleted twice over";
}

INSTANTIATE_TEST_SUITE_P(SiteStore, RemovingTheFirstSiteLeavesSomethingOver,
    testing::Values(LeftOverCase{"FolderCannotBeDeleted", true,
                        "The site \"Blog\" was removed and \"Shop\" took its place, but its old folder "},
        LeftOverCase{"SitesIniCannotBeWritten", false,
            "The site \"Blog\" was removed and \"Shop\" took its place, but its name could not be kept ("}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SiteStore, RemovingTheChosenFurtherSiteChoosesTheFirstAtTheNextStartAndItsNumberIsNeverGivenAgain)
{
    TwoSites sites;
    ASSERT_EQ(sites.store.Choose("2"), "");
    ASSERT_EQ(sites.store.Remove("2"), "");
    EXPECT_FALSE(fs::exists(sites.folder.Path() / "sites" / "2"));
    SiteStore later(sites.folder.Path().string());
    later.Load();
    EXPECT_EQ(later.Sites().size(), 1u);
    EXPECT_EQ(later.ChosenId(), kFirstSiteId);
    std::string id;
    ASSERT_EQ(later.Add("Next", kSecond, &id), "");
    EXPECT_EQ(id, "3");
    EXPECT_EQ(later.ChosenId(), kFirstSiteId) << "the old choice does not pass to the new site";
}
