#pragma once

// The counter's key and how a request is signed with it. The key never leaves this computer
// and the counter's config.php: a request carries the time, a value used once and an
// HMAC-SHA256 keyed by the key over everything the request asks, so that whoever watches the
// wire can neither ask anything himself nor send a request again.

#include "net/HttpClient.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace counter {

// A new key: 256 bits from the operating system's random source, as 64 lower-case hex digits.
// Throws std::runtime_error when the random source fails.
std::string MakeCounterKey();
// True for text of MakeCounterKey's form.
bool IsCounterKey(std::string_view text);

// The bytes the signature covers: a label, the script's name, each field's name and value in
// the order sent, the time and the one-time value, each as its length in decimal, ":", its
// bytes and a line feed, so no two requests share them. The counter builds the same.
std::string SignedText(
    std::string_view script, const net::Form& fields, std::string_view time, std::string_view nonce);
// HMAC-SHA256 of `text` keyed by the key's text, as 64 lower-case hex digits.
std::string SignatureOf(std::string_view key, std::string_view text);

// A fresh one-time value: 128 random bits as 32 lower-case hex digits. Throws like MakeCounterKey.
std::string MakeNonce();

// The three fields that sign `fields` for `script` at `unixTime` with `nonce`, in the order
// they are sent: field::kSignTime, field::kSignNonce, field::kSignature.
net::Form SignatureFields(std::string_view key, std::string_view script, const net::Form& fields,
    std::int64_t unixTime, std::string_view nonce);

} // namespace counter
