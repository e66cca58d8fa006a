<?php
// What the counter makes of a failure of its database: one of the fixed words of protocol.php.
// Database messages may name hosts, users and tables; they stay on the server.

declare(strict_types=1);

namespace Tallywick\Counter;

require_once __DIR__ . '/protocol.php';
require_once __DIR__ . '/spool.php';

final class NoConfig extends \RuntimeException
{
}

/** The fixed word for a failure of the database (or of reading config.php). */
function failure_word(\Throwable $error, ?string $sqliteFile = null): string
{
    if ($error instanceof NoConfig) {
        return NO_CONFIG;
    }
    if (!$error instanceof \PDOException) {
        return DATABASE_FAILED;
    }
    $code = $error->errorInfo[1] ?? $error->getCode();
    $message = (string)($error->errorInfo[2] ?? $error->getMessage());
    if ($sqliteFile !== null) {
        return match ($code) {
            8 => READ_ONLY, // SQLITE_READONLY
            13 => DISK_FULL, // SQLITE_FULL
            // SQLITE_IOERR: what a full disk gives as often, when the write-ahead log cannot grow
            10 => no_room_for($sqliteFile) ? DISK_FULL : DATABASE_FAILED,
            3, 23 => WRITE_DENIED, // SQLITE_PERM, SQLITE_AUTH
            // SQLITE_CANTOPEN: a folder that takes no new files cannot hold the journal either.
            14 => sqlite_writable($sqliteFile) ? DATABASE_FAILED : READ_ONLY,
            default => DATABASE_FAILED,
        };
    }
    return match (true) {
        // --read-only server, read-only transaction, read-only table
        in_array($code, [1290, 1792, 1836, 1036], true) => READ_ONLY,
        // a command, a column or a privilege denied on the counter's tables
        in_array($code, [1142, 1143, 1227, 1370], true) => WRITE_DENIED,
        // disk full, table full, or a write that failed with ENOSPC
        in_array($code, [1021, 1114], true), str_contains($message, 'No space left') => DISK_FULL,
        default => DATABASE_FAILED,
    };
}

/** True when the disk that holds this file (or would) has less room than a write may need. */
function no_room_for(string $file): bool
{
    $free = @disk_free_space(is_dir($file) ? $file : dirname($file));
    return is_float($free) && $free < MIN_FREE_DISK_BYTES;
}

/** False when the database file, or the folder that must take its journal, cannot be written. */
function sqlite_writable(string $file): bool
{
    $folder = dirname($file);
    if (!is_dir($folder)) {
        return true; // a folder that is not there is a wrong setting, not a read-only one
    }
    return is_writable($folder) && (!file_exists($file) || is_writable($file));
}
