/*
 * Keeps the main window's state as keys of one ini section. ReadMainWindowState checks each value
 * and leaves a default for anything missing or out of range. WriteMainWindowState sets just those
 * keys in existing text. Load and Save wrap these around the file in a given folder. Save reads
 * the current file first so its other lines survive, then replaces the file whole.
 */
#include "shell/WindowState.h"

#include "platform/ReadFile.h"
#include "platform/ReplaceFile.h"
#include "text/IniText.h"
#include "text/TextRoutines.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

constexpr const char* kSection = "MainWindow";
constexpr int kLargestSide = 100000;
// A file of a few lines: anything far larger is not ours.
constexpr std::size_t kFileLimit = 64 * 1024;

// "1280" gives 1280; "0", "100001" and any text that is not a 32-bit number give nothing.
std::optional<int> Side(const std::string& text)
{
    const std::optional<std::int32_t> value = Int32Of(text);
    if (!value || *value < 1 || *value > kLargestSide)
        return std::nullopt;
    return *value;
}

// "300,500" gives {300, 500}. "0,0" gives nothing because no part is above 0, and "400" gives
// nothing because one part is too few. A single bad part discards the whole list.
std::vector<int> Heights(const std::string& text)
{
    std::vector<int> heights;
    bool any = false;
    std::size_t from = 0;
    while (from <= text.size()) {
        // When no comma follows, find returns npos, and min turns it into the text's end, so the
        // last part runs to the end. Moving from past the end then stops the loop.
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::optional<std::int32_t> value = Int32Of(TrimControls(std::string_view(text).substr(from, comma - from)));
        if (!value || *value < 0 || *value > kLargestSide)
            return {};
        any = any || *value > 0;
        heights.push_back(*value);
        from = comma + 1;
    }
    if (heights.size() < 2 || !any)
        return {};
    return heights;
}

std::string Joined(const std::vector<int>& heights)
{
    std::string text;
    for (int height : heights)
        text += (text.empty() ? "" : ",") + std::to_string(height);
    return text;
}

std::string FilePath(const std::string& folder)
{
    return (std::filesystem::path(folder) / kWindowStateFileName).string();
}

} // namespace

MainWindowState ReadMainWindowState(const std::string& iniText)
{
    MainWindowState state;
    const std::optional<int> width = Side(ReadIniValue(iniText, kSection, "Width"));
    const std::optional<int> height = Side(ReadIniValue(iniText, kSection, "Height"));
    // The size is kept only when both sides are valid, so a kept width never pairs with a default
    // height.
    if (width && height) {
        state.width = *width;
        state.height = *height;
    }
    // Only "1" means maximised; any other value, or none, means not.
    state.maximized = ReadIniValue(iniText, kSection, "Maximized") == "1";
    state.splitter = Heights(ReadIniValue(iniText, kSection, "Splitter"));
    state.period = std::string(TrimControls(ReadIniValue(iniText, kSection, "Period")));
    return state;
}

std::string WriteMainWindowState(const std::string& existingText, const MainWindowState& state)
{
    std::string text = existingText;
    // An unkept size writes both keys empty rather than removing them.
    const bool sized = state.width > 0 && state.height > 0;
    text = WriteIniValue(text, kSection, "Width", sized ? std::to_string(state.width) : "");
    text = WriteIniValue(text, kSection, "Height", sized ? std::to_string(state.height) : "");
    text = WriteIniValue(text, kSection, "Maximized", state.maximized ? "1" : "0");
    text = WriteIniValue(text, kSection, "Splitter", Joined(state.splitter));
    return WriteIniValue(text, kSection, "Period", state.period);
}

MainWindowState LoadMainWindowState(const std::string& folder)
{
    // A file that is missing or cannot be read within 64 KiB gives the default state.
    const std::optional<std::string> text = platform::ReadFileContents(FilePath(folder), kFileLimit);
    return text ? ReadMainWindowState(*text) : MainWindowState{};
}

std::string SaveMainWindowState(const std::string& folder, const MainWindowState& state)
{
    const std::string path = FilePath(folder);
    // An existing file that cannot be read is treated as empty, so the new file holds only these
    // keys.
    const std::string existing = platform::ReadFileContents(path, kFileLimit).value_or(std::string());
    return platform::ReplaceFileContents(path, WriteMainWindowState(existing, state));
}
