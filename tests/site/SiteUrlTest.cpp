// What the settings read out of a Site URL and a MySQL host, and how the Site URL's edit hides
// and follows a password inside the address.
#include "site/SiteUrl.h"
#include "site/SiteUrlEdit.h"

#include <gtest/gtest.h>

TEST(SiteUrl, OnlyHttpOrHttpsWithAHostIsASiteAddress)
{
    for (const char* url : {"http://example.com/counter", "HTTPS://example.com", "https://me:pw@host:8080/c",
             "http://127.0.0.1:8080/c"})
        EXPECT_TRUE(IsSiteAddress(url)) << url;
    for (const char* url : {"", "example.com/counter", "ftp://example.com/c", "http://", "https:///counter",
             "http://:80/c", "http:/example.com", "file:///var/www/counter", "http://exa mple.com/c"})
        EXPECT_FALSE(IsSiteAddress(url)) << url;
}

TEST(SiteUrl, TheSitesHostsAreItsHostAndItsWwwTwinAsAPagesAddressCarriesThem)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"https://Example.COM/counter", {"example.com", "www.example.com"}},
        {"https://www.example.com./counter", {"www.example.com", "example.com"}},
        {"http://me:p@ss@example.com:8080/c", {"example.com:8080", "www.example.com:8080"}},
        {"http://example.com:80/c", {"example.com", "www.example.com"}},
        {"https://example.com:80/c", {"example.com:80", "www.example.com:80"}},
        {"http://10.0.0.5/c", {"10.0.0.5"}},
        {"http://[::1]:8080/c", {"[::1]:8080"}},
        {"", {}},
        {"http:///c", {}},
    };
    for (const auto& [url, hosts] : cases)
        EXPECT_EQ(SiteHostsOf(url), hosts) << url;
}

TEST(SiteUrl, AMySqlHostTypedAsAWebAddressIsToldApart)
{
    for (const char* host : {"https://db.example.com", "http:db.example.com", "example.com/phpmyadmin",
             "mysql://db.example.com:3306"})
        EXPECT_TRUE(LooksLikeWebAddress(host)) << host;
    for (const char* host : {"", "localhost", "db.example.com:3306", "localhost:/run/mysqld/mysqld.sock",
             "sqlite:../data/hits.sqlite", "SQLite:/srv/data/hits.sqlite", "[::1]:3306"})
        EXPECT_FALSE(LooksLikeWebAddress(host)) << host;
}

TEST(SiteUrlEdit, APasswordInTheAddressIsShownAsDotsOnlyWhereItStands)
{
    EXPECT_EQ(MaskSiteUrlPassword("https://me:s3cr\xc3\xa9t@host/c?a=b:c@d"),
        QString::fromUtf8("https://me:\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2@host/c?a=b:c@d"));
    for (const char* url : {"https://me@host/c", "https://me:@host/c", "https://host/c?u=a:b@c", "plain text"}) {
        EXPECT_EQ(MaskSiteUrlPassword(url), url);
        EXPECT_EQ(SiteUrlWithoutPassword(url), url);
    }
    EXPECT_EQ(SiteUrlWithoutPassword("https://me:p@ss@host/c"), "https://me@host/c");
}

// The user types into the dots as into any edit: the address keeps the hidden characters.
TEST(SiteUrlEdit, TypingPastingAndDeletingInTheShownTextChangeTheAddressAlike)
{
    TSiteUrlEdit edit;
    edit.setText("https://me:pw@host/c");
    EXPECT_EQ(edit.Address(), "https://me:pw@host/c");
    EXPECT_EQ(edit.text(), QString::fromUtf8("https://me:\xe2\x80\xa2\xe2\x80\xa2@host/c"));

    edit.setCursorPosition(static_cast<int>(edit.text().size()));
    edit.insert("ounter");
    EXPECT_EQ(edit.Address(), "https://me:pw@host/counter");

    edit.setCursorPosition(13); // behind the password's last dot
    edit.insert("d");
    EXPECT_EQ(edit.Address(), "https://me:pwd@host/counter");
    edit.setSelection(11, 3); // the three dots
    edit.insert("new");
    EXPECT_EQ(edit.Address(), "https://me:new@host/counter");
    edit.setCursorPosition(14);
    edit.backspace();
    EXPECT_EQ(edit.Address(), "https://me:ne@host/counter");

    edit.SetPasswordShown(true);
    EXPECT_EQ(edit.text(), "https://me:ne@host/counter");
    edit.SetPasswordShown(false);
    edit.selectAll();
    edit.insert("http://plain/c");
    EXPECT_EQ(edit.Address(), "http://plain/c");
    EXPECT_EQ(edit.text(), "http://plain/c");
}
