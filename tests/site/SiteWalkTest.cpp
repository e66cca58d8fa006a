#include "site/SiteWalk.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Pages(const std::string& folder, bool subFolders)
{
    return WalkSite(folder, subFolders).pages;
}

} // namespace

struct NameCase {
    const char* name;
    bool page;
};

class IsPageFileNameTest : public testing::TestWithParam<NameCase> { };

TEST_P(IsPageFileNameTest, LooksAtTheExtensionFromTheLastDot)
{
    EXPECT_EQ(IsPageFileName(GetParam().name), GetParam().page) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, IsPageFileNameTest,
    testing::Values(NameCase{"index.php", true}, NameCase{"INDEX.PHP", true}, NameCase{"a.pHp", true},
        NameCase{".php", true}, NameCase{"a.b.php", true}, NameCase{"a.php.bak", false}, NameCase{"a.php5", false},
        NameCase{"a.phpx", false}, NameCase{"php", false}, NameCase{"a.ph", false}, NameCase{"a.", false},
        NameCase{"a_php", false}));

// A site with what a real one may hold: hidden folders, odd names, links and a link loop.
class WalkSiteTest : public testing::Test {
protected:
    void SetUp() override
    {
        const fs::path& root = dir_.Path();
        for (const char* folder : {".hidden/deep", "sub", "folder.php", "empty", "counter-k7q2/deep", "CNT", "half",
                 "not-a-counter/actions.php"})
            fs::create_directories(root / folder);
        // The counter's folder in two spellings, and two that only look like it.
        for (const char* file : {"b.php", "A.PHP", "index.php.bak", "old.php5", ".php", "notes.txt",
                 ".hidden/secret.php", ".hidden/deep/d.php", "sub/s.php", "folder.php/inner.php",
                 "counter-k7q2/count.php", "counter-k7q2/actions.php", "counter-k7q2/showmainpath.php",
                 "counter-k7q2/deep/d.php", "CNT/Count.PHP", "half/count.php", "not-a-counter/count.php"})
            WriteWholeFile((root / file).string(), "x");
        fs::create_symlink(root / "sub/s.php", root / "CNT/ACTIONS.php");
        fs::create_directory_symlink(root, root / "sub/loop");
        fs::create_directory_symlink(root / "sub", root / "zlink");
        fs::create_symlink(root / "sub/s.php", root / "linked.php");
        fs::create_symlink(root / "nowhere.php", root / "broken.php");
        ASSERT_EQ(mkfifo((root / "pipe.php").c_str(), 0644), 0);
    }

    std::string Page(const std::string& name) const { return root() + "/" + name; }
    std::string root() const { return dir_.Path().string(); }

    TempDir dir_;
};

TEST_F(WalkSiteTest, WithoutSubfoldersTakesTheFolderItselfInNameOrder)
{
    EXPECT_EQ(Pages(root(), false),
        (std::vector<std::string>{Page(".php"), Page("A.PHP"), Page("b.php"), Page("linked.php")}));
}

TEST_F(WalkSiteTest, WithSubfoldersGoesDepthFirstIntoHiddenFoldersAndWalksEachFolderOnce)
{
    // sub/loop leads back to the top and zlink to sub: both were walked already.
    EXPECT_EQ(Pages(root(), true),
        (std::vector<std::string>{Page(".hidden/deep/d.php"), Page(".hidden/secret.php"), Page(".php"), Page("A.PHP"),
            Page("b.php"), Page("folder.php/inner.php"), Page("half/count.php"), Page("linked.php"),
            Page("not-a-counter/count.php"), Page("sub/s.php")}));
}

TEST_F(WalkSiteTest, TheCountersOwnFolderIsNeverWalked)
{
    EXPECT_TRUE(IsCounterFolder(Page("counter-k7q2")));
    EXPECT_TRUE(IsCounterFolder(Page("CNT")));
    EXPECT_FALSE(IsCounterFolder(Page("half")));
    EXPECT_FALSE(IsCounterFolder(Page("not-a-counter")));
    EXPECT_FALSE(IsCounterFolder(root()));
    EXPECT_FALSE(IsCounterFolder(Page("missing")));
    // Chosen itself, it gives nothing either, with its subfolders or without.
    EXPECT_TRUE(Pages(Page("counter-k7q2"), true).empty());
    EXPECT_TRUE(Pages(Page("counter-k7q2"), false).empty());
}

TEST_F(WalkSiteTest, AFolderReachedFirstThroughALinkIsWalkedThere)
{
    fs::create_directory_symlink(dir_.Path() / "sub", dir_.Path() / "a-link");
    const std::vector<std::string> found = Pages(root(), true);
    EXPECT_EQ(std::count(found.begin(), found.end(), Page("a-link/s.php")), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), Page("sub/s.php")), 0);
}

TEST_F(WalkSiteTest, WhatCannotBeListedAddsNothing)
{
    EXPECT_TRUE(Pages(Page("missing"), true).empty());
    EXPECT_TRUE(Pages(Page("b.php"), true).empty());
    EXPECT_TRUE(Pages(Page("empty"), true).empty());
}

TEST(IsExistingFolderTest, OnlyAbsoluteNamesOfExistingFolders)
{
    TempDir dir;
    WriteWholeFile(dir.File("f"), "");
    EXPECT_TRUE(IsExistingFolder(dir.Path().string()));
    EXPECT_FALSE(IsExistingFolder(dir.File("f")));
    EXPECT_FALSE(IsExistingFolder(dir.File("missing")));
    EXPECT_FALSE(IsExistingFolder(""));
    EXPECT_FALSE(IsExistingFolder("."));
}
