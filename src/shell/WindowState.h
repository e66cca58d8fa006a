#pragma once

// What the main window keeps of itself between runs: its size, whether it was maximised, and
// where the user left the splitter between the lists. It lives in "window.ini" beside
// hsettings.dat, apart from it, so that writing it at every close can never touch the user's
// settings. A value that is missing or damaged is not kept, and its default holds.

#include <string>
#include <vector>

inline constexpr const char* kWindowStateFileName = "window.ini";

struct MainWindowState {
    int width = 0; // the window's size without its frame; 0 by 0: not kept
    int height = 0;
    bool maximized = false;
    std::vector<int> splitter; // the heights of the splitter's parts, top first; empty: not kept
    std::string period; // the word of the overview's period the owner chose last; empty: not kept

    bool operator==(const MainWindowState&) const = default;
};

// Reads section "MainWindow": Width and Height (both, each from 1 to 100000), Maximized (1 or 0)
// and Splitter (the parts' heights joined by ",", at least two, none negative, not all 0), and
// Period as it stands (the overview knows its words).
MainWindowState ReadMainWindowState(const std::string& iniText);
// The file's new text: those keys set, every other line kept.
std::string WriteMainWindowState(const std::string& existingText, const MainWindowState& state);

// The state kept in `folder`; nothing kept when the file is missing or cannot be read.
MainWindowState LoadMainWindowState(const std::string& folder);
// Replaces the file whole; empty on success, else what failed.
std::string SaveMainWindowState(const std::string& folder, const MainWindowState& state);
