<?php
// What the counter's robot rule costs a view: robot_kind against the rule it replaced (a user
// agent is a robot's when empty or holds bot, crawl, spider or slurp).
//  1. Per call, in one process with everything loaded.
//  2. Per request on PHP's built-in server, with and without opcache: a page that loads the
//     rule and judges its visitor, against the same page with the old rule, each timing its
//     own work (loading the rule included).
//  3. A whole counted view on SQLite, the counter's scripts as they are against the same
//     scripts with the old rule put back into views.php.
// Each for three groups of visitors: people whose browsers send a common user agent exactly
// (most visits), other people (in-app browsers, phones that name their model) and robots.
// Requests alternate between the pages compared; medians of each page, five rounds, since the
// other work of a shared machine blurs single requests.
// Usage: php bench/robot-rule.php [REQUESTS_PER_ROUND]   (default 500)

declare(strict_types=1);

const COUNTER = __DIR__ . '/../server/counter';

// People whose browsers send a common user agent exactly, and people whose do not.
const COMMON = [
    'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36',
    'Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Mobile/15E148 Safari/604.1',
    'Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36',
    'Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0',
    'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 Safari/605.1.15',
    'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0',
];
const OTHER_PEOPLE = [
    'Mozilla/5.0 (Linux; Android 13; SAMSUNG SM-S911B) AppleWebKit/537.36 (KHTML, like Gecko) SamsungBrowser/23.0 Chrome/115.0.0.0 Mobile Safari/537.36',
    'Mozilla/5.0 (iPhone; CPU iPhone OS 17_1_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/21B101 [FBAN/FBIOS;FBAV/444.0.0.41.111;FBBV/537367125;FBDV/iPhone14,5;FBMD/iPhone;FBSN/iOS;FBSV/17.1.2;FBSS/3;FBID/phone;FBLC/de_DE;FBOP/5;FBRV/538853702]',
    'Mozilla/5.0 (Linux; Android 15; Pixel 9) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/151.0.0.0 Mobile Safari/537.36',
    'Mozilla/5.0 (Linux; Android 10; CUBOT X30 Build/QP1A.190711.020; wv) AppleWebKit/537.36 (KHTML, like Gecko) Version/4.0 Chrome/120.0.6099.144 Mobile Safari/537.36',
];
const ROBOTS = [
    'Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)',
    'Mozilla/5.0+(compatible; UptimeRobot/2.0; http://www.uptimerobot.com/)',
    'curl/8.5.0',
    'Mozilla/5.0 (compatible; AhrefsBot/7.0; +http://ahrefs.com/robot/)',
    'Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; GPTBot/1.2; +https://openai.com/gptbot)',
    'facebookexternalhit/1.1 (+http://www.facebook.com/externalhit_uatext.php)',
];

// The rule robot_kind replaced, as views.php had it.
const OLD_RULE_BODY = <<<'PHP'
    if (trim($userAgent) === '') {
        return true;
    }
    foreach (['bot', 'crawl', 'spider', 'slurp'] as $mark) {
        if (stripos($userAgent, $mark) !== false) {
            return true;
        }
    }
    return false;
PHP;

/** Nanoseconds a call of $rule takes over $agents, the best of five runs. */
function per_call(callable $rule, array $agents): float
{
    $best = INF;
    for ($run = 0; $run < 5; ++$run) {
        $calls = 20000;
        $start = hrtime(true);
        for ($i = 0; $i < $calls; ++$i) {
            $rule($agents[$i % count($agents)]);
        }
        $best = min($best, (hrtime(true) - $start) / $calls);
    }
    return $best;
}

function median(array $values): float
{
    sort($values);
    return (float)$values[intdiv(count($values), 2)];
}

/**
 * Microseconds each page takes, the median of $requests of each: 'whole' from sending the
 * request to the last byte of the answer, 'own' as a page that times its own work says after
 * its text (in nanoseconds), or null.
 */
function per_request(int $port, array $pages, array $agents, int $requests): array
{
    $whole = $own = array_fill_keys($pages, []);
    for ($i = 0; $i < $requests; ++$i) {
        $agent = $agents[$i % count($agents)];
        foreach ($pages as $page) {
            $start = hrtime(true);
            $socket = stream_socket_client("tcp://127.0.0.1:$port", $errno, $error, 5);
            if ($socket === false) {
                throw new RuntimeException("no server on port $port: $error");
            }
            fwrite($socket, "GET /$page HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: $agent\r\n\r\n");
            $reply = (string)stream_get_contents($socket);
            fclose($socket);
            $whole[$page][] = (hrtime(true) - $start) / 1000;
            if (!preg_match('~\r\n\r\nshown(?: ([0-9]+))?$~', $reply, $shown)) {
                throw new RuntimeException("$page answered: $reply");
            }
            if (isset($shown[1])) {
                $own[$page][] = $shown[1] / 1000;
            }
        }
    }
    return [
        'whole' => array_map('median', $whole),
        'own' => in_array([], $own, true) ? null : array_map('median', $own),
    ];
}

/**
 * Compares the pages on php -S over $site, with opcache on and off, for each group of
 * visitors; $pages: label => page, the last two compared.
 */
function compare(string $title, string $site, array $pages, int $requests): void
{
    $groups = ['common browsers' => COMMON, 'other people' => OTHER_PEOPLE, 'robots' => ROBOTS];
    [$before, $after] = array_slice(array_values($pages), -2);
    foreach (['opcache on' => 1, 'opcache off' => 0] as $name => $opcache) {
        $probe = stream_socket_server('tcp://127.0.0.1:0');
        $port = (int)substr(strrchr(stream_socket_get_name($probe, false), ':'), 1);
        fclose($probe);
        // Files written a moment ago would wait two seconds for opcache; these were.
        $server = proc_open([PHP_BINARY, '-d', "opcache.enable=$opcache", '-d', "opcache.enable_cli=$opcache",
            '-d', 'opcache.file_update_protection=0', '-S', "127.0.0.1:$port", '-t', $site],
            [1 => ['file', '/dev/null', 'w'], 2 => ['file', '/dev/null', 'w']], $pipes);
        for ($wait = 0; $wait < 300 && @fsockopen('127.0.0.1', $port) === false; ++$wait) {
            usleep(100000);
        }
        try {
            per_request($port, $pages, COMMON, 100); // warm-up
            echo "\n== $title, $name: median microseconds of $requests requests each\n";
            foreach ($groups as $group => $agents) {
                $added = ['whole' => [], 'own' => []];
                for ($round = 1; $round <= 5; ++$round) {
                    $medians = per_request($port, $pages, $agents, $requests);
                    $line = sprintf('%-16s round %d:', $group, $round);
                    foreach (['whole', 'own'] as $part) {
                        if ($medians[$part] === null) {
                            continue;
                        }
                        $line .= $part === 'whole' ? '   whole request' : '   own work';
                        foreach ($pages as $label => $page) {
                            $line .= sprintf(' %s %.1f', $label, $medians[$part][$page]);
                        }
                        $added[$part][] = $medians[$part][$after] - $medians[$part][$before];
                    }
                    echo $line, "\n";
                }
                printf("%-16s added by robot_kind, median of the rounds: whole request %.1f us", $group,
                    median($added['whole']));
                echo $added['own'] === [] ? "\n" : sprintf(", own work %.1f us\n", median($added['own']));
            }
        } finally {
            proc_terminate($server);
            proc_close($server);
        }
    }
}

function copy_folder(string $from, string $to): void
{
    mkdir($to);
    foreach (scandir($from) as $name) {
        if (is_file("$from/$name")) {
            copy("$from/$name", "$to/$name");
        }
    }
}

$requests = (int)($argv[1] ?? 500);
$site = sys_get_temp_dir() . '/tallywick-bench-robots-' . getmypid();
mkdir($site);
register_shutdown_function(static fn () => exec('rm -rf ' . escapeshellarg($site)));

// 1 and 2: the rules alone.
copy(COUNTER . '/robots.php', "$site/robots.php");
copy(COUNTER . '/robotlist.php', "$site/robotlist.php");
file_put_contents("$site/old-rule.php",
    "<?php\nfunction old_is_robot(string \$userAgent): bool\n{\n" . OLD_RULE_BODY . "\n}\n");
// Each page times its own work, loading the rule included, apart from the server's.
$judged = "(string)(\$_SERVER['HTTP_USER_AGENT'] ?? '')";
$page = static fn (string $work): string
    => "<?php\n\$start = hrtime(true);\n$work\necho 'shown ', hrtime(true) - \$start;\n";
file_put_contents("$site/none.php", $page(''));
file_put_contents("$site/old.php", $page("require __DIR__ . '/old-rule.php';\nold_is_robot($judged);"));
file_put_contents("$site/new.php",
    $page("require __DIR__ . '/robots.php';\n\\Tallywick\\Counter\\robot_kind($judged);"));

require "$site/old-rule.php";
require "$site/robots.php";
$newRule = static fn (string $agent): bool => Tallywick\Counter\robot_kind($agent) !== '';
echo "== per call, everything loaded: best of 5 runs of 20,000 calls\n";
foreach (['common browsers' => COMMON, 'other people' => OTHER_PEOPLE, 'robots' => ROBOTS] as $name => $agents) {
    $old = per_call('old_is_robot', $agents);
    $new = per_call($newRule, $agents);
    printf("%-20s old rule %6.0f ns   robot_kind %6.0f ns   added %5.1f us\n", $name, $old, $new, ($new - $old) / 1000);
}
compare('the rule alone, loading included, per request', $site,
    ['empty page' => 'none.php', 'old rule' => 'old.php', 'robot_kind' => 'new.php'], $requests);

// 3: a counted view, the old rule put back into a copy of the scripts.
copy_folder(COUNTER, "$site/counter");
copy_folder(COUNTER, "$site/oldcounter");
$views = file_get_contents("$site/oldcounter/views.php");
$oldViews = preg_replace('~(function is_robot\(string \$userAgent\): bool\n\{\n).*?(\n\})~s',
    '$1' . OLD_RULE_BODY . '$2', $views, 1);
if ($oldViews === $views) {
    fwrite(STDERR, "views.php has no is_robot of one statement to put the old rule into\n");
    exit(1);
}
file_put_contents("$site/oldcounter/views.php", $oldViews);
foreach (['counter', 'oldcounter'] as $folder) {
    file_put_contents("$site/$folder/config.php",
        "<?php\n\$hostname = 'sqlite:$site/$folder.sqlite';\n\$database = \$username = \$password = '';\n");
    file_put_contents("$site/$folder-page.php", "<?php include __DIR__ . '/$folder/count.php'; ?>shown");
}
compare('a counted view on SQLite', $site, ['old rule' => 'oldcounter-page.php', 'robot_kind' => 'counter-page.php'],
    $requests);
