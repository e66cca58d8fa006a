#pragma once

// Which pages of the page list a command acts on.

#include "history/HistoryRequest.h"

#include <vector>

class TLinkListView;

// The pages a History window shows: the checked rows of the page list when any are checked,
// else its selected row, else none, which stands for the whole site. A row without a page
// code (left by a broken answer) is no page the counter knows and is passed over.
std::vector<HistoryPage> PagesForHistory(const TLinkListView& lvwPages);
