#pragma once

// What the counter's state tells the owner beside his lists: views that still wait to be
// written, and views lost since he last saw a loss reported, with when and why.

#include "counter/CounterState.h"

#include <QString>

#include <cstdint>
#include <string>

// Empty when nothing waits and no view was lost beyond the `lostSeen` already reported. Times
// are shown in `timeZone` (an IANA name; empty: the computer's).
QString CounterStateText(const counter::CounterState& state, std::int64_t lostSeen, const std::string& timeZone);
