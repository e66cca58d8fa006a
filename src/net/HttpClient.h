#pragma once

// The program's one HTTP client (the main window's `IdHTTP1`). Every request is
// synchronous: while it waits, `Pump` is called at least every 20 ms so the windows keep
// painting and reacting. Only one request runs at a time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace net {

// A form field: name and value, as bytes.
using FormField = std::pair<std::string, std::string>;
using Form = std::vector<FormField>;

// Why a request failed, as the client tells its causes apart; what the user is told of each
// is FailureSentence's business (net/FailureSentence.h).
enum class FailureCause {
    None,
    Status, // a final status outside 200..299
    BadAddress, // no http or https address
    NameNotFound, // the server's name does not resolve
    Refused, // nothing listens at the address
    Unreachable, // the address cannot be reached (no route, network down, ...)
    ConnectTimeout, // no connection within the connect limit
    Certificate, // the HTTPS certificate does not verify
    NoData, // nothing came for longer than the time limit
    TooSlow, // the answer came slower than the overall limit allows
    TooLarge, // the answer is larger than HttpLimits::maxBodyBytes
    TooManyRedirects, // more than HttpLimits::maxRedirects
    Broken, // the connection broke off or the answer was no HTTP
    Cancelled, // ended by Disconnect: Cancel, Escape, a window closing
    NotStored, // the body could not be handed on (a download's file would not take it)
    Busy, // another request was running
    // Never set by the client: a caller whose server answered, but not as asked, says so with it.
    UnusableAnswer,
    Other,
};

// What failed about a request, as a value that travels to whoever tells the user.
struct RequestFailure {
    FailureCause cause = FailureCause::None;
    long status = 0; // final HTTP status, 0 when none arrived
    int curlCode = 0; // libcurl's CURLcode, 0 when libcurl reported none
    std::string text; // libcurl's words for it, or the client's own (or the answer, for UnusableAnswer)
    std::string url; // the address the request went to last (after redirects), as given
    // The limit that was hit: bytes for TooLarge, redirects for TooManyRedirects, milliseconds
    // for NoData and ConnectTimeout, bytes a second for TooSlow; 0 otherwise.
    std::int64_t limit = 0;
    // Whether the request had gone out to a server when it failed: a form that may have been
    // carried out although no answer came.
    bool sent = false;
};

struct HttpResponse {
    bool ok = false; // transfer complete and final status 200..299
    long status = 0; // final HTTP status, 0 when none arrived
    std::string body; // bytes as received (empty for a download to a file)
    std::string error; // what failed, in libcurl's or the client's words
    // When ok is false: why, and where; see RequestFailure.
    FailureCause cause = FailureCause::None;
    int curlCode = 0;
    std::string url;
    std::int64_t limit = 0;
    bool sent = false;

    RequestFailure Failure() const { return {cause, status, curlCode, error, url, limit, sent}; }
};

struct HttpLimits {
    std::chrono::milliseconds connectBeforeTimeLimit{120000}; // until the time limit is set
    std::chrono::milliseconds waitBeforeTimeLimit{60000}; // wait for data until then
    // The overall limit: from its first connection on, a request may take the wait limit in
    // force plus one second for every this many bytes it has received. A 32 MiB answer at
    // 16 KiB/s (128 kbit/s) still arrives, in about 35 minutes; a server that trickles a byte a
    // second is given up a minute after it was reached.
    std::size_t minimumBytesPerSecond = 16 * 1024;
    std::size_t maxBodyBytes = 32u << 20; // a larger answer is a failure
    long maxRedirects = 15;
    // A PEM file of the only certificate authorities to trust for HTTPS; empty: the system's.
    std::string trustedCertificatesFile;
};

class HttpClient {
public:
    using Pump = std::function<void()>;
    explicit HttpClient(Pump pump, HttpLimits limits = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Bounds connecting and every wait for data from now on (the user's server sets 60000 ms).
    void SetTimeLimit(std::chrono::milliseconds limit);
    // The limit set so far; empty while the start-up limits of HttpLimits still apply.
    std::optional<std::chrono::milliseconds> TimeLimit() const;

    // Every request calls Pump once before it starts, then at least every 20 ms until it ends.
    // Failure (ok false) is a transport error, a final status outside 200..299, an answer over
    // maxBodyBytes, no data for longer than the time limit, an answer slower than the overall
    // limit, or Disconnect; none of them throws.

    // multipart/form-data post as HTTP/1.0, fields in order; closes any open connection first.
    HttpResponse Post(const std::string& url, const Form& fields);
    // GET as HTTP/1.1 into memory; the connection is closed afterwards.
    HttpResponse Get(const std::string& url);
    // GET as HTTP/1.1 with the body handed to `sink` as it arrives (false from it aborts).
    HttpResponse GetTo(const std::string& url, const std::function<bool(const char*, std::size_t)>& sink);

    // Closes the connection; during a request it aborts it at once (the request fails as
    // cancelled, error "aborted"). Safe to call from inside Pump, and so is destroying the client there.
    void Disconnect();
    // True while a request runs. A request started then (from inside Pump) fails at once
    // with error "busy" and leaves the running one alone.
    bool Busy() const;
    // Called with true when a request starts and false when it ends.
    std::function<void(bool)> OnBusyChanged;

private:
    struct Impl;
    // Shared with a running request, which keeps it alive if the client is destroyed inside Pump.
    std::shared_ptr<Impl> impl_;
};

} // namespace net
