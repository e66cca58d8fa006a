#pragma once

// The counter's answer to action 8 for the tests' loopback counters: `perDay` hits in each
// bucket that starts at a UTC midnight, none in the others (the pieces of the days split at
// this hour), so that every whole day shows `perDay`.

#include <string>

inline std::string BucketsAnswer(const std::string& bounds, int perDay)
{
    std::string answer;
    std::size_t start = 0;
    for (std::size_t comma = bounds.find(','); comma != std::string::npos; comma = bounds.find(',', start)) {
        const std::string bound = bounds.substr(start, comma - start);
        answer += "\"" + bound + "\",\"" + (std::stoll(bound) % 86400 == 0 ? std::to_string(perDay) : "0") + "\",\"0\"^";
        start = comma + 1;
    }
    return answer + "OK";
}
