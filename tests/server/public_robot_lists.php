<?php
// Runs two public lists of user agents through the counter's robot rule: every robot
// instance of the npm package crawler-user-agents and every distinct browser of the npm
// package user-agents, at pinned versions. Prints one line per user agent:
//     robot|browser TAB the list's families, comma-separated TAB robot_kind's answer TAB agent
// Usage: php public_robot_lists.php COUNTER_FOLDER CACHE_FOLDER
// The packages are fetched from the npm registry into CACHE_FOLDER once, checked against the
// registry's own digests and read from there on later runs. Exits 3 with the reason when a
// package can be neither found there nor fetched.

declare(strict_types=1);

const PACKAGES = [
    'crawler-user-agents' => [
        'version' => '1.60.0',
        'integrity' => 'sha512-p8hKVsnZl3msolBhGW8s86V0tmmcuBSwhTXkzkegGQzTt0A/ysKDHKzek9fichfqL5qBEgDrR9CuGBU0Y7bDrg==',
    ],
    'user-agents' => [
        'version' => '2.1.198',
        'integrity' => 'sha512-cpFqEfpW1DW7MZYfJaknK5mNJZBgUwfroY0y1jSVy8Y93T4pmP0wp5HhXTOqZUbUbFppp0fwCyfttG9rsl3vqw==',
    ],
];

function fail(string $message): never
{
    fwrite(STDERR, $message . "\n");
    exit(3);
}

/** The package's tarball in the cache, fetched first when it is not there (or not whole). */
function package_file(string $name, string $cache): string
{
    $package = PACKAGES[$name];
    $file = "$cache/$name-{$package['version']}.tgz";
    if (is_file($file) && matches_integrity($file, $package['integrity'])) {
        return $file;
    }
    $url = "https://registry.npmjs.org/$name/-/$name-{$package['version']}.tgz";
    $context = stream_context_create(['http' => ['timeout' => 60, 'ignore_errors' => false]]);
    $error = '';
    set_error_handler(static function (int $level, string $text) use (&$error): bool {
        $error = $text;
        return true;
    });
    $bytes = file_get_contents($url, false, $context);
    restore_error_handler();
    if ($bytes === false) {
        fail("could not fetch $url from the npm registry: $error");
    }
    if (!is_dir($cache) && !mkdir($cache, 0777, true) && !is_dir($cache)) {
        fail("could not make the cache folder $cache");
    }
    $partial = "$file.part";
    if (file_put_contents($partial, $bytes) !== strlen($bytes) || !rename($partial, $file)) {
        fail("could not write $file");
    }
    if (!matches_integrity($file, $package['integrity'])) {
        unlink($file);
        fail("$url is not the pinned package: its digest differs from {$package['integrity']}");
    }
    return $file;
}

function matches_integrity(string $file, string $integrity): bool
{
    return 'sha512-' . base64_encode((string)hash_file('sha512', $file, true)) === $integrity;
}

/** A JSON file of the tarball, decoded; the first of the names that the package holds. */
function json_in(string $tarball, array $names): array
{
    foreach ($names as $name) {
        $path = 'phar://' . $tarball . '/package/' . $name;
        if (file_exists($path)) {
            $bytes = (string)file_get_contents($path);
            $data = json_decode(str_ends_with($name, '.gz') ? (string)gzdecode($bytes) : $bytes, true);
            if (!is_array($data)) {
                fail("$name in $tarball is no JSON list");
            }
            return $data;
        }
    }
    fail("$tarball holds none of " . implode(', ', $names));
}

if ($argc !== 3) {
    fail('usage: php public_robot_lists.php COUNTER_FOLDER CACHE_FOLDER');
}
require $argv[1] . '/robots.php';

$crawlers = json_in(package_file('crawler-user-agents', $argv[2]), ['crawler-user-agents.json']);
$browsers = json_in(package_file('user-agents', $argv[2]), ['dist/user-agents.json', 'dist/user-agents.json.gz']);

$clean = static fn (string $text): string => str_replace(["\t", "\r", "\n"], ' ', $text);
foreach ($crawlers as $crawler) {
    $families = implode(',', $crawler['tags'] ?? []);
    foreach ($crawler['instances'] ?? [] as $agent) {
        echo "robot\t$families\t", Tallywick\Counter\robot_kind($agent), "\t", $clean($agent), "\n";
    }
}
foreach (array_unique(array_column($browsers, 'userAgent')) as $agent) {
    echo "browser\t\t", Tallywick\Counter\robot_kind($agent), "\t", $clean($agent), "\n";
}
