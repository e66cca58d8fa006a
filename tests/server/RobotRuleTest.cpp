// The counter's robot rule (server/counter/robots.php) judged by user agents alone: the
// public lists of robots and browsers it must tell apart, a table of hard cases of our own,
// what a site owner's additions to robotlist.php do, and visits through count.php.

#include "server/CounterFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string kCounterScripts = std::string(TALLYWICK_SERVER_SCRIPTS) + "/counter";

// Splits text into lines with std::getline, so a trailing newline adds no empty last entry and
// empty text gives an empty vector. Empty lines in between are kept: "search\n\nai\n" gives
// {"search", "", "ai"}, so a person's empty answer keeps its place among the others.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What robot_kind answers for each agent, in order, with the scripts of `counterFolder`;
// fails the test (and answers nothing) when PHP says anything else.
std::vector<std::string> RobotKinds(const std::vector<std::string>& agents, const std::string& counterFolder)
{
    // A missing php fails the calling test instead of skipping it, because the table and the
    // edited-list tests have nothing to check without it; the empty result makes RobotKind answer
    // "(no answer)".
    const std::optional<std::string> php = serverkit::FindProgram("php");
    if (!php) {
        ADD_FAILURE() << "php is not installed (Debian package php-cli)";
        return {};
    }
    // Each agent goes on its own line of a temporary file, so an agent must not hold a newline, or
    // the answers would no longer pair one to one with the agents.
    TempDir folder;
    std::string text;
    for (const std::string& agent : agents)
        text += agent + "\n";
    WriteWholeFile(folder.File("agents"), text);
    // display_errors=stderr keeps PHP warnings out of the answers. robot_kinds.php gets the
    // counter folder as its argument, and RunProgram is given the kinds file and the agents file.
    const int status = serverkit::RunProgram(
        {*php, "-d", "display_errors=stderr", std::string(TALLYWICK_TEST_SCRIPTS) + "/robot_kinds.php", counterFolder},
        {folder.File("kinds"), folder.File("agents"), {}});
    const std::string output = ReadWholeFile(folder.File("kinds"));
    std::vector<std::string> kinds = Lines(output);
    // A non-zero exit or a count that differs from the number of agents means the answers cannot
    // be paired with the agents. Nothing is returned then, so no later answer is checked against
    // the wrong agent.
    if (status != 0 || kinds.size() != agents.size()) {
        ADD_FAILURE() << "robot_kinds.php ended with " << status << " after " << kinds.size() << " of " << agents.size()
                      << " answers:\n"
                      << output;
        return {};
    }
    return kinds;
}

// Asks about a single agent. "(no answer)" matches no kind, including the empty one for a person,
// so a failed run cannot pass a check by accident.
std::string RobotKind(const std::string& agent, const std::string& counterFolder = kCounterScripts)
{
    const std::vector<std::string> kinds = RobotKinds({agent}, counterFolder);
    return kinds.empty() ? "(no answer)" : kinds[0];
}

// One row of the hard-case table: an agent and the kind robot_kind must answer for it.
struct Case {
    const char* agent;
    const char* kind; // "" for a person
};

// The kinds used here are "other", "ai", "preview", "search", "seo", "monitor", "library" and ""
// for a person. Several people's agents come from phones whose model names contain "bot", so the
// rule must not count an agent as a robot just because that word appears in it.
const std::vector<Case> kCases = {
    // Nothing to go by, or a program that names no browser
    {"", "other"},
    {"-", "other"},
    {"Mozilla/5.0", "other"},
    {"Mozilla/5.0 (compatible)", "other"},
    {"Feedly/1.0 (+http://www.feedly.com/fetcher.html; 1 subscribers)", "other"},
    {"Mozilla/5.0 (compatible; archive.org_bot +http://archive.org/details/archive.org_bot)", "other"},
    // AI crawlers and the fetchers that read a page for an AI's user
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; ClaudeBot/1.0; +claudebot@anthropic.com)", "ai"},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko); compatible; ChatGPT-User/1.0; +https://openai.com/bot", "ai"},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko); compatible; OAI-SearchBot/1.0; +https://openai.com/searchbot",
        "ai"},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; Perplexity-User/1.0; "
     "+https://perplexity.ai/perplexity-user)",
        "ai"},
    {"meta-externalagent/1.1 (+https://developers.facebook.com/docs/sharing/webmasters/crawler)", "ai"},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36; "
     "compatible; MistralAI-User/1.0; +https://docs.mistral.ai/robots",
        "ai"},
    {"DuckAssistBot/1.2; (+http://duckduckgo.com/duckassistbot.html)", "ai"},
    {"Mozilla/5.0 (Linux; Android 5.0) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36 (compatible; "
     "Bytespider; spider-feedback@bytedance.com)",
        "ai"},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; Amazonbot/0.1; "
     "+https://developer.amazon.com/support/amazonbot) Chrome/119.0.6045.214 Safari/537.36",
        "ai"},
    {"CCBot/2.0 (https://commoncrawl.org/faq/)", "ai"},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; Claude-User/1.0; +Claude-User@anthropic.com)",
        "ai"},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; Claude-SearchBot/1.0; "
     "+claude-searchbot@anthropic.com)",
        "ai"},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; GPTBot/1.2; +https://openai.com/gptbot)", "ai"},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; PerplexityBot/1.0; "
     "+https://perplexity.ai/perplexitybot)",
        "ai"},
    {"Mozilla/5.0 (compatible; Google-CloudVertexBot; +https://cloud.google.com/enterprise-search)", "ai"},
    {"meta-externalfetcher/1.1 (+https://developers.facebook.com/docs/sharing/webmasters/crawler)", "ai"},
    {"Mozilla/5.0 (compatible; YouBot/1.0; +https://about.you.com/youbot/)", "ai"},
    {"cohere-training-data-crawler/1.0", "ai"},
    // Link previews of chats and social networks
    {"WhatsApp/2.23.20.0 A", "preview"},
    {"facebookexternalhit/1.1 (+http://www.facebook.com/externalhit_uatext.php)", "preview"},
    {"Iframely/1.3.1 (+https://iframely.com/docs/about)", "preview"},
    {"Mastodon/4.2.5 (http.rb/5.1.1; +https://mastodon.social/)", "preview"},
    {"TelegramBot (like TwitterBot)", "preview"},
    {"Mozilla/5.0 (compatible; Discordbot/2.0; +https://discordapp.com)", "preview"},
    {"Slackbot-LinkExpanding 1.0 (+https://api.slack.com/robots)", "preview"},
    {"LinkedInBot/1.0 (compatible; Mozilla/5.0; Apache-HttpClient +http://www.linkedin.com)", "preview"},
    {"Mozilla/5.0 (compatible; Bluesky Cardyb/1.1; +mailto:support@bsky.app)", "preview"},
    // Search engines, one of them in a phone's clothes
    {"Mozilla/5.0 (Linux; Android 6.0.1; Nexus 5X Build/MMB29P) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/120.0.6099.216 Mobile Safari/537.36 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
        "search"},
    {"Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)", "search"},
    {"Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)", "search"},
    {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_1) AppleWebKit/600.2.5 (KHTML, like Gecko) Version/8.0.2 "
     "Safari/600.2.5 (Applebot/0.1; +http://www.apple.com/go/applebot)",
        "search"},
    {"DuckDuckBot/1.1; (+http://duckduckgo.com/duckduckbot.html)", "search"},
    {"Mozilla/5.0 (Linux; Android 8.0; Pixel 2 Build/OPD3.170816.012; Storebot-Google/1.0) AppleWebKit/537.36 (KHTML, "
     "like Gecko) Chrome/81.0.4044.138 Mobile Safari/537.36",
        "search"},
    {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/125.0.0.0 "
     "Safari/537.36 (compatible; Amzn-SearchBot/0.1)",
        "search"},
    // Search engine optimisation
    {"Mozilla/5.0 (compatible; AhrefsBot/7.0; +http://ahrefs.com/robot/)", "seo"},
    {"Mozilla/5.0 (compatible; SemrushBot/7~bl; +http://www.semrush.com/bot.html)", "seo"},
    {"Screaming Frog SEO Spider/19.4", "seo"},
    {"Mozilla/5.0 (compatible; DataForSeoBot/1.0; +https://dataforseo.com/dataforseo-bot)", "seo"},
    // Uptime and speed monitors
    {"Mozilla/5.0+(compatible; UptimeRobot/2.0; http://www.uptimerobot.com/)", "monitor"},
    {"Uptime-Kuma/1.23.11", "monitor"},
    {"Mozilla/5.0 (compatible; Checkly/1.0)", "monitor"},
    {"Pingdom.com_bot_version_1.4_(http://www.pingdom.com/)", "monitor"},
    {"Blackbox Exporter/0.24.0", "monitor"},
    {"kube-probe/1.29", "monitor"},
    {"ELB-HealthChecker/2.0", "monitor"},
    {"GoogleHC/1.0", "monitor"},
    {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 "
     "(compatible; Oh Dear; +https://ohdear.app)",
        "monitor"},
    {"Mozilla/5.0 (Linux; Android 11; moto g power (2022)) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.0.0 "
     "Mobile Safari/537.36 Chrome-Lighthouse",
        "monitor"},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 "
     "(compatible; Site24x7)",
        "monitor"},
    {"Mozilla/5.0 (compatible; BetterUptimeBot/1.0; +https://betterstack.com/docs/monitoring/uptime-robot/)",
        "monitor"},
    {"Better Stack Better Uptime Bot Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/107.0.0.0 Safari/537.36",
        "monitor"},
    {"Mozilla/5.0 (compatible; Hetrixtools.COM Uptime Monitoring Bot. https://hetrix.tools/uptime-monitoring-bot.html)",
        "monitor"},
    {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.0.0 Safari/537.36 "
     "(StatusCake)",
        "monitor"},
    {"Prometheus/2.48.0", "monitor"},
    {"Mozilla/5.0 (compatible; updown.io daemon 2.11; +http://updown.io)", "monitor"},
    {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.109 Safari/537.36 "
     "Checkly/https://www.checklyhq.com",
        "monitor"},
    // HTTP libraries, command-line tools and driven browsers
    {"curl/8.5.0", "library"},
    {"Wget/1.21.4", "library"},
    {"python-requests/2.31.0", "library"},
    {"Go-http-client/2.0", "library"},
    {"okhttp/4.12.0", "library"},
    {"Java/17.0.9", "library"},
    {"Apache-HttpClient/5.2.1 (Java/17)", "library"},
    {"node-fetch/1.0 (+https://github.com/bitinn/node-fetch)", "library"},
    {"Dart/3.2 (dart:io)", "library"},
    {"libwww-perl/6.72", "library"},
    {"PostmanRuntime/7.36.1", "library"},
    {"Scrapy/2.11.0 (+https://scrapy.org)", "library"},
    {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/121.0.6167.85 "
     "Safari/537.36",
        "library"},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 "
     "Playwright/1.41.0",
        "library"},
    {"Java-http-client/21.0.1", "library"},
    {"node", "library"},
    {"Mozilla/5.0 (compatible; Embarcadero URI Client/1.0)", "library"},
    {"RestSharp/110.2.0.0", "library"},
    {"Apache-HttpAsyncClient/4.1.5 (Java/11.0.20)", "library"},
    {"Faraday v2.7.11", "library"},
    {"python-urllib3/2.1.0", "library"},
    {"Mozilla/5.0 (Windows NT; Windows NT 10.0; de-DE) WindowsPowerShell/5.1.19041.3803", "library"},
    {"libcurl/7.88.1", "library"},
    // People: phones whose names hold "bot", in-app browsers, browsers that name no
    // engine of today, and the common ones
    {"Mozilla/5.0 (Linux; Android 11; CUBOT_X30) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.6045.163 Mobile "
     "Safari/537.36",
        ""},
    {"Mozilla/5.0 (Linux; Android 10; CUBOT X30 Build/QP1A.190711.020; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/120.0.6099.144 Mobile Safari/537.36",
        ""},
    {"Mozilla/5.0 (Linux; U; Android 8.1.0; en-us; CUBOT KINGKONG 3 Build/O11019) AppleWebKit/534.30 (KHTML, like "
     "Gecko) Version/4.0 Mobile Safari/534.30",
        ""},
    {"Mozilla/5.0 (Linux; Android 12; CUBOT NOTE 30) AppleWebKit/537.36 (KHTML, like Gecko) SamsungBrowser/23.0 "
     "Chrome/115.0.0.0 Mobile Safari/537.36",
        ""},
    {"Mozilla/5.0 (Linux; U; Android 10; en-US; CUBOT X19 Build/QP1A.190711.020) AppleWebKit/537.36 (KHTML, like "
     "Gecko) Version/4.0 Chrome/78.0.3904.108 UCBrowser/13.4.0.1306 Mobile Safari/537.36",
        ""},
    {"Mozilla/5.0 (Linux; arm_64; Android 12; CUBOT X50) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/114.0.5735.289 "
     "YaBrowser/23.7.5.91.00 SA/3 Mobile Safari/537.36",
        ""},
    {"Mozilla/5.0 (Linux; U; Android 4.4.2; id; CUBOT S308 Build/KOT49H) AppleWebKit/534.30 (KHTML, like Gecko) "
     "Version/4.0 Mobile Safari/534.30",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_1_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/21B101 "
     "[FBAN/FBIOS;FBAV/444.0.0.41.111;FBBV/537367125;FBDV/iPhone14,5;FBMD/iPhone;FBSN/iOS;FBSV/17.1.2;FBSS/3;FBID/"
     "phone;FBLC/de_DE;FBOP/5;FBRV/538853702]",
        ""},
    {"Mozilla/5.0 (Linux; Android 14; SM-S918B Build/UP1A.231005.007; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/120.0.6099.144 Mobile Safari/537.36 [FB_IAB/FB4A;FBAV/445.0.0.34.118;]",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 "
     "Instagram 312.0.1.19.124 (iPhone15,3; iOS 17_2; en_US; en; scale=3.00; 1290x2796; 548339486)",
        ""},
    {"Mozilla/5.0 (Linux; Android 13; SM-A536B Build/TP1A.220624.014; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/120.0.6099.193 Mobile Safari/537.36 Instagram 313.0.0.26.328 Android (33/13; 450dpi; "
     "1080x2177; samsung; SM-A536B; a53x; s5e8825; de_DE; 554218483)",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "GSA/298.0.595435837 Mobile/15E148 Safari/604.1",
        ""},
    {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Version/4.0 "
     "Chrome/120.0.6099.230 Mobile Safari/537.36 GSA/14.50.22.29.arm64",
        ""},
    {"Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Version/4.0 Chrome/120.0.0.0 Mobile "
     "DuckDuckGo/5 Safari/537.36",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 "
     "Mobile/15E148 Safari/604.1 Ddg/17.2",
        ""},
    {"Mozilla/5.0 (Linux; Android 13; SAMSUNG SM-S911B) AppleWebKit/537.36 (KHTML, like Gecko) SamsungBrowser/23.0 "
     "Chrome/115.0.0.0 Mobile Safari/537.36",
        ""},
    {"Mozilla/5.0 (Linux; U; Android 11; en-US; RMX2185 Build/RP1A.200720.011) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/100.0.4896.58 UCBrowser/13.6.2.1314 Mobile Safari/537.36",
        ""},
    {"UCWEB/2.0 (Java; U; MIDP-2.0; en-US; nokia5130c-2) U2/1.0.0 UCBrowser/9.5.0.449 U2/1.0.0 Mobile", ""},
    {"Opera/9.80 (Android; Opera Mini/36.2.2254/119.132; U; id) Presto/2.12.423 Version/12.16", ""},
    {"Opera/9.80 (J2ME/MIDP; Opera Mini/9.80 (S60; SymbOS; Opera Mobi/23.348; U; en) Presto/2.5.25 Version/10.54", ""},
    {"Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/114.0.0.0 YaApp_Android/23.71.1 "
     "YaSearchBrowser/23.71.1 BroPP/1.0 SA/3 Mobile Safari/537.36",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 "
     "[LinkedInApp]/9.29.7952",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 "
     "musical_ly_32.5.0 JsSdk/2.0 NetType/WIFI Channel/App Store ByteLocale/en Region/US RevealType/Dialog "
     "isDarkMode/0 WKWebView/1 BytedanceWebview/d8a21c6",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 "
     "Snapchat/12.60.0.45 (like Safari/8617.2.4.10.8, panda)",
        ""},
    {"Mozilla/5.0 (Linux; Android 13; V2111 Build/TP1A.220624.014; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/116.0.0.0 Mobile Safari/537.36 XWEB/1160065 MMWEBSDK/20231105 MMWEBID/2247 "
     "MicroMessenger/8.0.44.2502(0x28002C51) WeChat/arm64 Weixin NetType/WIFI Language/zh_CN ABI/arm64",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 "
     "NAVER(inapp; search; 2000; 12.2.5; 15PROMAX)",
        ""},
    {"Mozilla/5.0 (Linux; Android 13; SM-G991N Build/TP1A.220624.014; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/120.0.6099.144 Mobile Safari/537.36;KAKAOTALK 2410420",
        ""},
    {"Mozilla/5.0 (Linux; Android 12; ELS-NX9; HMSCore 6.12.0.302) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/99.0.4844.88 HuaweiBrowser/14.0.2.311 Mobile Safari/537.36",
        ""},
    {"Mozilla/5.0 (Linux; U; Android 13; en-gb; 2201117TG Build/TKQ1.221114.001) AppleWebKit/537.36 (KHTML, like "
     "Gecko) Version/4.0 Chrome/112.0.5615.136 Mobile Safari/537.36 XiaoMi/MiuiBrowser/14.7.10-gn",
        ""},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) discord/1.0.9032 "
     "Chrome/120.0.6099.291 Electron/28.2.10 Safari/537.36",
        ""},
    {"Mozilla/5.0 (Mobile; Nokia_8110_4G; rv:48.0) Gecko/48.0 Firefox/48.0 KAIOS/2.5", ""},
    {"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0; SLCC2; .NET CLR 2.0.50727; .NET CLR 3.5.30729; "
     ".NET CLR 3.0.30729; Media Center PC 6.0)",
        ""},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 "
     "Edg/120.0.0.0",
        ""},
    {"Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0", ""},
    {"Mozilla/5.0 (Android 14; Mobile; rv:121.0) Gecko/121.0 Firefox/121.0", ""},
    {"Nokia6300/2.0 (07.21) Profile/MIDP-2.0 Configuration/CLDC-1.1", ""},
    {"Lynx/2.9.0dev.12 libwww-FM/2.14 SSL-MM/1.4.1 GNUTLS/3.7.8", ""},
    {"w3m/0.5.3+git20230121", ""},
    {"Links (2.29; Linux 6.1.0 x86_64; GNU C 12.2; text)", ""},
    {"Mozilla/5.0 (Linux; U; Android 4.0.3; en-us; KFTT Build/IML74K) AppleWebKit/535.19 (KHTML, like Gecko) Silk/3.68 "
     "Safari/535.19 Silk-Accelerated=true",
        ""},
    {"Mozilla/5.0 (Linux; Android 13; CUBOT KINGKONG 9) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.144 "
     "Mobile Safari/537.36",
        ""},
    {"Mozilla/5.0 (Linux; Android 12; CUBOT_P80 Build/SP1A.210812.016; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/121.0.6167.101 Mobile Safari/537.36 [FB_IAB/FB4A;FBAV/450.0.0.42.108;]",
        ""},
    {"Mozilla/5.0 (Linux; Android 11; CUBOT NOTE 20 PRO) AppleWebKit/537.36 (KHTML, like Gecko) SamsungBrowser/22.0 "
     "Chrome/111.0.5563.116 Mobile Safari/537.36",
        ""},
    {"Mozilla/5.0 (Linux; Android 10; Cubot Max 2 Build/QP1A.190711.020; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/119.0.6045.193 Mobile Safari/537.36 Instagram 309.1.0.41.113 Android (29/10; 320dpi; "
     "720x1440; CUBOT; Cubot Max 2; MAX_2; mt6765; en_US; 536988434)",
        ""},
    {"Mozilla/5.0 (Linux; Android 9; ROBOT 1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/116.0.0.0 Mobile "
     "Safari/537.36",
        ""},
    {"Mozilla/5.0 (Linux; U; Android 11; ru-ru; CUBOT X30 Build/RP1A.200720.011) AppleWebKit/537.36 (KHTML, like "
     "Gecko) Version/4.0 Chrome/110.0.5481.153 YaBrowser/23.3.4.51.00 Mobile Safari/537.36",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_3 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 "
     "[FBAN/FBIOS;FBAV/448.0.0.35.115;FBBV/552336290;FBDV/iPhone13,2;FBMD/iPhone;FBSN/iOS;FBSV/17.3;FBSS/3;FBID/"
     "phone;FBLC/en_GB;FBOP/5;FBRV/553836574]",
        ""},
    {"Mozilla/5.0 (Linux; Android 14; Pixel 7 Build/UQ1A.240105.004; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/120.0.6099.230 Mobile Safari/537.36 Instagram 315.0.0.29.109 Android (34/14; 420dpi; "
     "1080x2400; Google/google; Pixel 7; panther; panther; en_US; 557218219)",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_3 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.3 "
     "Mobile/15E148 DuckDuckGo/7 Safari/605.1.15",
        ""},
    {"Mozilla/5.0 (Linux; Android 13; SM-G973F) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
     "YaBrowser/24.1.2.86.00 SA/3 Mobile Safari/537.36",
        ""},
    {"Mozilla/5.0 (Linux; Android 14; SM-S921B Build/UP1A.231005.007; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/121.0.6167.143 Mobile Safari/537.36 GSA/15.3.36.28.arm64",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 "
     "Twitter for iPhone/10.26",
        ""},
    {"Mozilla/5.0 (Linux; Android 14; SM-S911B Build/UP1A.231005.007; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/120.0.6099.193 Mobile Safari/537.36 trill_330403 JsSdk/1.0 NetType/WIFI Channel/googleplay "
     "AppName/trill app_version/33.4.3 ByteLocale/en ByteFullLocale/en Region/US AppId/1180 Spark/1.4.6.3-bugfix "
     "AppVersion/33.4.3 BytedanceWebview/d8a21c6",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 "
     "Pinterest/iOS/12.5 [Pinterest/iOS]",
        ""},
    {"Mozilla/5.0 (Linux; Android 13; 22101316G Build/TP1A.220624.014; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Version/4.0 Chrome/119.0.6045.193 Mobile Safari/537.36 Telegram-Android/10.6.2 (Xiaomi 22101316G; Android 13; "
     "SDK 33; AVERAGE)",
        ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 "
     "LinkedInApp/9.29.8153",
        ""},
};

// All agents go to PHP in one run, and each answer is then compared with its row.
TEST(RobotRule, TellsPeopleFromRobotsAndRobotsByKind)
{
    std::vector<std::string> agents;
    for (const Case& c : kCases)
        agents.push_back(c.agent);
    // A single process classifies every row. On failure it returns an empty vector.
    const std::vector<std::string> kinds = RobotKinds(agents, kCounterScripts);
    // Stops here when RobotKinds failed, because the loop below would otherwise index past the end
    // of the empty answers.
    ASSERT_EQ(kinds.size(), kCases.size());
    for (std::size_t i = 0; i < kCases.size(); ++i)
        EXPECT_EQ(kinds[i], kCases[i].kind) << kCases[i].agent;
}

// A copy of the counter's scripts whose robotlist.php an owner has edited.
class EditedRobotList : public testing::Test {
protected:
    // Works on copies in a temporary folder, so the edits never reach the real scripts. `list`
    // keeps the current text, so each AddTo builds on the edits made before it.
    void SetUp() override
    {
        // Both scripts are copied because the rule is loaded from the same folder as the list.
        for (const char* name : {"robots.php", "robotlist.php"})
            fs::copy_file(kCounterScripts + "/" + name, folder.File(name));
        list = ReadWholeFile(folder.File("robotlist.php"));
    }

    // Puts `lines` at the top of the group `group` of the list.
    void AddTo(const std::string& group, const std::string& lines)
    {
        // Inserts right after the first "'group' => [" found. Each added entry must therefore end
        // with a comma to stay a valid PHP array element before the group's existing entries.
        const std::string opening = "'" + group + "' => [";
        const std::size_t at = list.find(opening);
        // An ASSERT inside a helper only returns from the helper. The test then carries on with
        // the file as the earlier edits left it.
        ASSERT_NE(at, std::string::npos) << opening;
        list.insert(at + opening.size(), lines);
        Write(list);
    }

    // Replaces the whole list file. The next RobotKind call with Folder() reads it.
    void Write(const std::string& text) { WriteWholeFile(folder.File("robotlist.php"), text); }
    std::string Folder() const { return folder.Path().string(); }

    TempDir folder;
    std::string list;
};

// A plain desktop browser agent that counts as a person. Tests append one token to it, so any
// robot answer can only come from that token.
constexpr const char* kChrome = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                "Chrome/120.0.0.0 Safari/537.36";

// Owner entries are written in lower case, yet they match agents written in mixed case.
TEST_F(EditedRobotList, AnOwnersNamesAndPatternsCountAsTheList)
{
    // The "names" group maps a token to a kind. "examplefeeds" maps to a kind the counter does not
    // keep, which the second check shows becomes "other".
    AddTo("names", "'examplemonitor' => 'monitor', 'examplefeeds' => 'feeds',");
    AddTo("robots", "'example-audit',");
    // The same token sits in both "robots" and "seo". The expected "seo" shows that the group
    // naming a kind decides over the general robots list.
    AddTo("seo", "'example-audit',");
    // A "people" entry makes an agent that carries it count as a person.
    AddTo("people", "'our kiosk',");
    EXPECT_EQ(RobotKind(std::string(kChrome) + " ExampleMonitor/1.0", Folder()), "monitor");
    // A kind the counter does not keep counts as "other".
    EXPECT_EQ(RobotKind(std::string(kChrome) + " ExampleFeeds/2", Folder()), "other");
    EXPECT_EQ(RobotKind(std::string(kChrome) + " Example-Audit/3", Folder()), "seo");
    EXPECT_EQ(RobotKind(std::string(kChrome) + " (Our Kiosk; +https://kiosk.example.com/)", Folder()), "");
    // The unchanged browser still counts as a person, so the edits left the list loadable.
    EXPECT_EQ(RobotKind(kChrome, Folder()), "");
}

// Each bad pattern is dropped on its own line while the rest of the list keeps working.
TEST_F(EditedRobotList, APatternThatIsNoExpressionOrMatchesEverythingCostsOnlyItsOwnLine)
{
    // 'broken(' is no valid expression, '' is empty, and 'x|' matches any text through its empty
    // alternative. If either of the last two were used, every agent, including the plain browser,
    // would count as a robot.
    AddTo("robots", "'broken(', '', 'x|',");
    AddTo("ai", "'broken[',");
    // The plain browser staying a person shows that the empty pattern and the match-everything
    // pattern were both ignored.
    EXPECT_EQ(RobotKind(kChrome, Folder()), "");
    // The built-in entries still classify after the broken additions, in both the robots group and
    // the ai group.
    EXPECT_EQ(
        RobotKind("Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", Folder()), "search");
    EXPECT_EQ(RobotKind(std::string(kChrome) + " (compatible; ExampleBot/1.0)", Folder()), "other");
    EXPECT_EQ(RobotKind("Mozilla/5.0 (compatible; Example-AI/1.0)", Folder()), "ai");
}

// A broken or missing list must never stop people from being counted.
TEST_F(EditedRobotList, AListThatDoesNotParseStillLetsPeopleCount)
{
    // The file is cut off in the middle of the array, so PHP cannot parse it.
    Write("<?php\nreturn [\n    'names' => ['examplebot' => 'search'\n");
    EXPECT_EQ(RobotKind(kChrome, Folder()), "");
    // The same agent is "library" in the table, so with an unusable list the built-in kinds are
    // lost and a known library falls back to "other". A browser stays a person.
    EXPECT_EQ(RobotKind("curl/8.5.0", Folder()), "other");
    EXPECT_EQ(RobotKind("", Folder()), "other");
    // Without the file at all the answers are the same as with the broken file.
    fs::remove(folder.File("robotlist.php"));
    EXPECT_EQ(RobotKind(kChrome, Folder()), "");
    EXPECT_EQ(RobotKind("curl/8.5.0", Folder()), "other");
}

// The figures the rule is held to, against lists nobody here wrote: every robot instance of
// the npm package crawler-user-agents 1.60.0 and every distinct browser of user-agents 2.1.198,
// fetched from the npm registry once into the build folder.
struct ListedAgent {
    // True for the "robot" lines of the output, false for the "browser" ones.
    bool robot;
    // Grouping key for the per-family report of robots counted as people.
    std::string families;
    // What the rule answered; empty when it took the agent for a person.
    std::string kind;
    // The agent text itself, printed when a check on it fails.
    std::string agent;
};

// The public lists go through PHP once per suite in SetUpTestSuite. Both tests read the shared
// static results, and SetUp turns a skip reason or a setup failure into each test's outcome.
class RobotLists : public testing::Test {
protected:
    // A static suite setup cannot fail a test itself, so it only records a skip reason or a
    // failure text for SetUp to report.
    static void SetUpTestSuite()
    {
        // The variable skips the suite only when it is set and not empty. A missing php also skips
        // here, unlike RobotKinds, which fails.
        if (const char* skip = std::getenv("TALLYWICK_SKIP_NPM_LISTS"); skip && *skip)
            skipReason_ = "TALLYWICK_SKIP_NPM_LISTS is set: the public lists are not fetched";
        else if (const std::optional<std::string> php = serverkit::FindProgram("php"); !php)
            skipReason_ = "php is not installed (Debian package php-cli)";
        else
            Run(*php);
    }

    // Runs public_robot_lists.php with the counter folder and the package cache folder, and parses
    // its output file into agents_.
    static void Run(const std::string& php)
    {
        TempDir folder;
        // The cache folder comes from the build; the script's own failure output explains when the
        // registry could not be reached.
        const int status = serverkit::RunProgram(
            {php, "-d", "display_errors=stderr", std::string(TALLYWICK_TEST_SCRIPTS) + "/public_robot_lists.php",
                kCounterScripts, TALLYWICK_NPM_CACHE},
            {folder.File("lists"), "", {}});
        const std::string output = ReadWholeFile(folder.File("lists"));
        // Only the first 2000 characters of the output go into the message, to keep the failure
        // readable.
        if (status != 0) {
            failure_ = "the public lists could not be run through the rule (exit " + std::to_string(status)
                + "): " + output.substr(0, 2000)
                + "\nThey come from https://registry.npmjs.org; on a machine without it, "
                  "TALLYWICK_SKIP_NPM_LISTS=1 skips this test.";
            return;
        }
        // Each line must hold four tab-separated fields. A person's empty kind still gives four:
        // "robot\tfam\t\tagent" splits into robot, fam, "" and agent.
        for (const std::string& line : Lines(output)) {
            std::vector<std::string> fields;
            std::istringstream in(line);
            // getline adds no field after a final tab, so a line whose agent is empty has only
            // three fields and is rejected below.
            for (std::string field; std::getline(in, field, '\t');)
                fields.push_back(field);
            // Any other shape stops the parse. Lines already read stay in agents_, but failure_
            // makes every test fail anyway.
            if (fields.size() != 4 || (fields[0] != "robot" && fields[0] != "browser")) {
                failure_ = "not a line of the lists: " + line;
                return;
            }
            agents_.push_back({fields[0] == "robot", fields[1], fields[2], fields[3]});
        }
    }

    // A skip reason takes precedence. Otherwise any failure text recorded by the suite setup fails
    // the test before its body runs.
    void SetUp() override
    {
        if (!skipReason_.empty())
            GTEST_SKIP() << skipReason_;
        ASSERT_EQ(failure_, "");
    }

    // The three statics are shared by both tests of the suite and are filled once by
    // SetUpTestSuite.
    static inline std::string skipReason_;
    static inline std::string failure_;
    static inline std::vector<ListedAgent> agents_;
};

// Walks only the robot lines. It counts, per family, how many were taken for people, prints the
// full report on every run, and holds the share taken for people to a limit.
TEST_F(RobotLists, AtMostTwoPercentOfTheRobotsCountAsPeople)
{
    // For each family, `first` counts the robots answered as people and `second` counts all robots
    // of that family.
    std::map<std::string, std::pair<int, int>> families; // counted as people, of
    std::size_t robots = 0, people = 0;
    std::string missed;
    for (const ListedAgent& listed : agents_) {
        if (!listed.robot)
            continue;
        ++robots;
        auto& family = families[listed.families];
        ++family.second;
        // An empty kind means the rule let this robot count as a visit by a person.
        if (listed.kind.empty()) {
            ++people;
            ++family.first;
            missed += "  " + listed.families + ": " + listed.agent + "\n";
        }
    }
    // The list's own count: fewer means the list was read short.
    EXPECT_EQ(robots, 2118u);
    // Printed even when the test passes, so the share and the families missed can be followed from
    // run to run.
    std::cout << people << " of " << robots << " robots counted as people (" << std::fixed << std::setprecision(2)
              << 100.0 * static_cast<double>(people) / static_cast<double>(robots) << " %), by family:\n";
    // Families are printed in the map's key order, with names padded to 30 columns and counts to
    // 4.
    for (const auto& [name, counts] : families)
        std::cout << "  " << std::left << std::setw(30) << name << std::right << std::setw(4) << counts.first << " of "
                  << counts.second << "\n";
    std::cout << "counted as people:\n" << missed;
    // The integer form of at most two percent avoids rounding. With 2118 robots, 42 people pass
    // (4200 <= 4236) and 43 fail (4300 > 4236).
    EXPECT_LE(people * 100, robots * 2) << "robots counted as people:\n" << missed;
}

// Each browser of the list must be answered as a person, and the count checks that the whole list
// was read.
TEST_F(RobotLists, NoBrowserIsTakenForARobot)
{
    std::size_t browsers = 0;
    for (const ListedAgent& listed : agents_) {
        if (listed.robot)
            continue;
        ++browsers;
        // Each browser that fails its check is reported with its agent.
        EXPECT_EQ(listed.kind, "") << listed.agent;
    }
    EXPECT_EQ(browsers, 952u);
}

// Views through count.php on PHP's built-in server: the rule decides what counts.
class RobotViews : public CounterServer {
protected:
    // The robots' views of the current hour, as action 5 answers them.
    long RobotsThisHour()
    {
        // Asks action 5 for the "robots" page code from the current hour to the same hour, and
        // returns the count it reports.
        const long hour = CurrentHour();
        const std::string answer = Action({{"action", "5"}, {"pagecods", "robots"}, {"fromhour", std::to_string(hour)},
            {"tohour", std::to_string(hour)}});
        // One record has the form "<digits>","<digits>"^OK, and the second number is the count:
        // "\"17\",\"5\"^OK" gives 5.
        static const std::regex record(R"re(^"[0-9]+","([0-9]+)"\^OK$)re");
        std::smatch match;
        // A bare "OK" carries no record, which means no robot view was stored this hour.
        if (answer == "OK")
            return 0;
        EXPECT_TRUE(std::regex_match(answer, match, record)) << answer;
        // After a failed match `match` is empty, so -1 is returned, and any expected count then
        // fails.
        return match.empty() ? -1 : std::stol(match[1]);
    }
};

// Four people's agents must each add one hit to the page, and five robot agents, one of them
// empty, must each land in the robots' count instead.
TEST_P(RobotViews, PeopleOnEveryKindOfPhoneCountAndRobotsOfEveryKindDoNot)
{
    // Taken from the hard-case table: a phone with "bot" in its model name, an in-app browser, an
    // old mobile browser, plus the fixture's kBrowser.
    const std::vector<const char*> people = {
        "Mozilla/5.0 (Linux; Android 10; CUBOT X30 Build/QP1A.190711.020; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Version/4.0 Chrome/120.0.6099.144 Mobile Safari/537.36",
        "Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 "
        "Instagram 312.0.1.19.124 (iPhone15,3; iOS 17_2; en_US; en; scale=3.00; 1290x2796; 548339486)",
        "Opera/9.80 (Android; Opera Mini/36.2.2254/119.132; U; id) Presto/2.12.423 Version/12.16",
        kBrowser,
    };
    // One robot each of the library, preview, monitor and ai kinds, plus the empty agent, which
    // the table answers as "other".
    const std::vector<const char*> robots = {
        "curl/8.5.0",
        "WhatsApp/2.23.20.0 A",
        "Mozilla/5.0+(compatible; UptimeRobot/2.0; http://www.uptimerobot.com/)",
        "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; Claude-User/1.0; +Claude-User@anthropic.com)",
        "",
    };
    // Run again should the hour turn meanwhile.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each attempt starts from an empty counter database, so the views of a first attempt that
        // ran across an hour's end are not counted twice.
        stack->ResetCounterDatabase();
        // Views that straddle the turn of an hour would split between two hours and fail both
        // counts, so the attempt is repeated instead.
        const long hour = CurrentHour();
        for (const char* agent : people)
            ASSERT_EQ(View("/index.php", "", agent).status, 200);
        for (const char* agent : robots)
            ASSERT_EQ(View("/index.php", "", agent).status, 200);
        if (CurrentHour() != hour)
            continue;
        // Only the people's views reach the page's hits.
        EXPECT_EQ(HitsOf("/index.php"), static_cast<int>(people.size()));
        // Each robot view, of whatever kind, is counted once under "robots" for the hour.
        EXPECT_EQ(RobotsThisHour(), static_cast<long>(robots.size()));
        return;
    }
}

// Opening the two scripts by their address must print nothing.
TEST_P(RobotViews, TheListAndTheRuleAnswerNothingByTheirAddress)
{
    // A server that does not honour .htaccess runs them: they define and return, and print nothing.
    for (const char* name : {"robots.php", "robotlist.php"}) {
        // The head is kept for the failure message, to show what the server answered.
        const serverkit::HttpReply reply = View(std::string("/counter/") + name);
        EXPECT_EQ(reply.body, "") << name << "\n" << reply.head;
    }
}

// RobotViews runs against the Sqlite backend only; BackendName names the instance.
INSTANTIATE_TEST_SUITE_P(Sqlite, RobotViews, testing::Values(Backend::Sqlite), BackendName);

} // namespace
