<?php
// The news service's management page: sign in with the password whose hash config.php holds,
// then list, add, edit, delete and preview the news items of every product and tier, register
// products, and see how many copies ask for news. Every change is a POST that carries the
// session's form token and is followed by a redirect; a refusal shows the form again with
// what was wrong. Nothing the database or PHP says ever reaches the page.

declare(strict_types=1);

namespace Tallywick\News;

use PDO;

ini_set('display_errors', '0');
require_once __DIR__ . '/newsdb.php';
require_once __DIR__ . '/newsinput.php';
require_once __DIR__ . '/newsreach.php';
require_once __DIR__ . '/manageauth.php';
require_once __DIR__ . '/manageview.php';

const REACH_DAYS = 30;

/** A refusal the page shows with its status. */
final class PageRefusal extends \RuntimeException
{
    public function __construct(public readonly int $status, string $message)
    {
        parent::__construct($message);
    }
}

function redirect(string $message): never
{
    $_SESSION['flash'] = $message;
    header('Location: manage.php', true, 303);
    exit;
}

function posted(string $name): string
{
    $value = $_POST[$name] ?? '';
    return is_string($value) ? $value : '';
}

function requested_id(string $value): int
{
    if (!preg_match('/^[0-9]{1,18}$/', $value)) {
        throw new PageRefusal(404, 'There is no such item.');
    }
    return (int)$value;
}

function stored_item(PDO $pdo, int $id): array
{
    $item = item($pdo, $id);
    if ($item === null) {
        throw new PageRefusal(404, 'There is no such item: it may have been deleted.');
    }
    return $item;
}

/** The item form's fields as sent, the product split back into publisher id and product code. */
function posted_item(): array
{
    $product = hex2bin(preg_match('/^([0-9a-f]{2})*$/', posted('product')) ? posted('product') : '') ?: '';
    [$publisher, $prodcode] = array_pad(explode("\0", $product, 2), 2, '');
    return ['publisher' => $publisher, 'prodcode' => $prodcode, 'tier' => posted('tier') ?: 'all',
        'target' => posted('target'), 'title' => posted('title'), 'published' => posted('published'),
        'content' => posted('content')];
}

function overview(PDO $pdo, string $token, ?array $message): string
{
    $products = products($pdo);
    $items = all_items($pdo);
    $reach = reach($pdo, REACH_DAYS);
    $html = message($message);
    if ($products === []) {
        return $html . '<h2>Register your product</h2><p>No product is registered yet. Register it with the'
            . ' publisher id and product code of your branding, for the tiers you sell.</p>' . register_form($token);
    }
    $html .= '<h2>New item</h2>' . item_form($products, ['publisher' => $products[0][0], 'prodcode' => $products[0][1],
        'tier' => 'all', 'target' => 'UA', 'title' => '', 'published' => date('Y-m-d'), 'content' => ''], null, $token);
    foreach ($products as [$publisher, $prodcode, $tiers]) {
        $html .= '<h2>' . h($prodcode) . ' of ' . h($publisher) . '</h2><p>Registered for '
            . h(implode(', ', array_map(__NAMESPACE__ . '\tier_name', $tiers))) . '.</p><h3>News</h3>'
            . items_table(array_filter($items, static fn (array $item): bool => (string)$item['publisher'] === $publisher
                && (string)$item['prodcode'] === $prodcode))
            . '<h3>Reach</h3><p class="hint">News requests per day and about how many copies made them (told apart'
            . ' by address and browser for one day, nothing of them kept).</p>'
            . reach_table(array_filter($reach, static fn (array $day): bool => $day[0] === $publisher
                && $day[1] === $prodcode));
    }
    $orphans = array_filter($items, static function (array $item) use ($products): bool {
        foreach ($products as [$publisher, $prodcode]) {
            if ((string)$item['publisher'] === $publisher && (string)$item['prodcode'] === $prodcode) {
                return false;
            }
        }
        return true;
    });
    if ($orphans !== []) {
        $html .= '<h2>Items of no registered product</h2><p>No program asks for these.</p>' . items_table($orphans);
    }
    return $html . '<h2>Register another product</h2>' . register_form($token);
}

/** Runs a change the form asked for; the page to show when it was refused or only previewed. */
function change(PDO $pdo, string $action, string $token): array
{
    switch ($action) {
        case 'add':
        case 'edit':
        case 'preview':
            $input = posted_item();
            $id = posted('id') === '' ? null : requested_id(posted('id'));
            if ($id !== null) {
                stored_item($pdo, $id);
            }
            $form = static fn (?array $message, string $extra = ''): string => message($message)
                . item_form(products($pdo), $input, $id, $token) . $extra;
            try {
                $item = checked_item($pdo, $input);
            } catch (InputRefused $refused) {
                return [422, $id !== null ? 'Edit item' : 'New item',
                    $form(['Not saved: ' . $refused->getMessage() . '.', true])];
            }
            if ($action === 'preview') {
                return [200, 'Preview', $form(null, preview($item))];
            }
            if ($id === null) {
                redirect('Added item ' . add_item($pdo, $item) . ', “' . $item['title'] . '”.');
            }
            if (!update_item($pdo, $id, $item)) {
                throw new PageRefusal(404, 'There is no such item: it may have been deleted.');
            }
            redirect("Saved item $id, “" . $item['title'] . '”.');
        case 'delete':
            $id = requested_id(posted('id'));
            $title = stored_item($pdo, $id)['title'];
            delete_item($pdo, $id);
            redirect("Deleted item $id, “" . shown_text($title) . '”.');
        case 'register':
            try {
                $publisher = checked_identifier(posted('publisher'), 'publisher id');
                $prodcode = checked_identifier(posted('prodcode'), 'product code');
                $tiers = $_POST['tiers'] ?? [];
                $tiers = is_array($tiers) ? array_values(array_intersect(TIERS, $tiers)) : [];
                if ($tiers === []) {
                    throw new InputRefused('no tier is chosen');
                }
            } catch (InputRefused $refused) {
                return [422, 'News service', message(['Not registered: ' . $refused->getMessage() . '.', true])
                    . register_form($token)];
            }
            add_product($pdo, $publisher, $prodcode, $tiers);
            redirect("Registered $prodcode of $publisher.");
        default:
            throw new PageRefusal(400, 'The page did not understand that request.');
    }
}

function run(): void
{
    $method = (string)($_SERVER['REQUEST_METHOD'] ?? 'GET');
    if ($method !== 'GET' && $method !== 'POST') {
        header('Allow: GET, POST');
        page(405, 'News service', '<p>Only GET and POST.</p>');
        return;
    }
    $hash = password_hash_setting();
    if ($hash === null) {
        $written = str_contains((string)@file_get_contents(__DIR__ . '/config.php'), 'newspasswordhash');
        page(503, 'News service', '<p>The management page is off: config.php beside the news scripts '
            . ($written ? 'names $newspasswordhash, but PHP does not read it as a password hash (is the line before'
                . ' the closing <code>?&gt;</code>, with the hash exactly as printed?).'
                : 'holds no password hash.')
            . ' Make one with <code>php seed.php passwordhash</code> and put the line it prints into config.php,'
            . ' before a closing <code>?&gt;</code>.</p>');
        return;
    }
    if (!start_session()) {
        page(503, 'News service', '<p>PHP cannot keep sessions on this server, so nobody can sign in. Ask your host'
            . ' to make the folder of <code>session.save_path</code> writable for PHP.</p>');
        return;
    }
    $token = form_token();
    try {
        $pdo = open_database();
    } catch (Refusal) {
        page(503, 'News service', '<p>The database named in config.php cannot be reached. Nothing was changed.</p>');
        return;
    }
    if ($method === 'POST' && !form_token_matches()) {
        page(403, 'News service', '<p>This form has expired or did not come from this page: nothing was changed.'
            . ' <a href="manage.php">Open the page again</a>.</p>');
        return;
    }
    $action = posted('do');
    if (!signed_in()) {
        $message = null;
        $status = $method === 'POST' && $action !== 'signin' ? 403 : 200;
        if ($method === 'POST' && $action === 'signin') {
            $refusal = sign_in($pdo, posted('password'), $hash);
            if ($refusal === null) {
                redirect('Signed in.');
            }
            [$status, $text] = $refusal;
            $message = [$text, true];
        } elseif ($status === 403) {
            $message = ['Sign in first: nothing was changed.', true];
        }
        page($status, 'Sign in', sign_in_form(form_token(), $message));
        return;
    }
    $flash = $_SESSION['flash'] ?? null;
    unset($_SESSION['flash']);
    try {
        if ($method === 'POST') {
            if ($action === 'signout') {
                sign_out();
                header('Location: manage.php', true, 303);
                return;
            }
            [$status, $title, $body] = change($pdo, $action, $token);
            page($status, $title, $body, true, $token);
            return;
        }
        $view = is_string($_GET['view'] ?? null) ? $_GET['view'] : '';
        $id = is_string($_GET['id'] ?? null) ? $_GET['id'] : '';
        switch ($view) {
            case 'preview':
                $item = stored_item($pdo, requested_id($id));
                page(200, 'Item ' . (int)$item['id'], preview($item) . '<p><a href="manage.php">Back</a></p>', true,
                    $token);
                return;
            case 'edit':
                $item = stored_item($pdo, requested_id($id));
                page(200, 'Edit item ' . (int)$item['id'], item_form(products($pdo), $item, (int)$item['id'], $token)
                    . preview($item), true, $token);
                return;
            case 'delete':
                $item = stored_item($pdo, requested_id($id));
                page(200, 'Delete item ' . (int)$item['id'], '<p>Delete “' . h($item['title']) . '”? No copy will'
                    . ' show it any more.</p><form method="post" action="manage.php">' . token_field($token)
                    . '<input type="hidden" name="id" value="' . (int)$item['id'] . '"><button name="do"'
                    . ' value="delete">Delete</button> <a href="manage.php">Cancel</a></form>', true, $token);
                return;
            default:
                page(200, 'News service', overview($pdo, $token, is_string($flash) ? [$flash, false] : null), true,
                    $token);
        }
    } catch (PageRefusal $refusal) {
        page($refusal->status, 'News service', message([$refusal->getMessage(), true])
            . '<p><a href="manage.php">Back to the list</a></p>', true, $token);
    }
}

ob_start();
try {
    run();
} catch (\Throwable) {
    // What went wrong stays on the server: no path, no SQL.
    while (ob_get_level() > 0) {
        ob_end_clean();
    }
    if (!headers_sent()) {
        header_remove();
        page(500, 'News service', '<p>Something went wrong on the server; the last change may not have been made.'
            . ' <a href="manage.php">Open the page again</a>.</p>');
    }
    exit;
}
ob_end_flush();
