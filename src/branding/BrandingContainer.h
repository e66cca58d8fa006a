#pragma once

// The branding file's container, opened and sealed with the program's own password. This is
// the one place that does so: the program reads and rewrites dbsettings.dat in memory through
// it, and DecryptFile and EncryptFile, which the reseller's tool runs, are its file form.

#include "container/ByteStreams.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What opening a container found.
enum class ContainerCheck {
    Authentic, // the password verifier and the authentication code matched: the data are whole
    WrongPassword, // not made with this password, or not a container: nothing was decrypted
    Damaged, // all the data were decrypted, but the authentication code does not match
    StreamFailed, // reading the container or writing the plain data failed
};

// Decrypts the `size` bytes of the container into `plain`, when one is given.
ContainerCheck DecryptBrandingContainer(ReadableStream& container, std::int64_t size, WritableStream* plain);
// Writes the container of everything `plain` holds; false when a stream failed.
bool EncryptBrandingContainer(ReadableStream& plain, WritableStream& container);

// The same over bytes in memory.
struct OpenedContainer {
    std::string plain; // what decrypted: nothing after a wrong password, all data after damage
    ContainerCheck check = ContainerCheck::WrongPassword;
};
OpenedContainer DecryptBrandingBytes(std::string_view container);
std::optional<std::string> EncryptBrandingBytes(std::string_view plain);

// The file routines. Each replaces the destination whole through a temporary file beside it,
// and throws std::runtime_error saying what failed when the source cannot be read or the
// destination cannot be written; the destination then stays as it was. DecryptFile writes
// what decrypted whatever the checks found (nothing after a wrong password) and says what
// they found.
ContainerCheck DecryptFile(const std::string& sourcePath, const std::string& destinationPath);
void EncryptFile(const std::string& sourcePath, const std::string& destinationPath);
