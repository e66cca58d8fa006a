#pragma once

// How a History window's caption names the pages it shows.

#include "history/HistoryRequest.h"

#include <QString>

#include <vector>

// "History: whole site", "History: " and the page's address, "History: 3 pages".
QString HistoryCaption(const std::vector<HistoryPage>& pages);
