#pragma once

// Routines the whole program shares: opening addresses, and the branding file's encryption
// with the program's own password. The byte routines (SplitFields, DecodeHexEscapes, ...)
// live below every folder that reads answers, in text/, and the branding file's DecryptFile and
// EncryptFile beside the rest of its container, in branding/; both come along with this header.

#include "branding/BrandingContainer.h"
#include "text/TextRoutines.h"

#include <string>

namespace platform {
class Launcher;
}

// Opens the address in the web browser. False only when no browser is registered; the
// address is the browser's only argument and the browser is not waited for.
bool OpenUrl(const std::string& address, platform::Launcher& launcher);
// Opens an address clicked in content a server sent (a welcome page, a news item) in the web
// browser when it is a web or mail address, which is all the browser should be given; false,
// with nothing started, for anything else.
bool OpenContentLink(const std::string& address, platform::Launcher& launcher);
