/*
 * Opens and seals the branding container over any pair of streams, over bytes in memory, and
 * between files. DecryptBrandingContainer turns TEncryption's single true or false into four
 * outcomes. Its progress callback records whether decryption got past the password verifier. A
 * WatchedStream around the caller's sink records whether a write failed. Together these let a
 * false result be put down to a stream, to damage or to the password. The memory and file forms
 * only build streams and call the two core routines; the file forms run inside a whole-file
 * replacement and turn any error message into an exception.
 */
#include "branding/BrandingContainer.h"

#include "branding/BrandingFileKey.h"
#include "container/AesLib.h"
#include "container/FileStreams.h"
#include "container/ReadAheadStream.h"
#include "container/WriteBehindStream.h"
#include "platform/ReplaceFile.h"

#include <stdexcept>

namespace {

// Passes writes on and remembers whether one failed.
class WatchedStream final : public WritableStream {
public:
    explicit WatchedStream(WritableStream& target)
        : target_(target)
    { }

    bool Write(const unsigned char* source, std::size_t count) override
    {
        // Sticky: once a write fails, failed_ stays true and every later Write reports false, yet
        // the target is still called each time because its Write comes first.
        failed_ = !target_.Write(source, count) || failed_;
        return !failed_;
    }
    bool Failed() const { return failed_; }

private:
    WritableStream& target_;
    bool failed_ = false;
};

} // namespace

ContainerCheck DecryptBrandingContainer(ReadableStream& container, std::int64_t size, WritableStream* plain)
{
    TEncryption encryption(kBrandingFilePassword, kBrandingFileBufferSize);
    // Data chunks are only reported once the verifier has matched, which tells a wrong password
    // from damage found by the authentication code.
    bool verifierMatched = false;
    encryption.OnProgress = [&](TEncryption&, std::uint8_t stage, std::int64_t) {
        if (stage == 5)
            verifierMatched = true;
    };
    // The wrapper exists only when the caller gives a sink; without one Decrypt gets a null
    // destination and only checks the container.
    std::optional<WatchedStream> destination;
    if (plain != nullptr)
        destination.emplace(*plain);
    if (encryption.Decrypt(container, destination ? &*destination : nullptr, size))
        return ContainerCheck::Authentic;
    // Stream failures are judged before the verifier flag, so a read error partway through the
    // data reports StreamFailed rather than Damaged.
    if (container.Failed() || (destination && destination->Failed()))
        return ContainerCheck::StreamFailed;
    return verifierMatched ? ContainerCheck::Damaged : ContainerCheck::WrongPassword;
}

bool EncryptBrandingContainer(ReadableStream& plain, WritableStream& container)
{
    TEncryption encryption(kBrandingFilePassword, kBrandingFileBufferSize);
    return encryption.Encrypt(plain, container);
}

OpenedContainer DecryptBrandingBytes(std::string_view container)
{
    OpenedContainer opened;
    MemoryReadStream source(container);
    MemoryWriteStream destination(opened.plain);
    opened.check = DecryptBrandingContainer(source, static_cast<std::int64_t>(container.size()), &destination);
    return opened;
}

std::optional<std::string> EncryptBrandingBytes(std::string_view plain)
{
    std::string container;
    MemoryReadStream source(plain);
    MemoryWriteStream destination(container);
    if (!EncryptBrandingContainer(source, destination))
        return std::nullopt;
    return container;
}

// Both file routines read ahead and write behind on threads of their own, so the disk's share
// of a large file overlaps the cipher's.

ContainerCheck DecryptFile(const std::string& sourcePath, const std::string& destinationPath)
{
    FileReadStream source(sourcePath);
    ContainerCheck check = ContainerCheck::StreamFailed;
    const std::string error = platform::ReplaceFileWith(destinationPath, [&](const platform::WriteBytes& write) {
        ReplacementFileStream file(write);
        ReadAheadStream input(source);
        WriteBehindStream output(file);
        check = DecryptBrandingContainer(input, source.Size(), &output);
        // Finish runs before anything is judged, so every byte buffered behind the writer has
        // reached the replacement file; a read failure is named first because it also makes the
        // output incomplete.
        const bool written = output.Finish();
        if (input.Failed())
            return "cannot read " + sourcePath;
        if (!written || check == ContainerCheck::StreamFailed)
            return "cannot write " + destinationPath;
        return std::string();
    });
    if (!error.empty())
        throw std::runtime_error(error);
    return check;
}

void EncryptFile(const std::string& sourcePath, const std::string& destinationPath)
{
    FileReadStream source(sourcePath);
    const std::string error = platform::ReplaceFileWith(destinationPath, [&](const platform::WriteBytes& write) {
        ReplacementFileStream file(write);
        ReadAheadStream input(source);
        WriteBehindStream output(file);
        const bool encrypted = EncryptBrandingContainer(input, output);
        const bool written = output.Finish();
        if (input.Failed())
            return "cannot read " + sourcePath;
        if (!encrypted || !written)
            return "cannot write " + destinationPath;
        return std::string();
    });
    if (!error.empty())
        throw std::runtime_error(error);
}
