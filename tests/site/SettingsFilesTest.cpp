#include "site/SettingsFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>

namespace {

const ServerSettings kSettings{"http://site/c", "localhost", "counter", "owner", "pw"};

// What PHP itself makes of the generated file: each variable on its own line.
std::string PhpValues(const std::string& configPath)
{
    const std::string command = "php -r 'include \"" + configPath
        + "\"; echo bin2hex($hostname), \"\\n\", bin2hex($database), \"\\n\", bin2hex($username), "
          "\"\\n\", bin2hex($password);' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    if (pipe)
        pclose(pipe);
    return output;
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes)
        hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

} // namespace

TEST(ConfigPhp, WithoutAKeyOrAHostIsSixCrLfLines)
{
    EXPECT_EQ(MakeConfigPhp({"", "localhost", "counter", "owner", "pw"}),
        "<?php\r\n"
        "  $hostname=\"localhost\";\r\n"
        "  $database=\"counter\";\r\n"
        "  $username=\"owner\";\r\n"
        "  $password=\"pw\";\r\n"
        "?>\r\n");
}

// The seventh line carries the key and the site's hosts to the counter; PHP reads them, and
// including the file prints nothing, as the counter's answers must not begin with stray bytes.
TEST(ConfigPhp, ASeventhLineCarriesTheKeyAndTheHostsAndPrintsNothing)
{
    if (std::system("php -v > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "php is not installed";
    struct Case {
        std::string siteUrl;
        std::string key;
        std::string php; // what PHP prints of the two variables
    };
    const std::string key(64, 'c');
    for (const Case& c : {Case{"https://Owner:pw@WWW.Example.COM./counter", key,
                              "[" + key + "][www.example.com example.com]"},
             Case{"http://site.example:8080/c", "", "[null][site.example:8080 www.site.example:8080]"},
             Case{"http://127.0.0.1:80/c", key, "[" + key + "][127.0.0.1]"}, Case{"", "", "[null][null]"}}) {
        TempDir folder;
        ServerSettings settings = kSettings;
        settings.siteUrl = c.siteUrl;
        settings.key = c.key;
        // As an owner adds a line by hand, the way the README shows.
        WriteWholeFile(folder.File("config.php"), MakeConfigPhp(settings) + "<?php $extra = 1;\r\n");
        const std::string command = "php -r 'ob_start(); include \"" + folder.File("config.php")
            + "\"; $out = ob_get_clean(); echo $out, \"[\", $counterkey ?? \"null\", \"][\", "
              "isset($counterhosts) ? implode(\" \", $counterhosts) : \"null\", \"]\", $password;' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        char buffer[512];
        while (pipe && fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        if (pipe)
            pclose(pipe);
        EXPECT_EQ(output, c.php + "pw") << c.siteUrl;
    }
}

TEST(ConfigPhp, EveryValueReachesPhpExactlyAsTyped)
{
    if (std::system("php -v > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "php is not installed";
    TempDir folder;
    const ServerSettings tricky{"", "h\\\\ost'", "{$db}", "us\"er", "a\"b$c\\d\r\n\xc3\xa9 ?>"};
    SaveServerSettingsFiles(folder.Path().string(), tricky);
    EXPECT_EQ(PhpValues(folder.File("config.php")),
        Hex(tricky.hostname) + "\n" + Hex(tricky.database) + "\n" + Hex(tricky.username) + "\n" + Hex(tricky.password));
}

TEST(SettingsFiles, MissingFileGivesNothingAndAMissingKeyReadsEmpty)
{
    TempDir folder;
    EXPECT_FALSE(LoadServerSettingsFile(folder.Path().string()));
    WriteWholeFile(folder.File("hsettings.dat"), "[Settings]\r\nswebserver=  http://x  \r\nsdatabase=\"db\"\r\n");
    const auto settings = LoadServerSettingsFile(folder.Path().string());
    ASSERT_TRUE(settings);
    EXPECT_EQ(*settings, (ServerSettings{"http://x", "", "db", "", ""}));
}

TEST(SettingsFiles, SavingKeepsForeignLinesAndNewFilesArePrivate)
{
    TempDir folder;
    SaveServerSettingsFiles(folder.Path().string(), kSettings);
    for (const char* name : {"hsettings.dat", "config.php"}) {
        struct stat info { };
        stat(folder.File(name).c_str(), &info);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }

    WriteWholeFile(folder.File("hsettings.dat"), "[Settings]\r\nsusername=old\r\nlanguage=en\r\n[Window]\r\nx=5\r\n");
    SaveServerSettingsFiles(folder.Path().string(), kSettings);
    EXPECT_EQ(ReadWholeFile(folder.File("hsettings.dat")),
        "[Settings]\r\nsusername=owner\r\nlanguage=en\r\nswebserver=http://site/c\r\nshostname=localhost\r\n"
        "sdatabase=counter\r\nspassword=pw\r\n[Window]\r\nx=5\r\n");
}

struct ModeCase {
    const char* name;
    ServerSettings settings;
    unsigned settingsMode; // of hsettings.dat after saving over a file of mode 0644
    unsigned configMode; // of config.php, likewise
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsFileModeTest : public testing::TestWithParam<ModeCase> { };

// A file that holds a password is its owner's alone, however readable it was before; one that
// holds none keeps the mode its owner gave it.
TEST_P(SettingsFileModeTest, AFileThatHoldsAPasswordIsReadableByItsOwnerAlone)
{
    TempDir folder;
    for (const char* name : {"hsettings.dat", "config.php"}) {
        WriteWholeFile(folder.File(name), "");
        chmod(folder.File(name).c_str(), 0644);
    }
    SaveServerSettingsFiles(folder.Path().string(), GetParam().settings);
    for (const auto& [name, mode] :
        {std::pair{"hsettings.dat", GetParam().settingsMode}, std::pair{"config.php", GetParam().configMode}}) {
        struct stat info { };
        stat(folder.File(name).c_str(), &info);
        EXPECT_EQ(info.st_mode & 0777, mode) << name;
    }
    EXPECT_EQ(ReadServerSettingsText(ReadWholeFile(folder.File("hsettings.dat"))), GetParam().settings);
    EXPECT_EQ(ReadWholeFile(folder.File("config.php")), MakeConfigPhp(GetParam().settings));
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsFileModeTest,
    testing::Values(ModeCase{"DatabasePassword", kSettings, 0600, 0600},
        ModeCase{"PasswordInTheSiteUrl", {"https://me:secret@site/c", "localhost", "counter", "owner", ""}, 0600, 0644},
        ModeCase{"NameWithoutPasswordInTheSiteUrl", {"https://me@site/c?x=a:b@c", "h", "d", "u", ""}, 0644, 0644},
        ModeCase{"NoPassword", {"http://site/c", "sqlite:../data/hits.sqlite", "", "", ""}, 0644, 0644}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnwritableCase {
    const char* name;
    const char* blocked; // the file that cannot be written
    bool folderInTheWay; // else the file is there, without its owner's write permission
    const char* reason; // what the user is told
};

void PrintTo(const UnwritableCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnwritableSettingsTest : public testing::TestWithParam<UnwritableCase> { };

TEST_P(UnwritableSettingsTest, NamesTheFileAndWritesNothingAfterIt)
{
    TempDir folder;
    const std::string blocked = folder.File(GetParam().blocked);
    const std::string original = "[Settings]\r\nswebserver=protected\r\n";
    if (GetParam().folderInTheWay) {
        std::filesystem::create_directory(blocked);
    } else {
        WriteWholeFile(blocked, original);
        chmod(blocked.c_str(), 0444);
    }
    // Written before: both files whole, the other one too.
    const std::string other = folder.File(std::string(GetParam().blocked) == "config.php" ? "hsettings.dat" : "config.php");
    WriteWholeFile(other, "as it was");
    const std::string failure = SaveServerSettingsFiles(folder.Path().string(), kSettings);
    EXPECT_NE(failure.find(blocked + " could not be written, because " + GetParam().reason), std::string::npos) << failure;
    EXPECT_NE(failure.find("left as they were"), std::string::npos) << failure;
    if (!GetParam().folderInTheWay) {
        EXPECT_EQ(ReadWholeFile(blocked), original);
    }
    EXPECT_EQ(ReadWholeFile(other), "as it was") << "both files or neither";
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_TRUE(entry.path() == blocked || entry.path() == other) << "left behind: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Files, UnwritableSettingsTest,
    testing::Values(UnwritableCase{"FolderInPlaceOfTheSettings", "hsettings.dat", true,
                        "a folder of that name stands in its place"},
        UnwritableCase{"ReadOnlySettings", "hsettings.dat", false, "the file or its folder may not be written"},
        UnwritableCase{"ReadOnlyConfig", "config.php", false, "the file or its folder may not be written"}),
    [](const auto& info) { return std::string(info.param.name); });
