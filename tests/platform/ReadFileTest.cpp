/*
 * Checks that reading a file returns its exact bytes, binary and large contents included, and that
 * each failure (over the limit, missing, a folder) gives no contents and an error made of the
 * path, a colon and a reason.
 */
#include "platform/ReadFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(ReadFile, GivesEveryByteOrSaysWhatFailed)
{
    TempDir folder;
    const std::string path = folder.File("page.php");
    // The explicit length of 10 keeps the NUL and the bytes after it, which building from a plain
    // C string would cut off.
    const std::string bytes = std::string("<?php\0\xff\r\n", 10) + std::string(200000, 'x');
    WriteWholeFile(path, bytes);
    EXPECT_EQ(platform::ReadFileContents(path), bytes);
    EXPECT_EQ(platform::ReadFileContents(path, bytes.size()), bytes);
    WriteWholeFile(folder.File("empty"), "");
    EXPECT_EQ(platform::ReadFileContents(folder.File("empty")), "");

    struct Case {
        std::string path;
        std::size_t limit;
    };
    // A limit one byte short of the size fails while a limit equal to it reads the file, so the
    // limit is inclusive.
    for (const Case& c : {Case{path, bytes.size() - 1}, Case{folder.File("missing.php"), platform::kNoSizeLimit},
             Case{folder.Path().string(), platform::kNoSizeLimit}}) {
        std::string error;
        EXPECT_EQ(platform::ReadFileContents(c.path, c.limit, &error), std::nullopt) << c.path;
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
        EXPECT_GT(error.size(), c.path.size() + 2) << "no reason given";
    }
}
