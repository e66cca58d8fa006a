<?php
// What a flood of bad signatures costs a counter with a key: the time each refusal takes on
// PHP's built-in server, and proof that none of them reached the database. The counter's
// config.php names an SQLite file in a folder that does not exist, so a request that opened
// the database would be answered DBFAIL instead of a refusal.
// A third of the requests carry no signature, a third one made with another key, a third one
// made with the right key an hour ago.
// Usage: php bench/gate-flood.php [REQUESTS]   (default 10000)

declare(strict_types=1);

const COUNTER = __DIR__ . '/../server/counter';
const KEY = 'aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55aa55';
const OTHER_KEY = 'bb66bb66bb66bb66bb66bb66bb66bb66bb66bb66bb66bb66bb66bb66bb66bb66';

require COUNTER . '/gate.php';

use function Tallywick\Counter\signed_text;

use const Tallywick\Counter\FIELD_SIGNATURE;
use const Tallywick\Counter\FIELD_SIGN_NONCE;
use const Tallywick\Counter\FIELD_SIGN_TIME;

$requests = max(3, (int)($argv[1] ?? 10000));

$root = sys_get_temp_dir() . '/tallywick-gate-flood-' . getmypid();
mkdir("$root/site/counter", 0700, true);
foreach (glob(COUNTER . '/*') as $file) {
    if (is_file($file)) {
        copy($file, "$root/site/counter/" . basename($file));
    }
}
file_put_contents("$root/site/counter/config.php", "<?php \$hostname = 'sqlite:$root/no-such-folder/counter.sqlite';"
    . " \$database = ''; \$username = ''; \$password = ''; \$counterkey = '" . KEY . "';\n");

$port = 0;
$probe = stream_socket_server('tcp://127.0.0.1:0');
$port = (int)substr(strrchr(stream_socket_get_name($probe, false), ':'), 1);
fclose($probe);
$server = proc_open([PHP_BINARY, '-S', "127.0.0.1:$port", '-t', "$root/site"], [
    0 => ['file', '/dev/null', 'r'], 1 => ['file', "$root/php.log", 'a'], 2 => ['file', "$root/php.log", 'a'],
], $pipes);
for ($i = 0; $i < 100 && @fsockopen('127.0.0.1', $port) === false; ++$i) {
    usleep(50000);
}

function form(array $fields): string
{
    $pairs = [];
    foreach ($fields as $name => $value) {
        $pairs[] = rawurlencode((string)$name) . '=' . rawurlencode((string)$value);
    }
    return implode('&', $pairs);
}

function signed(array $fields, string $key, int $time): array
{
    $nonce = bin2hex(random_bytes(16));
    $parts = [];
    foreach ($fields as $name => $value) {
        $parts[] = $name;
        $parts[] = $value;
    }
    $signature = hash_hmac('sha256', signed_text('actions.php', $parts, (string)$time, $nonce), $key);
    return $fields + [FIELD_SIGN_TIME => (string)$time, FIELD_SIGN_NONCE => $nonce, FIELD_SIGNATURE => $signature,
        'end' => ''];
}

function post(int $port, string $body): string
{
    $socket = stream_socket_client("tcp://127.0.0.1:$port", $errno, $error, 5);
    fwrite($socket, "POST /counter/actions.php HTTP/1.0\r\nHost: 127.0.0.1:$port\r\n"
        . "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " . strlen($body) . "\r\n\r\n" . $body);
    $reply = stream_get_contents($socket);
    fclose($socket);
    $at = strpos($reply, "\r\n\r\n");
    return $at === false ? '' : substr($reply, $at + 4);
}

$kinds = ['unsigned', 'other key', 'an hour old'];
$times = array_fill_keys($kinds, []);
$answers = [];
$start = microtime(true);
for ($i = 0; $i < $requests; ++$i) {
    $kind = $kinds[$i % 3];
    $fields = ['action' => '3'];
    $body = match ($kind) {
        'unsigned' => form($fields + ['end' => '']),
        'other key' => form(signed($fields, OTHER_KEY, time())),
        'an hour old' => form(signed($fields, KEY, time() - 3600)),
    };
    $before = hrtime(true);
    $answer = post($port, $body);
    $times[$kind][] = (hrtime(true) - $before) / 1e6;
    $word = strtok($answer, ' ');
    $answers[$word] = ($answers[$word] ?? 0) + 1;
}
$seconds = microtime(true) - $start;
proc_terminate($server);
proc_close($server);
array_map('unlink', glob("$root/site/counter/*"));
rmdir("$root/site/counter");
rmdir("$root/site");
@unlink("$root/php.log");
rmdir($root);

printf("%d requests with bad signatures in %.1f s: %.0f refusals a second\n", $requests, $seconds, $requests / $seconds);
foreach ($times as $kind => $list) {
    sort($list);
    printf("  %-12s median %.2f ms, p99 %.2f ms\n", $kind, $list[intdiv(count($list), 2)],
        $list[min(count($list) - 1, (int)(count($list) * 0.99))]);
}
ksort($answers);
foreach ($answers as $word => $count) {
    printf("  answered %-9s %d\n", $word, $count);
}
$refusals = ($answers['UNSIGNED'] ?? 0) + ($answers['WRONGKEY'] ?? 0) + ($answers['CLOCKOFF'] ?? 0);
echo $refusals === $requests ? "  none reached the database\n" : "  SOME REQUESTS WERE NOT REFUSED BY THE GATE\n";
exit($refusals === $requests ? 0 : 1);
