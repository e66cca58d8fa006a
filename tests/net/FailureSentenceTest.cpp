// The one sentence a failed request becomes: cause, address and limit as the user can act on
// them, and never a password the address carried.
#include "net/FailureSentence.h"

#include <gtest/gtest.h>

using net::FailureCause;
using net::RequestFailure;

namespace {

constexpr net::ServerWords kWords{
    .thing = "The counter",
    .checkAddress = "Check the address.",
    .checkAccess = "Check the password.",
    .checkServer = "Check the server.",
    .checkConnection = "Check the connection.",
    .checkCertificate = "Check the certificate.",
};

struct Case {
    const char* name;
    RequestFailure failure;
    std::string said;
};

} // namespace

TEST(FailureSentence, NamesTheCauseTheAddressAndTheFixButNoPassword)
{
    const std::string url = "https://owner:s3cret@site.example:8443/counter/actions.php";
    const std::string shown = "https://site.example:8443/counter/actions.php";
    const auto failure = [&](FailureCause cause, long status = 0, std::string text = {}, std::int64_t limit = 0) {
        return RequestFailure{.cause = cause, .status = status, .text = std::move(text), .url = url, .limit = limit};
    };
    for (const Case& c : {
             Case{"NotFound", failure(FailureCause::Status, 404),
                 "The counter was not found at " + shown + " (404). Check the address."},
             Case{"Unauthorized", failure(FailureCause::Status, 401),
                 shown + " asks for a name and password (401). Check the password."},
             Case{"NameNotFound", failure(FailureCause::NameNotFound),
                 "The server name site.example:8443 was not found. Check the connection."},
             Case{"ConnectTimeout", failure(FailureCause::ConnectTimeout, 0, {}, 60000),
                 "site.example:8443 did not accept a connection within 60 s (timed out). Check the connection."},
             Case{"NoData", failure(FailureCause::NoData, 0, {}, 60000),
                 shown + " stopped answering: nothing came for 60 s (timed out). Try again later."},
             Case{"TooSlow", failure(FailureCause::TooSlow, 0, {}, 16384),
                 shown
                     + " sent its answer too slowly, under 16 KiB a second, and was given up. Try again later or "
                       "over a faster connection."},
             Case{"TooLarge", failure(FailureCause::TooLarge, 0, {}, 32 << 20),
                 "The answer from " + shown + " was larger than 32 MiB and was not read. Check the address."},
             Case{"Redirects", failure(FailureCause::TooManyRedirects, 0, {}, 15),
                 shown
                     + " sent the request on through more than 15 redirects. Check the address and the web "
                       "server's redirect rules."},
             Case{"Certificate", failure(FailureCause::Certificate, 0, "unable to get local issuer certificate"),
                 "The HTTPS certificate of site.example:8443 could not be verified (unable to get local issuer "
                 "certificate). Check the certificate."},
             Case{"Cancelled", failure(FailureCause::Cancelled), "The request to " + shown + " was cancelled."},
         }) {
        const std::string said = net::FailureSentence(c.failure, kWords);
        EXPECT_EQ(said, c.said) << c.name;
        EXPECT_EQ(said.find("s3cret"), std::string::npos) << c.name;
    }
}
