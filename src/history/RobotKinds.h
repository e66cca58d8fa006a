#pragma once

// The robots of a stretch of hours by kind (action 7): search engines, AI crawlers, monitors
// and the rest, and the sentence the History window shows of them. A counter of an earlier
// version keeps no kinds and answers without "OK".

#include "history/HistoryAnswer.h"
#include "net/HttpClient.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RobotKind {
    std::string kind; // the counter's word: "search", "ai", "seo", "monitor", "preview", "library", "other"
    std::int64_t hits = 0;
    bool operator==(const RobotKind&) const = default;
};

// The kinds of an answer, most hits first (ties by the kind's word); a kind named twice adds
// up, and a record that is no kind with its hits is passed over. Nothing when the answer holds
// no "OK".
std::optional<std::vector<RobotKind>> ReadRobotKindsAnswer(std::string_view answer);

struct RobotKindsReply {
    enum class Outcome {
        Failed, // no answer: the server could not be reached, or answered with an error status
        NotKept, // an answer without "OK": a counter that keeps no kinds
        Kinds,
    };
    Outcome outcome = Outcome::Failed;
    std::vector<RobotKind> kinds;
};

RobotKindsReply RequestRobotKinds(net::HttpClient& client, const std::string& siteUrl, HourSpan span);

// "1,240 robots: 610 search engines, 402 monitors, 228 kept without a kind". `robots` is the
// robots' total of the same hours; what the kinds leave of it came before the counter kept
// kinds. Just "1,240 robots" without kinds.
QString RobotKindsText(std::int64_t robots, const std::vector<RobotKind>& kinds, const QLocale& locale);
