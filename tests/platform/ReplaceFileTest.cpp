/*
 * Checks replacing a file's contents through a temporary written beside it and then renamed over
 * it. The cases cover new and existing files, whose modes are kept or set, writers that hand over
 * the bytes in pieces, and temporaries written now and renamed later. Every failure case expects
 * the old contents left whole and no temporary left behind. Temporaries are recognised by a fixed
 * name shape, and ReplacedFileNameOf recovers the name of the file they stand for.
 */
#include "platform/ReplaceFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sys/stat.h>

using platform::ReplacedFileNameOf;
using platform::ReplaceFileContents;

namespace {

// The result keeps the permission, setuid, setgid and sticky bits and drops the file-type bits; if
// stat fails, the zeroed struct gives 0.
unsigned ModeOf(const std::string& path)
{
    struct stat info { };
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The names are sorted so that comparisons with an expected list do not depend on the directory's
// order.
std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ReplaceFile, NewFileGetsTheRequestedModeAndExactBytes)
{
    TempDir folder;
    const std::string path = folder.File("secret.dat");
    const std::string bytes("a\0b\r\n\xff", 6);
    // An empty string means success; a brand-new file takes newFileMode.
    EXPECT_EQ(ReplaceFileContents(path, bytes, {.newFileMode = 0600}), "");
    EXPECT_EQ(ReadWholeFile(path), bytes);
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(ReplaceFile, ExistingFileKeepsItsPermissionsAndLeavesNoTemporaryFile)
{
    TempDir folder;
    const std::string path = folder.File("page.php");
    WriteWholeFile(path, "old");
    chmod(path.c_str(), 0640);
    // The existing file keeps 0640 even though newFileMode asks for 0600; a count of 1 in the
    // folder proves the temporary was renamed, not left beside it.
    EXPECT_EQ(ReplaceFileContents(path, "new", {.newFileMode = 0600, .durable = false}), "");
    EXPECT_EQ(ReadWholeFile(path), "new");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(ReplaceFile, FailureLeavesTheOldFileWhole)
{
    TempDir folder;
    // A folder where the file should be: nothing can replace it.
    const std::string path = folder.File("taken");
    std::filesystem::create_directory(path);
    WriteWholeFile(path + "/inside", "kept");
    EXPECT_NE(ReplaceFileContents(path, "new"), "");
    EXPECT_EQ(ReadWholeFile(path + "/inside"), "kept");

    // A folder that does not exist: the error names the file.
    const std::string missing = folder.File("no-such-folder/file.txt");
    EXPECT_NE(ReplaceFileContents(missing, "x").find("no-such-folder"), std::string::npos);
}

TEST(ReplaceFile, APasswordFileCanBeMadeTheOwnersAloneEvenWhenItExisted)
{
    TempDir folder;
    const std::string path = folder.File("hsettings.dat");
    WriteWholeFile(path, "old");
    chmod(path.c_str(), 0644);
    // With keepMode off, newFileMode applies to an existing file too, so 0644 becomes 0600.
    EXPECT_EQ(ReplaceFileContents(path, "secret", {.newFileMode = 0600, .keepMode = false}), "");
    EXPECT_EQ(ReadWholeFile(path), "secret");
    EXPECT_EQ(ModeOf(path), 0600u);
}

// Large files are written piece by piece; whatever stops the writer, the old file stays whole
// and nothing is left beside it.
TEST(ReplaceFile, AWriterInPiecesReplacesTheFileOnlyWhenItSucceeds)
{
    TempDir folder;
    const std::string path = folder.File("big.dat");
    WriteWholeFile(path, "old");
    // The writer succeeds by returning an empty string; write returns false once bytes can no
    // longer be written.
    EXPECT_EQ(platform::ReplaceFileWith(path,
                  [](const platform::WriteBytes& write) -> std::string {
                      for (const char* piece : {"one ", "two ", "three"})
                          if (!write(piece))
                              return "lost";
                      return {};
                  }),
        "");
    EXPECT_EQ(ReadWholeFile(path), "one two three");

    // A writer's own error comes back as it was given, and the half written is never put in place.
    EXPECT_EQ(platform::ReplaceFileWith(path,
                  [](const platform::WriteBytes& write) -> std::string {
                      write("half of it");
                      return "the source could not be read";
                  }),
        "the source could not be read");
    std::string error;
    {
        // The limit lives only in this scope, so the later reads of the file run without it; the
        // writer keeps writing until write refuses.
        const FileSizeLimit fullDisk(8);
        error = platform::ReplaceFileWith(path, [](const platform::WriteBytes& write) -> std::string {
            while (write("0123456789")) { }
            return "the writer's own words";
        });
    }
    // When the system refused a write, its reason with the path comes before anything the writer
    // returns.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << "the system's reason comes first: " << error;
    EXPECT_EQ(ReadWholeFile(path), "one two three");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"big.dat"});
}

TEST(ReplaceFile, ATemporaryWrittenForLaterStandsBesideTheFileUntilItIsRenamed)
{
    TempDir folder;
    const std::string path = folder.File("banner1.dat");
    WriteWholeFile(path, "old");
    chmod(path.c_str(), 0640);

    // The temporary copies the target's mode, 0640 here, while the target itself stays untouched
    // until a rename.
    const platform::TemporaryFile written = platform::WriteTemporaryFor(path, "new");
    ASSERT_EQ(written.error, "");
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(ReadWholeFile(written.path), "new");
    EXPECT_EQ(ModeOf(written.path), 0640u);
    EXPECT_EQ(ReplacedFileNameOf(std::filesystem::path(written.path).filename().string()),
        std::optional<std::string_view>("banner1.dat"));

    // With the target read-only, no temporary is made: the path comes back empty, and the folder
    // still holds only the target and the earlier temporary.
    chmod(path.c_str(), 0444);
    const platform::TemporaryFile refused = platform::WriteTemporaryFor(path, "newer");
    EXPECT_EQ(refused.path, "");
    EXPECT_EQ(refused.error.rfind(path + ": ", 0), 0u) << refused.error;
    EXPECT_EQ(Names(folder.Path()).size(), 2u);
}

struct ModeCase {
    unsigned mode;
    bool writable;
};

// The mode prints in octal with a leading 0, so each case's name reads like a chmod mode.
void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << std::oct << "0" << c.mode;
}

class ReplaceFileModeTest : public testing::TestWithParam<ModeCase> { };

// The owner's write bit decides, for root as for anyone: the folder's permission alone would
// let the rename through.
TEST_P(ReplaceFileModeTest, AFileItsOwnerMayNotWriteIsLeftAlone)
{
    TempDir folder;
    const std::string path = folder.File("index.php");
    WriteWholeFile(path, "protected");
    ASSERT_EQ(chmod(path.c_str(), GetParam().mode), 0);

    const std::string error = ReplaceFileContents(path, "replaced", {.durable = false});

    if (GetParam().writable) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(ReadWholeFile(path), "replaced");
    } else {
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        // chmod so that a non-root run can read it back.
        chmod(path.c_str(), 0600);
        EXPECT_EQ(ReadWholeFile(path), "protected");
    }
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"index.php"});
}

// Only the owner's write bit counts: 0066 lets group and others write yet is refused, 0555 is
// refused, and 0620 is allowed.
INSTANTIATE_TEST_SUITE_P(Modes, ReplaceFileModeTest,
    testing::Values(ModeCase{0444, false}, ModeCase{0400, false}, ModeCase{0555, false}, ModeCase{0066, false},
        ModeCase{0644, true}, ModeCase{0600, true}, ModeCase{0620, true}));

// A write killed between creating its temporary file and the rename, as a crash or a kill
// would leave it: the page stays whole, and what is left beside it carries the mark.
TEST(ReplaceFile, AKilledWriteLeavesOnlyAFileOfTheMarkedShape)
{
    TempDir folder;
    const std::string path = folder.File("index.php");
    WriteWholeFile(path, "<?php echo 'old';");
    ASSERT_TRUE(KilledWhileWriting([&] { ReplaceFileContents(path, std::string(8192, 's'), {.durable = false}); }));

    EXPECT_EQ(ReadWholeFile(path), "<?php echo 'old';");
    const std::vector<std::string> names = Names(folder.Path());
    ASSERT_EQ(names.size(), 2u);
    // Of the two names, the one that is not the page is the temporary the killed write left
    // behind.
    const std::string& leftover = names[0] == "index.php" ? names[1] : names[0];
    EXPECT_EQ(ReplacedFileNameOf(leftover), std::optional<std::string_view>("index.php")) << leftover;
}

struct NameCase {
    const char* name;
    std::optional<std::string_view> replaced;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << testing::PrintToString(std::string(c.name));
}

class ReplacedFileNameTest : public testing::TestWithParam<NameCase> { };

TEST_P(ReplacedFileNameTest, OnlyTheMarkedShapeIsATemporary)
{
    EXPECT_EQ(ReplacedFileNameOf(GetParam().name), GetParam().replaced);
}

// The accepted shape is a leading dot, a non-empty original name, a dot, the lower-case marker, a
// dash and exactly six letters or digits; five or seven characters, an underscore, a missing
// leading dot, a trailing suffix, a capitalised marker or an empty name are all rejected.
INSTANTIATE_TEST_SUITE_P(Names, ReplacedFileNameTest,
    testing::Values(NameCase{".index.php.tallywick-aB3xY9", "index.php"},
        NameCase{".a.b.PHP.tallywick-000000", "a.b.PHP"}, NameCase{"..php.tallywick-ZZZZZZ", ".php"},
        NameCase{".index.php.tallywick-aB3xY", std::nullopt}, NameCase{".index.php.tallywick-aB3xY90", std::nullopt},
        NameCase{".index.php.tallywick-aB3x_9", std::nullopt}, NameCase{"index.php.tallywick-aB3xY9", std::nullopt},
        NameCase{".index.php.tallywick-aB3xY9.bak", std::nullopt}, NameCase{".index.php.aB3xY9", std::nullopt},
        NameCase{".index.php.Tallywick-aB3xY9", std::nullopt}, NameCase{"..tallywick-aB3xY9", std::nullopt},
        NameCase{".tallywick-aB3xY9", std::nullopt}, NameCase{"", std::nullopt}));
