#include "shell/WindowState.h"

#include <gtest/gtest.h>

// Only whole, sensible values are kept; anything else leaves its default.
TEST(WindowState, ReadsOnlyWholeSensibleValues)
{
    const MainWindowState read
        = ReadMainWindowState("[MainWindow]\r\nWidth=1200\r\nHeight=800\r\nMaximized=1\r\nSplitter=300, 400\r\n");
    EXPECT_EQ(read, (MainWindowState{1200, 800, true, {300, 400}, {}}));

    for (const char* text : {"", "[MainWindow]\nWidth=1200\n", "[MainWindow]\nWidth=0\nHeight=800\n",
             "[MainWindow]\nWidth=-5\nHeight=800\n", "[MainWindow]\nWidth=100001\nHeight=800\n",
             "[MainWindow]\nWidth=12x\nHeight=800\n", "[Other]\nWidth=1200\nHeight=800\n"}) {
        EXPECT_EQ(ReadMainWindowState(text).width, 0) << text;
        EXPECT_EQ(ReadMainWindowState(text).height, 0) << text;
    }
    for (const char* splitter : {"300", "300,", "300,-1", "0,0", "a,b", "300,,400", "300,400000"})
        EXPECT_TRUE(ReadMainWindowState(std::string("[MainWindow]\nSplitter=") + splitter + "\n").splitter.empty())
            << splitter;
    EXPECT_FALSE(ReadMainWindowState("[MainWindow]\nMaximized=yes\n").maximized);
}

TEST(WindowState, WritingKeepsTheFilesOtherLines)
{
    const MainWindowState state{1024, 700, false, {250, 300, 10}, "7days"};
    const std::string text = WriteMainWindowState("; kept\n[Other]\nKey=1\n", state);
    EXPECT_NE(text.find("; kept"), std::string::npos);
    EXPECT_NE(text.find("Key=1"), std::string::npos);
    EXPECT_EQ(ReadMainWindowState(text), state);
    EXPECT_EQ(ReadMainWindowState(WriteMainWindowState(text, MainWindowState{})), MainWindowState{});
}
