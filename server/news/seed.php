<?php
// Fills the news service's tables from the command line (never over the web):
//
//   php seed.php product PUBLISHER PRODCODE [TIER...] [--with-samples]
//       registers the product for the given tiers (all three when none is named); with
//       --with-samples it also adds three sample items that every copy of it will show
//   php seed.php news PUBLISHER PRODCODE TITLE CONTENTFILE [TIER [TARGET [DATE]]]
//       adds an item whose HTML is the file's content, for one tier or "all" (the default),
//       for the target "UA" unless another is named, dated today unless a date (YYYY-MM-DD) is
//       given; prints the item's id
//   php seed.php passwordhash
//       reads the management page's password from the terminal (or standard input) and prints
//       the line that puts its hash into config.php; needs no database
//
// A tier is Master, Platinum or Gold as the branding writes it, or BM, BP or BG. Titles are
// UTF-8. The tables are created when missing; config.php beside this file names the database.

declare(strict_types=1);

namespace Tallywick\News;

if (PHP_SAPI !== 'cli') {
    http_response_code(404);
    exit;
}

require_once __DIR__ . '/newsdb.php';
require_once __DIR__ . '/newsinput.php';

function fail(string $message, int $status = 1): never
{
    fwrite(STDERR, $message . "\n");
    exit($status);
}

function usage(): never
{
    fail("usage: php seed.php product PUBLISHER PRODCODE [TIER...] [--with-samples]\n"
        . "       php seed.php news PUBLISHER PRODCODE TITLE CONTENTFILE [TIER [TARGET [DATE]]]\n"
        . "       php seed.php passwordhash\n"
        . "TIER: Master, Platinum or Gold (or BM, BP, BG); for news also all", 2);
}

/** A line typed without being shown where the terminal allows it, or read from standard input. */
function read_password(): string
{
    $terminal = function_exists('posix_isatty') ? posix_isatty(STDIN) : stream_isatty(STDIN);
    if ($terminal) {
        fwrite(STDERR, 'Password for the management page: ');
        @shell_exec('stty -echo 2>/dev/null');
    }
    $line = fgets(STDIN);
    if ($terminal) {
        @shell_exec('stty echo 2>/dev/null');
        fwrite(STDERR, "\n");
    }
    return rtrim((string)$line, "\r\n");
}

function add_samples(\PDO $pdo, string $publisher, string $prodcode): void
{
    $samples = [
        ['Welcome to your news service', '<h1>Welcome</h1><p>This item comes from your own news service.</p>'],
        ['Prepare your pages', '<p>Press <b>Prepare Web Pages</b>, then upload the pages to your site.</p>'],
        ['Statistics at a glance', '<p>Select a page to see the domains and keywords that brought its visitors.</p>'],
    ];
    foreach ($samples as [$title, $content]) {
        add_item($pdo, checked_item($pdo, ['publisher' => $publisher, 'prodcode' => $prodcode, 'tier' => 'all',
            'target' => 'UA', 'title' => $title, 'published' => date('Y-m-d'), 'content' => $content]));
    }
}

$arguments = array_slice($argv, 1);
$command = array_shift($arguments);

if ($command === 'passwordhash') {
    if ($arguments !== []) {
        usage();
    }
    $password = read_password();
    if (strlen($password) < 10) {
        fail('the password is shorter than 10 characters: choose a longer one');
    }
    echo '$newspasswordhash = ', var_export(password_hash($password, PASSWORD_DEFAULT), true), ";\n";
    fwrite(STDERR, "Put this line into config.php beside the news scripts, before a closing ?> if it has one.\n");
    exit(0);
}

try {
    switch ($command) {
        case 'product':
            $withSamples = in_array('--with-samples', $arguments, true);
            $arguments = array_values(array_diff($arguments, ['--with-samples']));
            if (count($arguments) < 2) {
                usage();
            }
            $publisher = checked_identifier($arguments[0], 'publisher id');
            $prodcode = checked_identifier($arguments[1], 'product code');
            $tiers = array_map(static fn (string $name): string => checked_tier($name, false), array_slice($arguments, 2));
            $pdo = open_database();
            add_product($pdo, $publisher, $prodcode, $tiers === [] ? TIERS : array_values(array_unique($tiers)));
            if ($withSamples) {
                add_samples($pdo, $publisher, $prodcode);
            }
            break;
        case 'news':
            if (count($arguments) < 4 || count($arguments) > 7) {
                usage();
            }
            [$publisher, $prodcode, $title, $file] = $arguments;
            $content = @file_get_contents($file);
            if ($content === false) {
                fail("cannot read $file");
            }
            $pdo = open_database();
            echo add_item($pdo, checked_item($pdo, ['publisher' => $publisher, 'prodcode' => $prodcode,
                'tier' => $arguments[4] ?? 'all', 'target' => $arguments[5] ?? 'UA', 'title' => $title,
                'published' => $arguments[6] ?? date('Y-m-d'), 'content' => $content])), "\n";
            break;
        default:
            usage();
    }
} catch (InputRefused $refused) {
    fail('refused: ' . $refused->getMessage(), 2);
} catch (Refusal $refusal) {
    fail('the database in config.php cannot be reached (' . $refusal->getMessage() . ')');
} catch (\Throwable $error) {
    fail('seeding failed: ' . $error->getMessage());
}
