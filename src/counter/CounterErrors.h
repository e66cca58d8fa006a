#pragma once

// The fixed words with which the counter's scripts say why they cannot do their work or why
// they refuse a request, and what the program tells the site owner about each: what is wrong
// and what to do. Beside them, the program's words for a request to the counter that brought
// no usable answer.

#include "net/HttpClient.h"

#include <string>
#include <string_view>

namespace counter {

// The text for an answer that is one of the counter's error or refusal words; empty for any
// other answer, "OK" and the transport failure included. A clock refusal is measured against
// this computer's clock now.
std::string CounterErrorText(std::string_view answer);

// True when the answer is one of the words with which a counter that has a key refuses a
// request (field::kSignature and its kin were missing, wrong, late or used before).
bool IsRefusal(std::string_view answer);

// What the owner of a counter without a key is told once its statistics were read: anyone may
// read them. `programHasKey`: config.php written by this program holds a key (it is not
// uploaded yet); else Settings must first make one.
const char* OpenCounterText(bool programHasKey);

// One plain sentence for a request to the counter that failed or brought an answer the
// program cannot use: the cause, the address asked and what the owner can do. Every caller
// of an action says it in these words.
std::string FailureSentence(const net::RequestFailure& failure);

} // namespace counter

// A list or a history that could not be fetched.
inline constexpr const char* kAccessTroubleText
    = "There is a trouble accessing this item, please check your settings and your internet connection.";
// A deletion the counter did not confirm.
inline constexpr const char* kDeleteTroubleText
    = "There is a trouble deleting items, please check your settings and your internet connection.";
