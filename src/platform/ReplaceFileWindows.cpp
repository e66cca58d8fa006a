// Windows backend of ReplaceFileContents: a new file beside the old one, flushed, then moved
// over it. Permission bits do not exist here (the modes of ReplaceOptions mean nothing); the
// read-only attribute stands for them.
#include "platform/Entropy.h"
#include "platform/ReplaceFile.h"
#include "platform/ReplaceFileBackend.h"

#include <windows.h>

#include <cstdint>

namespace platform {
namespace {

std::string LastErrorText()
{
    // The error code is read first, before any other call can replace it. FormatMessage allocates
    // the text, which is freed below, and without a text the number itself is given.
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length
        = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length ? std::string(text, length) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    // Trailing line breaks and the full stop are dropped so the text reads well after "PATH: ".
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == '.'))
        result.pop_back();
    return result;
}

// Six letters or digits, as mkstemp makes them elsewhere.
std::string RandomLetters(std::uint64_t& state)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string letters;
    for (std::size_t i = 0; i < kTemporaryRandomLength; ++i) {
        // Each letter advances the caller's state by a multiply and add that wraps around, then
        // uses its higher bits, so the next call goes on from where this one stopped.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        letters += kAlphabet[(state >> 33) % (sizeof kAlphabet - 1)];
    }
    return letters;
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        // WriteFile takes a DWORD length, so at most 0x40000000 bytes go per call, and a short
        // write loops for the rest.
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

TemporaryFile WriteTemporaryWith(const std::string& path, const ProduceBytes& produce, const ReplaceOptions& options)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A path that does not exist yet passes with no checks and becomes a new file.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return {{}, path + ": is a folder"};
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return {{}, path + ": the file is read-only"};
    }

    std::uint64_t state = GetCurrentProcessId();
    unsigned char clock[8] = {};
    ReadClockEntropy(clock, sizeof clock);
    for (unsigned char c : clock)
        state = (state << 8) ^ c ^ (state >> 56);
    const std::string prefix = TemporaryPrefixFor(path);
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW fails when the name is taken, and only that failure tries another name, at most
    // 100 times. Share mode 0 keeps others from opening the file while it is written.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = prefix + RandomLetters(state);
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return {{}, temporary + ": " + LastErrorText()};

    // The writer may hand its bytes over from a thread of its own; it is done when produce returns.
    std::string writeError;
    // After the first failed write the rest are skipped, and each later call gets false.
    const std::string produced = produce([file, &writeError](std::string_view bytes) {
        if (writeError.empty() && !WriteAll(file, bytes))
            writeError = LastErrorText();
        return writeError.empty();
    });
    std::string error;
    // Only the first failure is reported: a write error first, then the producer's own, then the
    // flush, which runs only when durable is asked.
    if (!writeError.empty())
        error = path + ": " + writeError;
    else if (!produced.empty())
        error = produced;
    else if (options.durable && !FlushFileBuffers(file))
        error = path + ": " + LastErrorText();
    if (!CloseHandle(file) && error.empty())
        error = path + ": " + LastErrorText();
    if (!error.empty()) {
        DeleteFileA(temporary.c_str());
        return {{}, error};
    }
    return {temporary, {}};
}

std::string MoveOver(const std::string& temporary, const std::string& path)
{
    // MOVEFILE_REPLACE_EXISTING lets the move replace the old file, and MOVEFILE_WRITE_THROUGH
    // makes it return only once the move is on disk.
    if (MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    const std::string error = path + ": " + LastErrorText();
    DeleteFileA(temporary.c_str());
    return error;
}

} // namespace platform
