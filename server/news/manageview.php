<?php
// The management page's HTML. Everything that comes from the database or the request is
// written through h(); an item's content is shown only inside a sandboxed frame, where it can
// run nothing and reach nothing of this page, and the page's policy lets no script run at all.

declare(strict_types=1);

namespace Tallywick\News;

require_once __DIR__ . '/newstext.php';
require_once __DIR__ . '/newsinput.php';

const STYLE = <<<'CSS'
body { font: 14px/1.4 sans-serif; margin: 0 auto; max-width: 72em; padding: 0 1em 2em; color: #222; }
header { display: flex; justify-content: space-between; align-items: center; border-bottom: 1px solid #ccc; }
h1 { font-size: 1.3em; } h2 { font-size: 1.15em; margin-top: 1.6em; } h3 { font-size: 1em; }
table { border-collapse: collapse; margin: .5em 0; } th, td { border: 1px solid #ccc; padding: .25em .6em; text-align: left; vertical-align: top; }
th { background: #f0f0f0; } td.number { text-align: right; }
.message { padding: .5em 1em; border-radius: 4px; background: #e6f4e6; border: 1px solid #9c9; }
.message.refused { background: #fbe9e9; border-color: #d99; }
form.inline { display: inline; } form.inline button { font-size: .9em; }
label { display: block; margin: .6em 0 .2em; font-weight: bold; }
input[type=text], input[type=password], input[type=date], select { min-width: 22em; padding: .2em; }
textarea { width: 100%; height: 16em; font-family: monospace; }
.hint { color: #666; font-size: .9em; }
.newswindow { border: 1px solid #888; max-width: 682px; }
.newswindow table { width: 100%; margin: 0; } .newswindow iframe { width: 100%; height: 320px; border: 0; border-top: 1px solid #888; background: #fff; }
.balloon { display: inline-block; border: 1px solid #888; border-radius: 6px; background: #ffffe1; padding: .4em .8em; }
CSS;

/** Text for HTML, from stored bytes shown as the program shows them. */
function h(string $bytes): string
{
    return htmlspecialchars(shown_text($bytes), ENT_QUOTES | ENT_SUBSTITUTE | ENT_HTML5, 'UTF-8');
}

/** Sends a whole page. */
function page(int $status, string $title, string $body, bool $signedIn = false, string $token = ''): void
{
    http_response_code($status);
    header_remove('X-Powered-By');
    header('Content-Type: text/html; charset=utf-8');
    header('Cache-Control: no-store');
    header("Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; form-action 'self';"
        . " frame-ancestors 'none'; base-uri 'none'");
    header('X-Frame-Options: DENY');
    header('X-Content-Type-Options: nosniff');
    header('Referrer-Policy: no-referrer');
    $signOut = $signedIn
        ? '<form class="inline" method="post" action="manage.php">' . token_field($token)
            . '<button name="do" value="signout">Sign out</button></form>'
        : '';
    echo '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>', h($title),
        ' – news service</title><style>', STYLE, '</style></head><body><header><h1>', h($title), '</h1>',
        $signOut, '</header>', $body, '</body></html>';
}

function token_field(string $token): string
{
    return '<input type="hidden" name="token" value="' . h($token) . '">';
}

function message(?array $message): string
{
    if ($message === null) {
        return '';
    }
    [$text, $refused] = $message;
    return '<p class="message' . ($refused ? ' refused' : '') . '" role="status">' . h($text) . '</p>';
}

function sign_in_form(string $token, ?array $message): string
{
    return message($message) . '<form method="post" action="manage.php">' . token_field($token)
        . '<label for="password">Password</label><input type="password" id="password" name="password"'
        . ' autocomplete="current-password" autofocus required> <button name="do" value="signin">Sign in</button></form>';
}

function tier_options(string $selected, bool $withAll): string
{
    $options = $withAll ? ['' => 'All tiers'] : [];
    foreach (TIER_NAMES as $name => $code) {
        $options[$code] = $name . ' (' . $code . ')';
    }
    $html = '';
    foreach ($options as $code => $label) {
        $html .= '<option value="' . h($code === '' ? 'all' : $code) . '"' . ($code === $selected ? ' selected' : '')
            . '>' . h($label) . '</option>';
    }
    return $html;
}

/** The add or edit form, filled with $item (raw fields as sent, or as stored). */
function item_form(array $products, array $item, ?int $id, string $token): string
{
    $product = $item['publisher'] . "\0" . $item['prodcode'];
    $productOptions = '';
    $listed = false;
    foreach ($products as [$publisher, $prodcode, $tiers]) {
        $value = $publisher . "\0" . $prodcode;
        $listed = $listed || $value === $product;
        $productOptions .= '<option value="' . h(bin2hex($value)) . '"' . ($value === $product ? ' selected' : '')
            . '>' . h($prodcode) . ' of ' . h($publisher) . ' (' . h(implode(', ', array_map(
                __NAMESPACE__ . '\tier_name', $tiers))) . ')</option>';
    }
    // An item of a product no longer registered keeps it, rather than moving to the first one unseen.
    if (!$listed && $item['prodcode'] !== '') {
        $productOptions .= '<option value="' . h(bin2hex($product)) . '" selected>' . h($item['prodcode']) . ' of '
            . h($item['publisher']) . ' (not registered)</option>';
    }
    $tier = $item['tier'] === 'all' ? '' : $item['tier'];
    return '<form method="post" action="manage.php" accept-charset="UTF-8">' . token_field($token)
        . ($id !== null ? '<input type="hidden" name="id" value="' . $id . '">' : '')
        . '<label for="product">Product</label><select id="product" name="product">' . $productOptions . '</select>'
        . '<label for="tier">Tier</label><select id="tier" name="tier">' . tier_options($tier, true) . '</select>'
        . '<label for="title">Title</label><input type="text" id="title" name="title" value="' . h($item['title'])
        . '" required> <span class="hint">one line, at most ' . MAX_TITLE_BYTES . ' bytes of UTF-8</span>'
        . '<label for="published">Published</label><input type="text" id="published" name="published" value="'
        . h($item['published']) . '" placeholder="YYYY-MM-DD" required>'
        . '<label for="target">Target</label><input type="text" id="target" name="target" value="'
        . h($item['target']) . '"> <span class="hint">UA for the program</span>'
        . '<label for="content">Content (HTML, as the news window shows it)</label><textarea id="content"'
        . ' name="content">' . h($item['content']) . '</textarea><p>'
        . '<button name="do" value="preview">Preview</button> '
        . '<button name="do" value="' . ($id !== null ? 'edit' : 'add') . '">' . ($id !== null ? 'Save' : 'Add')
        . '</button></p></form>';
}

/** The item as the program shows it: the balloon at start, its row in the news list, its content. */
function preview(array $item): string
{
    $older = text_for_older_programs($item['title']);
    $olderNote = shown_text($older) === shown_text($item['title'])
        ? 'Programs before this version show the same title.'
        : 'Programs before this version show the title as “' . h($older) . '”: they cannot show every character of it.';
    return '<h2>Preview</h2><p>At start, when the item is the newest one the user has not read:</p>'
        . '<p class="balloon">' . h("You've Got A Message!") . '<br>' . h($item['title']) . '</p>'
        . '<p>In the News window:</p><div class="newswindow"><table><tr><th>News Title</th>'
        . '<th style="width:160px">Published</th></tr><tr><td>' . h($item['title']) . '</td><td>'
        . h($item['published']) . '</td></tr></table><iframe sandbox title="Content" srcdoc="' . h($item['content'])
        . '"></iframe></div><p class="hint">' . $olderNote . '</p>';
}

function items_table(array $items): string
{
    if ($items === []) {
        return '<p>No items yet.</p>';
    }
    $rows = '';
    foreach ($items as $item) {
        $id = (int)$item['id'];
        $rows .= '<tr><td class="number">' . $id . '</td><td>' . h(tier_name((string)$item['prodtype'])) . '</td><td>'
            . h((string)$item['title']) . '</td><td>' . h((string)$item['published']) . '</td><td>'
            . h((string)$item['target']) . '</td><td><a href="manage.php?view=preview&amp;id=' . $id . '">Preview</a> '
            . '<a href="manage.php?view=edit&amp;id=' . $id . '">Edit</a> '
            . '<a href="manage.php?view=delete&amp;id=' . $id . '">Delete</a></td></tr>';
    }
    return '<table><tr><th>Id</th><th>Tier</th><th>News Title</th><th>Published</th><th>Target</th><th></th></tr>'
        . $rows . '</table>';
}

function reach_table(array $days): string
{
    if ($days === []) {
        return '<p>No news requests in the last 30 days.</p>';
    }
    $rows = '';
    foreach ($days as [, , $day, $requests, $copies, $versions]) {
        krsort($versions, SORT_STRING);
        $said = [];
        foreach ($versions as $version => $count) {
            $said[] = ($version === '' ? 'not said' : h((string)$version)) . ': ' . $count;
        }
        $rows .= '<tr><td>' . h($day) . '</td><td class="number">' . $requests . '</td><td class="number">' . $copies
            . '</td><td>' . implode(', ', $said) . '</td></tr>';
    }
    return '<table><tr><th>Day (UTC)</th><th>Requests</th><th>Copies</th><th>Copies by version</th></tr>' . $rows
        . '</table>';
}

function register_form(string $token): string
{
    $tiers = '';
    foreach (TIER_NAMES as $name => $code) {
        $tiers .= '<label style="display:inline;font-weight:normal"><input type="checkbox" name="tiers[]" value="'
            . $code . '" checked> ' . $name . '</label> ';
    }
    return '<form method="post" action="manage.php" accept-charset="UTF-8">' . token_field($token)
        . '<label for="publisher">Publisher id (the branding’s …PublID)</label><input type="text" id="publisher"'
        . ' name="publisher" required><label for="prodcode">Product code (the branding’s BranderCode)</label>'
        . '<input type="text" id="prodcode" name="prodcode" required><label>Tiers</label>' . $tiers
        . '<p><button name="do" value="register">Register</button></p></form>';
}
