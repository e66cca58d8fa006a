#pragma once

// The text rules of putting the counter's include into a .php page: the include line, the
// include path from the server's answer, and where the include goes in a page's bytes. No
// files and no widgets here (the file work is in PageFile.h, the walk in SiteWalk.h).

#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kNoIncludePathAnswer = "BADPATH";

// "<?php if (is_file('PATH')) include 'PATH';?>": the line on top of a page. A counter folder
// that was moved or renamed leaves the page working and quiet.
std::string IncludeLine(const std::string& includePath);
// "if (\is_file('PATH')) include 'PATH';": the same inside a page's own PHP code, behind its
// declare and namespace statements, where is_file must not be taken from the namespace.
std::string IncludeStatement(const std::string& includePath);

// The path to use from what showmainpath.php answered, cut at its first CR or LF (scripts
// often end with a stray newline, and a line break would tear the include line in two).
// Nothing when the answer is empty, "BADPATH", a counter's refusal of an unsigned or wrongly
// signed request, nothing is left before the break, or the path cannot stand between the
// line's single quotes (a quote, a NUL byte, a backslash at the end): no page may get a broken
// include line.
std::optional<std::string> IncludePathFromAnswer(const std::string& answer);

struct PreparedPage {
    // True when the page must stay as it is: it has to begin with declare or namespace, and
    // where the include could go is not certain. Its bytes are then empty.
    bool leftAlone = false;
    std::string bytes;
};

// The page as it must be written back: its own bytes, line ends included, with only our
// include added; an empty page stays empty. A page that must begin with declare(...) or
// "namespace Name;" gets IncludeStatement right behind those statements, unless it is there
// already. Any other page gets IncludeLine on top, ended as the page's first line is (CR LF
// when the page has no line break), unless its first line, trimmed, is our line for this path
// already (guarded or not): then the page comes back unchanged. Our include lines or
// statements for another path are replaced, not stacked: lines of ours below the first one
// go, and so do lines of ours on top of a page that must begin with declare or namespace,
// which they would stop.
PreparedPage PreparePage(std::string_view pageBytes, const std::string& includePath);
