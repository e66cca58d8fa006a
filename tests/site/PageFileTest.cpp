#include "site/PageFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

const std::string kPath = "/home/site/counter/count.php";
const std::string kLine = "<?php if (is_file('" + kPath + "')) include '" + kPath + "';?>";

std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class PreparePageFileTest : public testing::Test {
protected:
    TempDir dir_;
};

TEST_F(PreparePageFileTest, RewritesThePageKeepingItsPermissions)
{
    const std::string page = dir_.File("p.php");
    WriteWholeFile(page, "<html>\n\0\xff"s);
    ASSERT_EQ(chmod(page.c_str(), 0640), 0);

    const PageFileResult result = PreparePageFile(page, kPath);
    EXPECT_EQ(result.error, "");
    EXPECT_FALSE(result.leftAlone);

    EXPECT_EQ(ReadWholeFile(page), kLine + "\n<html>\n\0\xff"s);
    struct stat info { };
    ASSERT_EQ(stat(page.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"p.php"});
}

TEST_F(PreparePageFileTest, ALinkedPageIsPreparedWhereTheLinkLeadsAndStaysALink)
{
    fs::create_directory(dir_.Path() / "real");
    const std::string target = dir_.File("real/t.php");
    WriteWholeFile(target, "x");
    fs::create_symlink(target, dir_.Path() / "l.php");

    EXPECT_EQ(PreparePageFile(dir_.File("l.php"), kPath).error, "");

    EXPECT_TRUE(fs::is_symlink(dir_.Path() / "l.php"));
    EXPECT_EQ(ReadWholeFile(target), kLine + "\r\nx");
}

TEST_F(PreparePageFileTest, AFailedWriteNamesThePageAndLeavesItWhole)
{
    const std::string page = dir_.File("big.php");
    const std::string original(3000, 'x');
    WriteWholeFile(page, original);

    std::string error;
    {
        FileSizeLimit limit(1024);
        error = PreparePageFile(page, kPath).error;
    }

    EXPECT_EQ(error.rfind("Unable to write to " + page, 0), 0u) << error;
    EXPECT_EQ(ReadWholeFile(page), original);
    EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"big.php"}) << "temporary file left behind";
}

TEST_F(PreparePageFileTest, APageThatCannotBeReadIsNamed)
{
    const std::string missing = dir_.File("gone.php");
    EXPECT_EQ(PreparePageFile(missing, kPath).error.rfind("Unable to read " + missing, 0), 0u);
    EXPECT_FALSE(fs::exists(missing));
}

// Under version control or uploaded by date, a page rewritten with the same bytes would look
// changed: a page that has our line already stays as it is, its file included.
TEST_F(PreparePageFileTest, APageThatIsPreparedAlreadyIsNotWrittenAgain)
{
    const std::string page = dir_.File("done.php");
    const std::string prepared = " " + kLine + "\n<?php echo <<<EOT\nkept\nEOT;\n";
    WriteWholeFile(page, prepared);
    struct stat before { };
    ASSERT_EQ(stat(page.c_str(), &before), 0);

    const PageFileResult result = PreparePageFile(page, kPath);

    EXPECT_EQ(result.error, "");
    EXPECT_FALSE(result.leftAlone);
    EXPECT_EQ(ReadWholeFile(page), prepared);
    struct stat after { };
    ASSERT_EQ(stat(page.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten through a temporary file";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // Our line for the counter's old folder is replaced, and only that line changes.
    const std::string moved = "<?php include '/home/site/old/count.php';?>\n<p>\n";
    WriteWholeFile(page, moved);
    EXPECT_EQ(PreparePageFile(page, kPath).error, "");
    EXPECT_EQ(ReadWholeFile(page), kLine + "\n<p>\n");
}

TEST_F(PreparePageFileTest, APageLeftAloneIsNotWrittenAtAll)
{
    const std::string page = dir_.File("braced.php");
    const std::string original = "<?php namespace App {\n}\n";
    WriteWholeFile(page, original);
    struct stat before { };
    ASSERT_EQ(stat(page.c_str(), &before), 0);

    const PageFileResult result = PreparePageFile(page, kPath);

    EXPECT_TRUE(result.leftAlone);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(ReadWholeFile(page), original);
    struct stat after { };
    ASSERT_EQ(stat(page.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten through a temporary file";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"braced.php"});
}
