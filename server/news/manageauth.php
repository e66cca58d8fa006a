<?php
// Who may use the management page: the one who knows the password whose hash config.php
// holds as $newspasswordhash. A session cookie that scripts cannot read and other sites
// cannot send, a fresh session id at sign-in, a token on every form, and a lock-out after
// repeated wrong passwords, counted per address and overall. The addresses are kept only as
// keyed hashes, for the lock-out's fifteen minutes.

declare(strict_types=1);

namespace Tallywick\News;

use PDO;

require_once __DIR__ . '/newsdb.php';

const SESSION_NAME = 'TallywickNews';
const IDLE_SECONDS = 1800;
const LOCK_WINDOW_SECONDS = 900;
const LOCK_WRONG_PER_ADDRESS = 5;
// Higher than per address, so that one address alone cannot lock the owner out.
const LOCK_WRONG_OVERALL = 20;

/** The password hash config.php sets, or null when it sets none that password_verify can use. */
function password_hash_setting(): ?string
{
    $file = __DIR__ . '/config.php';
    if (!is_file($file)) {
        return null;
    }
    $settings = (static function (string $file): array {
        ob_start();
        try {
            include $file;
        } finally {
            ob_end_clean();
        }
        return get_defined_vars();
    })($file);
    $hash = $settings['newspasswordhash'] ?? null;
    return is_string($hash) && password_get_info($hash)['algo'] !== null ? $hash : null;
}

function is_https(): bool
{
    $https = (string)($_SERVER['HTTPS'] ?? '');
    return ($https !== '' && strcasecmp($https, 'off') !== 0) || (string)($_SERVER['SERVER_PORT'] ?? '') === '443';
}

/**
 * Starts the page's session, which ends after half an hour without a request. False when PHP
 * cannot keep sessions here (a session folder it may not write, for one).
 */
function start_session(): bool
{
    ini_set('session.use_strict_mode', '1');
    ini_set('session.use_only_cookies', '1');
    ini_set('session.use_trans_sid', '0');
    ini_set('session.cache_limiter', 'nocache');
    session_name(SESSION_NAME);
    $folder = rtrim(str_replace('\\', '/', dirname((string)($_SERVER['SCRIPT_NAME'] ?? '/'))), '/') . '/';
    session_set_cookie_params([
        'lifetime' => 0,
        'path' => $folder,
        'secure' => is_https(),
        'httponly' => true,
        'samesite' => 'Strict',
    ]);
    if (!@session_start()) {
        return false;
    }
    $now = time();
    if (isset($_SESSION['last_seen']) && $now - (int)$_SESSION['last_seen'] > IDLE_SECONDS) {
        $_SESSION = [];
        session_regenerate_id(true);
    }
    $_SESSION['last_seen'] = $now;
    return true;
}

function signed_in(): bool
{
    return ($_SESSION['signed_in'] ?? false) === true;
}

/** The token every form of this session carries. */
function form_token(): string
{
    if (!isset($_SESSION['token']) || !is_string($_SESSION['token'])) {
        $_SESSION['token'] = bin2hex(random_bytes(32));
    }
    return $_SESSION['token'];
}

function form_token_matches(): bool
{
    $sent = $_POST['token'] ?? null;
    return is_string($sent) && isset($_SESSION['token']) && is_string($_SESSION['token'])
        && hash_equals($_SESSION['token'], $sent);
}

/** The address a request came from, as a hash no one can read it back from without the key. */
function address_key(string $hash): string
{
    return hash_hmac('sha256', (string)($_SERVER['REMOTE_ADDR'] ?? ''), 'lock-out ' . $hash, true);
}

/** Seconds until a sign-in is possible again; 0 when it is possible now. */
function locked_for(PDO $pdo, string $source, int $now): int
{
    return with_news_tables($pdo, static function (PDO $pdo) use ($source, $now): int {
        $pdo->prepare('DELETE FROM tallywick_news_logins WHERE at <= ?')->execute([$now - LOCK_WINDOW_SECONDS]);
        $times = static function (string $where, array $values) use ($pdo): array {
            $rows = $pdo->prepare('SELECT at FROM tallywick_news_logins' . $where . ' ORDER BY at DESC');
            $rows->execute($values);
            return array_map('intval', $rows->fetchAll(PDO::FETCH_COLUMN));
        };
        $wait = 0;
        foreach ([[$times(' WHERE source = ?', [$source]), LOCK_WRONG_PER_ADDRESS],
            [$times('', []), LOCK_WRONG_OVERALL]] as [$failures, $limit]) {
            if (count($failures) >= $limit) {
                // Open again when the oldest of the last $limit failures leaves the window.
                $wait = max($wait, $failures[$limit - 1] + LOCK_WINDOW_SECONDS - $now);
            }
        }
        return max(0, $wait);
    });
}

/**
 * Signs in with $password. Null on success, else [HTTP status, what the page says]. While
 * locked, the password is not even looked at.
 */
function sign_in(PDO $pdo, string $password, string $hash): ?array
{
    $source = address_key($hash);
    $now = time();
    $locked = static function (int $seconds): array {
        $minutes = max(1, (int)ceil($seconds / 60));
        return [429, "Too many wrong passwords: signing in is locked for $minutes more minute"
            . ($minutes === 1 ? '' : 's') . '.'];
    };
    $wait = locked_for($pdo, $source, $now);
    if ($wait > 0) {
        return $locked($wait);
    }
    if (!password_verify($password, $hash)) {
        with_news_tables($pdo, static fn (PDO $pdo) => $pdo->prepare(
            'INSERT INTO tallywick_news_logins (at, source) VALUES (?, ?)'
        )->execute([$now, $source]));
        $wait = locked_for($pdo, $source, $now);
        return $wait > 0 ? $locked($wait) : [401, 'Wrong password.'];
    }
    with_news_tables($pdo, static fn (PDO $pdo) => $pdo->prepare(
        'DELETE FROM tallywick_news_logins WHERE source = ?'
    )->execute([$source]));
    session_regenerate_id(true);
    $_SESSION = ['signed_in' => true, 'last_seen' => $now];
    return null;
}

function sign_out(): void
{
    $_SESSION = [];
    session_regenerate_id(true);
}
