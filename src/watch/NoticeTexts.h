#pragma once

// The words of the notices a watched site calls for: what happened, in one line, and what it
// means or what to do, in a few.

#include "watch/WatchRules.h"

#include <string>

namespace watch {

struct NoticeText {
    std::string summary;
    std::string body;
};

// The counter failing comes first, then the whole site, then its pages.
NoticeText DropText(const std::string& siteName, const Findings& findings, const WatchThresholds& thresholds);
NoticeText SpikeText(const std::string& siteName, const Findings& findings);
// `afterDrop`: the site was dropped, else it had a spike.
NoticeText BackText(const std::string& siteName, bool afterDrop);

// "1 view", "12 views": a usual that is a median may end in .5, and is rounded.
std::string ViewsText(double views);

} // namespace watch
