<?php
// The counter's robot rule from the command line: reads user agents, one a line, from the
// standard input and prints robot_kind's answer for each, one a line (empty for a person).
// Usage: php robot_kinds.php COUNTER_FOLDER < agents

declare(strict_types=1);

require $argv[1] . '/robots.php';

while (($line = fgets(STDIN)) !== false) {
    echo Tallywick\Counter\robot_kind(rtrim($line, "\r\n")), "\n";
}
