<?php
// The server path of the counting include, as the line that every page includes will quote
// it, without a line break; "BADPATH" when no such line could be written.

declare(strict_types=1);

ini_set('display_errors', '0');
header('Content-Type: text/plain');
header('Cache-Control: no-store');

// With a key, only the owner's program learns where the counter lies on the server's disk.
// A folder without config.php holds no key to check against.
if (is_file(__DIR__ . '/config.php')) {
    require_once __DIR__ . '/gate.php';
    $refusal = \Tallywick\Counter\gate_refusal('showmainpath.php', $_GET, time());
    if ($refusal !== null) {
        echo $refusal;
        exit;
    }
}

$path = realpath(__DIR__ . '/count.php');
if (is_string($path) && DIRECTORY_SEPARATOR === '\\') {
    // Windows takes forward slashes, and a pair of backslashes would shrink inside the quotes.
    $path = str_replace('\\', '/', $path);
}
// The include line quotes the path in single quotes, on one line.
echo (is_string($path) && strpbrk($path, "'\\\r\n") === false) ? $path : 'BADPATH';
