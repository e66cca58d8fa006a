#pragma once

// A reseller's branding for the tests of the news: a product on a tier, its news at a test
// server.

#include "branding/BrandingInfo.h"

#include <string>

inline constexpr const char* kPublisherId = "pub-7";
inline constexpr const char* kProductCode = "TW-100";

// The branding of the product kProductCode on `tier`, whose every tier has kPublisherId and
// asks for its news at `newsBase`.
inline BrandingInfo TestBranding(const std::string& tier, const std::string& newsBase)
{
    BrandingInfo branding;
    branding.ApplicationName = "Counter Pro";
    branding.BranderCode = kProductCode;
    branding.BranderType = tier;
    branding.MasterNewsBaseURL = newsBase;
    branding.PlatinumNewsBaseURL = newsBase;
    branding.GoldNewsBaseURL = newsBase;
    branding.MasterPublID = kPublisherId;
    branding.PlatinumPublID = kPublisherId;
    branding.GoldPublID = kPublisherId;
    return branding;
}
