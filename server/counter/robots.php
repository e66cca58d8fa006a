<?php
// Which requests robots make. Their views are kept apart from the people's: they count only
// in the robots' hours.

declare(strict_types=1);

namespace Tallywick\Counter;

// Words in a user agent that only robots use.
const ROBOT_MARKS = ['bot', 'crawl', 'spider', 'slurp'];

/**
 * The kind of robot that sent this user agent: '' for a person, else a word for the kind
 * ("other" for every robot for now). A request without a user agent is a robot's.
 */
function robot_kind(string $userAgent): string
{
    if (trim($userAgent) === '') {
        return 'other';
    }
    foreach (ROBOT_MARKS as $mark) {
        if (stripos($userAgent, $mark) !== false) {
            return 'other';
        }
    }
    return '';
}
