#pragma once

// One plain sentence for a request that failed: what went wrong, where, and what to do about
// it. The causes are the client's; what the user may do differs by the server asked, so each
// caller passes the words of its server. No name or password of an address is ever shown.

#include "net/HttpClient.h"

#include <string>
#include <string_view>

namespace net {

// What a failure sentence says of one server: the thing asked for, and the fixes.
struct ServerWords {
    // What was asked for, as a sentence begins with it: "The counter".
    std::string_view thing;
    // After a 404, a foreign answer, an oversize answer or a wrong address.
    std::string_view checkAddress;
    // After 401 or 403.
    std::string_view checkAccess;
    // After a refused connection or a server error (5xx).
    std::string_view checkServer;
    // After a name not found, an unreachable address or a connection that timed out.
    std::string_view checkConnection;
    // After a certificate that does not verify.
    std::string_view checkCertificate;
};

std::string FailureSentence(const RequestFailure& failure, const ServerWords& words);

// The address as it may be shown: without the name and password a Site URL may carry.
std::string ShownAddress(std::string_view url);

} // namespace net
