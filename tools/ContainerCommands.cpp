/*
 * Two command handlers turn a file into a branding container and back. They report failures on
 * `errors`, prefixed with the tool and command name, and return kExitFailure or kExitSuccess.
 * Encrypt leaves all the work to EncryptFile. Decrypt streams the container through read-ahead and
 * write-behind buffers inside platform::ReplaceFileWith, whose callback returns an error text,
 * empty on success.
 */
#include "BrandCommands.h"

#include "branding/BrandingContainer.h"
#include "container/FileStreams.h"
#include "container/ReadAheadStream.h"
#include "container/WriteBehindStream.h"
#include "platform/ReplaceFile.h"

#include <stdexcept>

// Both commands use the program's own password, so what they write the program reads.

int RunEncrypt(const std::vector<std::string>& arguments, std::ostream& errors)
{
    try {
        // Expects the source path first and the destination second; only runtime_error is caught.
        EncryptFile(arguments[0], arguments[1]);
    } catch (const std::runtime_error& failure) {
        errors << "tallywick-brand: encrypt: " << failure.what() << "\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

int RunDecrypt(const std::vector<std::string>& arguments, std::ostream& errors)
{
    const std::string& containerPath = arguments[0];
    const std::string& outPath = arguments[1];
    try {
        FileReadStream source(containerPath);
        // A nonempty text returned by the callback is reported with the note that outPath was not
        // written.
        const std::string error = platform::ReplaceFileWith(outPath, [&](const platform::WriteBytes& write) {
            ReplacementFileStream file(write);
            ReadAheadStream input(source);
            WriteBehindStream output(file);
            const ContainerCheck check = DecryptBrandingContainer(input, source.Size(), &output);
            // Finish flushes the buffered output, and it runs before any result is judged.
            const bool written = output.Finish();
            // A read failure is reported ahead of the container verdict, since that verdict came
            // from incomplete input.
            if (input.Failed())
                return "cannot read " + containerPath;
            if (!written)
                return "cannot write " + outPath;
            switch (check) {
            case ContainerCheck::Authentic: return std::string();
            case ContainerCheck::WrongPassword:
                return containerPath
                    + " was not made with this program's password, or is not a container "
                      "(password verifier does not match)";
            case ContainerCheck::Damaged:
                return containerPath + " is damaged or was altered (authentication code does not match)";
            // StreamFailed falls through and is reported as a write failure.
            case ContainerCheck::StreamFailed: break;
            }
            return "cannot write " + outPath;
        });
        if (!error.empty()) {
            errors << "tallywick-brand: decrypt: " << error << "; " << outPath << " was not written\n";
            return kExitFailure;
        }
    } catch (const std::runtime_error& failure) {
        errors << "tallywick-brand: decrypt: " << failure.what() << "\n";
        return kExitFailure;
    }
    return kExitSuccess;
}
