/*
 * Makes the counter's random key and the fields that sign each request. SignatureFields renders
 * the time once, SignedText frames the label, script, fields, time and nonce, and SignatureOf
 * takes the HMAC of that text as hex.
 */
#include "counter/RequestSigning.h"

#include "counter/CounterProtocol.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace counter {
namespace {

constexpr std::string_view kLabel = "tallywick-signed-request-1";

// Each byte becomes its high nibble's digit, then its low one's, so 0xA5 gives "a5" and the text
// is twice as long as the bytes.
std::string Hex(const unsigned char* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

std::string RandomHex(std::size_t bytes)
{
    // The 64-byte buffer caps a request; asking for more throws just as a failed draw does.
    unsigned char buffer[64];
    // RAND_bytes draws on the system's source (getrandom) through OpenSSL's seeded generator.
    if (bytes > sizeof buffer || RAND_bytes(buffer, static_cast<int>(bytes)) != 1)
        throw std::runtime_error("The system's random source gave no random bytes");
    return Hex(buffer, bytes);
}

void AddPart(std::string& text, std::string_view part)
{
    // The decimal length comes first, so "ab" is written as "2:ab" and a line feed, and a part
    // holding ':' or a line feed cannot pass for two parts.
    text += std::to_string(part.size());
    text += ':';
    text += part;
    text += '\n';
}

} // namespace

std::string MakeCounterKey()
{
    // 32 bytes give the 64 digits IsCounterKey requires.
    return RandomHex(32);
}

bool IsCounterKey(std::string_view text)
{
    // Only lower-case hex passes, as Hex writes it; an upper-case copy of a key is refused.
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string MakeNonce()
{
    return RandomHex(16);
}

std::string SignedText(
    std::string_view script, const net::Form& fields, std::string_view time, std::string_view nonce)
{
    std::string text;
    AddPart(text, kLabel);
    AddPart(text, script);
    for (const auto& [name, value] : fields) {
        AddPart(text, name);
        AddPart(text, value);
    }
    AddPart(text, time);
    AddPart(text, nonce);
    return text;
}

std::string SignatureOf(std::string_view key, std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // For SHA-256, length comes back as 32, so the result is 64 digits.
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length))
        throw std::runtime_error("HMAC-SHA256 failed");
    return Hex(digest, length);
}

net::Form SignatureFields(std::string_view key, std::string_view script, const net::Form& fields,
    std::int64_t unixTime, std::string_view nonce)
{
    // The time is rendered once, so the signed text and the sent field hold the same digits.
    const std::string time = std::to_string(unixTime);
    return {{field::kSignTime, time}, {field::kSignNonce, std::string(nonce)},
        {field::kSignature, SignatureOf(key, SignedText(script, fields, time, nonce))}};
}

} // namespace counter
