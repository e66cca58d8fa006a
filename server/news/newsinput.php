<?php
// What a reseller writes into the news service, checked once for both ways in: the management
// page and seed.php. Each check gives the value as it is stored, or throws InputRefused with
// what is wrong in words the reseller can act on.

declare(strict_types=1);

namespace Tallywick\News;

use PDO;

require_once __DIR__ . '/newstext.php';

final class InputRefused extends \InvalidArgumentException
{
}

// The tier names of the branding and the codes the program sends for them.
const TIER_NAMES = ['Master' => 'BM', 'Platinum' => 'BP', 'Gold' => 'BG'];
// What the columns hold, in bytes.
const MAX_ID_BYTES = 100;
const MAX_TITLE_BYTES = 250;
const MAX_TARGET_BYTES = 20;
const MAX_CONTENT_BYTES = 4 << 20;

/** The tier code of a tier name or code in any letter case; "" for "all" where every tier is meant. */
function checked_tier(string $name, bool $allowAll): string
{
    foreach (TIER_NAMES as $tier => $code) {
        if (strcasecmp($name, $tier) === 0 || strcasecmp($name, $code) === 0) {
            return $code;
        }
    }
    if ($allowAll && strcasecmp($name, 'all') === 0) {
        return '';
    }
    throw new InputRefused('"' . $name . '" is no tier: write Master, Platinum or Gold (or BM, BP, BG)'
        . ($allowAll ? ', or all for every tier' : ''));
}

/** The tier's name as the branding writes it; "every tier" for "". */
function tier_name(string $code): string
{
    $name = array_search($code, TIER_NAMES, true);
    return $name === false ? ($code === '' ? 'every tier' : $code) : $name;
}

/** A publisher id or product code: sent by the program exactly as its branding writes it. */
function checked_identifier(string $value, string $what): string
{
    if ($value === '') {
        throw new InputRefused("the $what is empty");
    }
    if (strlen($value) > MAX_ID_BYTES) {
        throw new InputRefused("the $what is longer than " . MAX_ID_BYTES . ' bytes');
    }
    if (preg_match('/[\x00-\x1F\x7F]/', $value) || trim($value) !== $value) {
        throw new InputRefused("the $what holds a space at an end, a line break or a control character,"
            . ' which the program would not send');
    }
    return $value;
}

/** A title: one line of UTF-8 text, spaces at its ends removed. */
function checked_title(string $title): string
{
    if (!is_utf8($title)) {
        throw new InputRefused('the title is not UTF-8 text: save or type it as UTF-8');
    }
    $title = trim($title, " \t");
    if ($title === '') {
        throw new InputRefused('the title is empty: the news list would show an empty line');
    }
    if (preg_match('/[\x00-\x1F\x7F]|\xC2[\x80-\x9F]/', $title)) {
        throw new InputRefused('the title holds a line break or a control character: write it on one line');
    }
    if (strlen($title) > MAX_TITLE_BYTES) {
        throw new InputRefused('the title is ' . strlen($title) . ' bytes long; at most ' . MAX_TITLE_BYTES
            . ' bytes of UTF-8 fit');
    }
    return $title;
}

/** A publication date written as YYYY-MM-DD, a real day. */
function checked_date(string $date): string
{
    $date = trim($date);
    if (!preg_match('/^(\d{4})-(\d{2})-(\d{2})$/', $date, $m) || !checkdate((int)$m[2], (int)$m[3], (int)$m[1])) {
        throw new InputRefused('"' . $date . '" is no date: write it as YYYY-MM-DD, for instance ' . date('Y-m-d'));
    }
    return $date;
}

/** The target the item is for: "UA" for the program. */
function checked_target(string $target): string
{
    if (!preg_match('/^[A-Za-z0-9_-]{1,' . MAX_TARGET_BYTES . '}$/', $target)) {
        throw new InputRefused('"' . $target . '" is no target: write UA for the program (letters, digits, "-" and'
            . ' "_", at most ' . MAX_TARGET_BYTES . ')');
    }
    return $target;
}

/** An item's HTML, as the news window will show it. */
function checked_content(string $content): string
{
    if (strlen($content) > MAX_CONTENT_BYTES) {
        throw new InputRefused('the content is larger than ' . (MAX_CONTENT_BYTES >> 20) . ' MiB');
    }
    return $content;
}

/**
 * Refuses a product that is not registered for the tier ("" is every tier: registered for any
 * of them), so that no item goes where no program will ever ask for it.
 */
function check_product_known(PDO $pdo, string $publisher, string $prodcode, string $tier): void
{
    $tiers = product_tiers($pdo, $publisher, $prodcode);
    if ($tiers === []) {
        throw new InputRefused('no product "' . $prodcode . '" of the publisher "' . $publisher
            . '" is registered: register it first (php seed.php product PUBLISHER PRODCODE)');
    }
    if ($tier !== '' && !in_array($tier, $tiers, true)) {
        throw new InputRefused('the product "' . $prodcode . '" is not registered for the tier ' . tier_name($tier)
            . ' (only ' . implode(', ', array_map(__NAMESPACE__ . '\tier_name', $tiers)) . ')');
    }
}

/**
 * An item as the reseller wrote it, every field checked, every refusal told at once; the fields
 * as add_item and update_item take them.
 */
function checked_item(PDO $pdo, array $input): array
{
    $problems = [];
    $check = static function (callable $check, string $name, string $default = '') use ($input, &$problems): string {
        try {
            return $check((string)($input[$name] ?? $default));
        } catch (InputRefused $refused) {
            $problems[] = $refused->getMessage();
            return '';
        }
    };
    $item = [
        'publisher' => $check(static fn (string $value): string => checked_identifier($value, 'publisher id'), 'publisher'),
        'prodcode' => $check(static fn (string $value): string => checked_identifier($value, 'product code'), 'prodcode'),
        'tier' => $check(static fn (string $value): string => checked_tier($value, true), 'tier', 'all'),
        'target' => $check(__NAMESPACE__ . '\checked_target', 'target', 'UA'),
        'title' => $check(__NAMESPACE__ . '\checked_title', 'title'),
        'published' => $check(__NAMESPACE__ . '\checked_date', 'published'),
        'content' => $check(__NAMESPACE__ . '\checked_content', 'content'),
    ];
    if ($item['publisher'] !== '' && $item['prodcode'] !== '') {
        try {
            check_product_known($pdo, $item['publisher'], $item['prodcode'], $item['tier']);
        } catch (InputRefused $refused) {
            $problems[] = $refused->getMessage();
        }
    }
    if ($problems !== []) {
        throw new InputRefused(implode('; ', $problems));
    }
    return $item;
}
