#pragma once

// The fixed words with which the counter's scripts say why they cannot do their work, and
// what the program tells the site owner about each: what is wrong and what to do. Beside them,
// the program's words for a request to the counter that brought no usable answer.

#include <string_view>

namespace counter {

// The text for an answer that is exactly one of the counter's error words; null for any
// other answer, "OK" and the transport failure included.
const char* CounterErrorText(std::string_view answer);

} // namespace counter

// A list or a history that could not be fetched.
inline constexpr const char* kAccessTroubleText
    = "There is a trouble accessing this item, please check your settings and your internet connection.";
// A deletion the counter did not confirm.
inline constexpr const char* kDeleteTroubleText
    = "There is a trouble deleting items, please check your settings and your internet connection.";
