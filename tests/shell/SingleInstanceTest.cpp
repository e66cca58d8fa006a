// One program per settings folder: a second start brings the first to the front and ends.
#include "servers/ServerProcesses.h"
#include "shell/SingleInstance.h"
#include "support/TempDir.h"

#include <QSysInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(SingleInstance, ALaterClaimOnTheFolderAsksTheFirstToComeToTheFront)
{
    TempDir folder;
    const std::string settings = folder.File("settings");
    int activated = 0;
    {
        TSingleInstance first(settings);
        first.OnActivate = [&] { ++activated; };
        ASSERT_TRUE(first.Claim());

        TSingleInstance second(settings);
        EXPECT_FALSE(second.Claim());
        ASSERT_TRUE(QTest::qWaitFor([&] { return activated == 1; }, 5000));

        // Another folder is another program's.
        TSingleInstance elsewhere(folder.File("other"));
        EXPECT_TRUE(elsewhere.Claim());
        QTest::qWait(100);
        EXPECT_EQ(activated, 1);
    }
    // The first has ended: the folder is free again.
    TSingleInstance next(settings);
    EXPECT_TRUE(next.Claim());
}

TEST(SingleInstance, TheLockOfAProgramThatDiedIsTakenOver)
{
    TempDir folder;
    // A lock file as a program that no longer runs left it: a process id that is not in use.
    WriteWholeFile(
        folder.File("tallywick.lock"), "999999999\ntallywick\n" + QSysInfo::machineHostName().toStdString() + "\n");
    TSingleInstance instance(folder.Path().string());
    EXPECT_TRUE(instance.Claim());
}

TEST(SingleInstance, ASecondStartOfTheProgramEndsAndTheFirstRunsOn)
{
    // A portable copy of its own, which keeps its settings beside itself.
    TempDir folder;
    const std::string program = folder.File("tallywick");
    std::filesystem::copy_file(TALLYWICK_PROGRAM, program);
    const std::vector<std::string> environment = {"HOME=" + folder.File("home"), "QT_QPA_PLATFORM=offscreen"};
    serverkit::ChildProcess first({program}, {.logFile = folder.File("first.log"), .environment = environment});
    const std::string lock = folder.File("tallywick.lock");
    const auto began = std::chrono::steady_clock::now();
    while (!std::filesystem::exists(lock) && std::chrono::steady_clock::now() - began < 30s && first.Running())
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::exists(lock)) << ReadWholeFile(folder.File("first.log"));
    // Its window is up once it listens for later starts; give it that moment.
    std::this_thread::sleep_for(500ms);

    serverkit::ChildProcess second({program}, {.logFile = folder.File("second.log"), .environment = environment});
    const auto started = std::chrono::steady_clock::now();
    while (second.Running() && std::chrono::steady_clock::now() - started < 60s)
        std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(second.Running()) << "a second window opened: " << ReadWholeFile(folder.File("second.log"));
    EXPECT_EQ(second.Wait(), 0) << ReadWholeFile(folder.File("second.log"));
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(first.Stop(), 128 + SIGTERM);
}
