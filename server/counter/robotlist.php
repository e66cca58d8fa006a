<?php
// The robots the counter leaves out of the hits, and how it tells a browser. The counter
// judges the user agent alone.
//
// A visit counts as a person's when its user agent holds a word of 'browsers' and neither a
// word of 'names' nor a pattern of 'robots', or when it matches a pattern of 'people'. Every
// other visit is a robot's, an empty user agent too. Its kind: that of the name it holds (the
// first of ai, preview, search, seo, monitor, library, other when it holds several), else of
// the first kind whose patterns under 'kinds' match, else "other". A phone's model never makes
// a robot ("CUBOT X30"), and the user agent of a common browser (Chrome, Edge, Safari or
// Firefox on the usual systems, exactly as it is sent, nothing added) is a person's without
// this file being read.
//
// Words are runs of letters and digits that begin with a letter: "Mozilla/5.0 (compatible;
// Example-Bot2/2.1)" holds the words mozilla, compatible, example and bot2. Names are written
// in lower case. Patterns are regular expressions (PCRE) found anywhere in the user agent,
// letter case ignored; write "\." for a dot and "\(" for a bracket. A pattern that is no
// valid expression, or that would match every user agent, is skipped.
//
// To add a robot, add a word of its user agent with its kind under 'names', for example
//     'examplemonitor' => 'monitor',
// (a kind the counter does not know counts as "other"), or a pattern under 'robots' and
// under its kind in 'kinds'. Keep a copy of your lines: a new version of the counter brings
// a new list.
//
// Written for Tallywick (MIT licence, as the rest of the counter) from what the robots publish
// about themselves; no other list was copied into it.

return [
    'browsers' => [
        'applewebkit', 'gecko', 'khtml', 'trident', 'presto', 'msie', 'goanna', 'edge',
        // Phones and browsers that name none of the engines above.
        'opera', 'ucweb', 'ucbrowser', 'midp', 'netfront', 'obigo', 'openwave', 'lynx', 'w3m', 'links',
        'elinks', 'dillo', 'netsurf',
    ],

    // Visits that count as a person's even though a robot's name or pattern matches.
    'people' => [
    ],

    'names' => [
        // AI crawlers, and the fetchers that read a page for an AI's user
        'gptbot' => 'ai', 'claudebot' => 'ai', 'anthropic' => 'ai', 'perplexitybot' => 'ai', 'ccbot' => 'ai',
        'bytespider' => 'ai', 'amazonbot' => 'ai', 'diffbot' => 'ai', 'facebookbot' => 'ai',
        'youbot' => 'ai', 'timpibot' => 'ai', 'omgili' => 'ai', 'omgilibot' => 'ai', 'ai2bot' => 'ai',
        'duckassistbot' => 'ai', 'imagesiftbot' => 'ai', 'img2dataset' => 'ai', 'firecrawlagent' => 'ai',
        'pangubot' => 'ai', 'iaskspider' => 'ai', 'brightbot' => 'ai', 'linerbot' => 'ai',
        'bedrockbot' => 'ai', 'andibot' => 'ai', 'thinkbot' => 'ai', 'externalagent' => 'ai',
        'externalfetcher' => 'ai', 'cohere' => 'ai', 'novaact' => 'ai', 'googleagent' => 'ai',
        // link previews of chats and social networks
        'facebookexternalhit' => 'preview', 'facebot' => 'preview', 'facebookcatalog' => 'preview',
        'twitterbot' => 'preview', 'linkedinbot' => 'preview', 'slackbot' => 'preview',
        'discordbot' => 'preview', 'telegrambot' => 'preview', 'whatsapp' => 'preview',
        'skypeuripreview' => 'preview', 'bingpreview' => 'preview', 'embedly' => 'preview',
        'iframely' => 'preview', 'pinterestbot' => 'preview', 'redditbot' => 'preview',
        'vkshare' => 'preview', 'mastodon' => 'preview', 'pleroma' => 'preview', 'akkoma' => 'preview',
        'misskey' => 'preview', 'friendica' => 'preview', 'gotosocial' => 'preview', 'cardyb' => 'preview',
        'googleimageproxy' => 'preview', 'metainspector' => 'preview', 'flipboardproxy' => 'preview',
        // search engines
        'googlebot' => 'search', 'googleother' => 'search', 'storebot' => 'search', 'bingbot' => 'search',
        'msnbot' => 'search', 'slurp' => 'search', 'duckduckbot' => 'search', 'baiduspider' => 'search',
        'yandexbot' => 'search', 'yandexmobilebot' => 'search', 'yandeximages' => 'search',
        'haosouspider' => 'search', 'yisouspider' => 'search', 'sogou' => 'search', 'petalbot' => 'search',
        'applebot' => 'search', 'seznambot' => 'search', 'yeti' => 'search', 'daumoa' => 'search',
        'coccocbot' => 'search', 'qwantify' => 'search', 'qwantbot' => 'search', 'mojeekbot' => 'search',
        'exabot' => 'search', 'teoma' => 'search', 'gigablast' => 'search', 'sosospider' => 'search',
        'ichiro' => 'search', 'marginalia' => 'search', 'stract' => 'search', 'mwmbl' => 'search',
        'neevabot' => 'search', 'yepbot' => 'search', 'bravebot' => 'search', 'inspectiontool' => 'search',
        'favicon' => 'search',
        // search engine optimisation, backlinks, marketing
        'ahrefsbot' => 'seo', 'ahrefssiteaudit' => 'seo', 'semrushbot' => 'seo', 'mj12bot' => 'seo',
        'dotbot' => 'seo', 'rogerbot' => 'seo', 'sitebulb' => 'seo', 'seokicks' => 'seo',
        'seobility' => 'seo', 'serpstatbot' => 'seo', 'blexbot' => 'seo', 'dataforseobot' => 'seo',
        'barkrowler' => 'seo', 'megaindex' => 'seo', 'linkdexbot' => 'seo', 'spbot' => 'seo',
        'sistrix' => 'seo', 'searchmetricsbot' => 'seo', 'oncrawl' => 'seo', 'deepcrawl' => 'seo',
        'lumar' => 'seo', 'botify' => 'seo', 'contentkingapp' => 'seo', 'seranking' => 'seo',
        'netpeakspider' => 'seo', 'sitecheckerbot' => 'seo', 'woorank' => 'seo', 'seoptimer' => 'seo',
        'linkpadbot' => 'seo', 'zoominfobot' => 'seo', 'similarweb' => 'seo', 'builtwith' => 'seo',
        'wappalyzer' => 'seo', 'datanyze' => 'seo', 'dataprovider' => 'seo', 'twingly' => 'seo',
        'hotjar' => 'seo', 'brandwatch' => 'seo', 'meltwater' => 'seo', 'buzzsumo' => 'seo',
        'talkwalker' => 'seo', 'seo' => 'seo',
        // uptime, speed and quality monitors
        'pingdom' => 'monitor', 'statuscake' => 'monitor', 'site24x7' => 'monitor',
        'newrelicpinger' => 'monitor', 'datadogsynthetics' => 'monitor', 'dynatrace' => 'monitor',
        'catchpoint' => 'monitor', 'thousandeyes' => 'monitor', 'gtmetrix' => 'monitor',
        'lighthouse' => 'monitor', 'ptst' => 'monitor', 'freshping' => 'monitor', 'hetrixtools' => 'monitor',
        'nodeping' => 'monitor', 'updown' => 'monitor', 'nagios' => 'monitor', 'zabbix' => 'monitor',
        'icinga' => 'monitor', 'googlehc' => 'monitor', 'betterstack' => 'monitor', 'ohdear' => 'monitor',
        'checkly' => 'monitor', 'websitepulse' => 'monitor', 'managewp' => 'monitor', 'mainwp' => 'monitor',
        'dareboost' => 'monitor', 'silktide' => 'monitor', 'sucuri' => 'monitor', 'appinsights' => 'monitor',
        'alertsite' => 'monitor', 'monitis' => 'monitor', 'montastic' => 'monitor', 'prtg' => 'monitor',
        'blackbox' => 'monitor', 'prometheus' => 'monitor', 'paessler' => 'monitor',
        'siteimprove' => 'monitor',
        // HTTP libraries, command-line tools and driven browsers
        'curl' => 'library', 'libcurl' => 'library', 'wget' => 'library', 'python' => 'library',
        'urllib' => 'library', 'httpx' => 'library', 'aiohttp' => 'library', 'scrapy' => 'library',
        'okhttp' => 'library', 'httpclient' => 'library', 'guzzlehttp' => 'library', 'faraday' => 'library',
        'typhoeus' => 'library', 'axios' => 'library', 'undici' => 'library', 'superagent' => 'library',
        'reqwest' => 'library', 'winhttp' => 'library', 'powershell' => 'library',
        'windowspowershell' => 'library', 'postmanruntime' => 'library', 'insomnia' => 'library',
        'httpie' => 'library', 'restsharp' => 'library', 'cfnetwork' => 'library', 'dalvik' => 'library',
        'fasthttp' => 'library', 'colly' => 'library', 'headlesschrome' => 'library',
        'phantomjs' => 'library', 'selenium' => 'library', 'puppeteer' => 'library',
        'playwright' => 'library', 'webdriver' => 'library', 'slimerjs' => 'library',
        'htmlunit' => 'library', 'jsdom' => 'library', 'mechanize' => 'library', 'lwp' => 'library',
        'perl' => 'library', 'php' => 'library', 'ruby' => 'library', 'deno' => 'library',
        'node' => 'library', 'bun' => 'library', 'dart' => 'library', 'httrack' => 'library',
        'zgrab' => 'library', 'apachebench' => 'library', 'jmeter' => 'library', 'locust' => 'library',
        'browserless' => 'library', 'wininet' => 'library', 'cryptoapi' => 'library', 'libsoup' => 'library',
        'lavf' => 'library', 'gstreamer' => 'library',
        // the rest: scanners, advertising checks, feed readers, archives, research
        'nikto' => 'other', 'acunetix' => 'other', 'openvas' => 'other', 'netcraft' => 'other',
        'nessus' => 'other', 'qualys' => 'other', 'sqlmap' => 'other', 'wpscan' => 'other',
        'zmeu' => 'other', 'censys' => 'other', 'censysinspect' => 'other', 'shodan' => 'other',
        'hardenize' => 'other', 'securityheaders' => 'other', 'adsbot' => 'other', 'adidxbot' => 'other',
        'mediapartners' => 'other', 'outbrain' => 'other', 'taboola' => 'other', 'criteo' => 'other',
        'feedly' => 'other', 'feedbin' => 'other', 'inoreader' => 'other', 'newsblur' => 'other',
        'feedfetcher' => 'other', 'miniflux' => 'other', 'freshrss' => 'other', 'netnewswire' => 'other',
    ],

    // Parts of a user agent that only robots have: families of names, and what a program
    // announces that a browser never does. Every view is matched against these, so keep them few.
    'robots' => [
        'bot(?:\b|[-_/;)])|robot', 'crawl', 'spider', 'scrap(?:er|ing|y)', 'fetch(?:er)?\b', 'archiv',
        '\bscan|scan\b', '\brss|rss\b', 'agent\b', 'preview', 'monitor', 'uptime', 'synthetic', 'headless',
        'pingdom', 'google-|-google\b', '-user/',
        // A home page or a mail address.
        'https?://', '@[a-z0-9-]+\.[a-z]{2,}',
        '(?<=[a-z0-9-]{2})\.(?:com|net|org|io|ai|app|dev|info|biz|co|me)\b',
        '(?<=[a-z0-9-]{2})\.(?:de|fr|ru|uk|nl|pl|cz|jp|cn|eu|us|se|ch|it|es)\b',
        // "compatible;" announces a program other than Internet Explorer and its likes.
        'compatible;(?! ?(?:msie|konqueror|ucbrowser|iemobile))',
    ],

    // What kind of robot a robot is when none of its words is a name above: the first kind
    // whose patterns match. A robot that matches none is an "other".
    'kinds' => [
        'ai' => [
            '(?:chatgpt|claude|perplexity|mistralai|gemini|manus)-', 'openai', 'anthropic', 'meta-external',
            'google-(?:extended|cloudvertexbot|agent)', 'applebot-extended',
            '\b(?:ai|llm|gpt)[-_ ]?(?:bot|crawler|agent|fetcher)', '[-_ .]ai\b', 'amzn-user', 'deepseek',
            'chatglm', 'kagi', 'phind', 'tavily', 'apify', 'laion',
        ],
        'preview' => [
            'preview', 'unfurl', 'oembed', 'opengraph', 'embed', 'link ?expand', 'cardyb', 'slack', 'pinterest',
            'viber', 'vk', 'odkl', 'linespider', 'synapse', 'lemmy', 'bluesky', 'quora', 'medium', 'xing',
            'onebox', 'mattermost', 'notion', 'tumblr', 'mail ?proxy', 'imgproxy', 'camo', 'summaly', 'share',
            'social',
        ],
        'search' => [
            'google-(?:inspectiontool|site-verification|safety|physicalweb)', 'google favicon', '-google\b',
            'google', 'yandex', 'baidu', 'duckduckgo', 'daum', 'coccoc', 'mail\.ru', 'search', 'index',
        ],
        'seo' => [
            'ahrefs', 'semrush', 'majestic', 'backlink', 'seo', 'serp', 'site ?audit', 'link', 'sitemap',
            'keyword', 'rank', 'domain', 'trend', 'marketing', 'brand',
        ],
        'monitor' => [
            'uptime', 'monitor', 'synthetic', 'health ?-?check', 'probe', 'ping', 'speed', 'status', 'watch',
            'check', 'validator', 'w3c', 'cloudflare', 'sentry', 'bugsnag', 'honeybadger', 'splunk',
        ],
        'library' => [
            'headless', 'ghost inspector', 'http[-_ ]?client', 'go-http', 'node-fetch', 'libwww-perl',
            'requests', 'http\.rb', 'lua-resty', 'dart:io', '^http|[-_]http|http[-_]', 'client', 'crawler4j',
            'larbin', 'jetty', 'jersey', '^ahc/', '^got ', 'trafilatura', 'newspaper',
            '^(?:go|java|php|node|got|python|perl|ruby) ?\w*/',
        ],
    ],
];
