#pragma once

// Test in the Settings window: asks the counter's folder, with the Site URL and the key as
// they are in the window, whether the counter answers, whether its database works and whether
// it gives the path for the pages' include line, and puts what works and what does not into
// one sentence. Nothing is written.

#include "counter/CounterSite.h"
#include "net/HttpClient.h"

#include <string>

std::string CheckCounterFolder(net::HttpClient& client, const counter::Site& site);
