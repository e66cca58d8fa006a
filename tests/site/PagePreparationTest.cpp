/*
 * Checks the pure text functions that page preparation builds on, with no files or server
 * involved. IncludeLine and IncludeStatement build the two forms of the guarded include,
 * IncludePathFromAnswer decides whether the server's answer is a path that can be quoted into
 * them, and PreparePage decides where in a page's bytes the include goes, or that the page is left
 * alone. Every PreparePage case runs a second time on its own result to show that a repeated run
 * adds nothing.
 */
#include "site/PagePreparation.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// The counter script's path used to build every expected line in this file.
const std::string kPath = "/home/site/counter/count.php";
// The line put on top of an ordinary page: the include only runs when is_file finds the path, so a
// page still loads if the script is gone.
const std::string kLine = "<?php if (is_file('" + kPath + "')) include '" + kPath + "';?>";
// The form placed after a page's declare or namespace statements: no PHP tags, and \is_file names
// the global function, which matters inside a namespace.
const std::string kStatement = "if (\\is_file('" + kPath + "')) include '" + kPath + "';";
// What earlier runs wrote: the unguarded line, and lines for the counter's folder before it moved.
const std::string kUnguardedLine = "<?php include '" + kPath + "';?>";
// A guarded line for another path; PreparePage replaces it with kLine.
const std::string kMovedLine = "<?php if (is_file('/home/site/old-counter/count.php')) include "
                               "'/home/site/old-counter/count.php';?>";
// An unguarded line with a Windows path; it too is replaced, while kUnguardedLine for kPath itself
// is kept as it is.
const std::string kMovedUnguardedLine = "<?php include 'C:\\site\\counter\\count.php';?>";

} // namespace

// Both forms quote the path twice, once for the guard and once for the include.
TEST(IncludeLineTest, IncludesThePathOnlyWhereItIsAFile)
{
    EXPECT_EQ(IncludeLine(kPath), kLine);
    EXPECT_EQ(IncludeStatement(kPath), kStatement);
}

// path is the expected result; an empty optional means the answer is refused.
struct AnswerCase {
    const char* name;
    std::string answer;
    std::optional<std::string> path;
};

class IncludePathFromAnswerTest : public testing::TestWithParam<AnswerCase> { };

TEST_P(IncludePathFromAnswerTest, GivesTheUsablePath)
{
    // Compares the optionals directly, so a refused answer must give no value at all, not an empty
    // string.
    EXPECT_EQ(IncludePathFromAnswer(GetParam().answer), GetParam().path);
}

// A line break ends the path: "\n/srv/main.php" gives nothing, "/srv/main.php\r\n" gives
// "/srv/main.php", and "/srv/a\rb.php" is cut at the \r to "/srv/a". Only the exact upper-case
// word is refused, so "badpath" counts as a path.
INSTANTIATE_TEST_SUITE_P(Answers, IncludePathFromAnswerTest,
    testing::Values(AnswerCase{"Empty", "", std::nullopt}, AnswerCase{"BadPath", "BADPATH", std::nullopt},
        AnswerCase{"BadPathWithLineBreak", "BADPATH\r\n", std::nullopt},
        AnswerCase{"OnlyALineBreak", "\n/srv/main.php", std::nullopt},
        AnswerCase{"BarePath", "/srv/main.php", "/srv/main.php"},
        AnswerCase{"TrailingLf", "/srv/main.php\n", "/srv/main.php"},
        AnswerCase{"TrailingCrLf", "/srv/main.php\r\n", "/srv/main.php"},
        AnswerCase{"LoneCrInside", "/srv/a\rb.php", "/srv/a"},
        // Taken whole otherwise: blanks belong to the path, and only the exact word is refused.
        AnswerCase{"BlanksKept", " /srv/main.php ", " /srv/main.php "},
        // What would break the quoted path in the line.
        AnswerCase{"Quote", "/srv/it's/count.php", std::nullopt},
        AnswerCase{"NulByte", "/srv/a\0b/count.php"s, std::nullopt},
        AnswerCase{"BackslashAtTheEnd", "C:\\site\\", std::nullopt},
        AnswerCase{"WindowsPath", "C:\\site\\count.php", "C:\\site\\count.php"},
        AnswerCase{"OtherCaseIsAPath", "badpath", "badpath"}),
    [](const auto& info) { return std::string(info.param.name); });

// A page case: the input bytes and the bytes expected after preparation.
struct PageCase {
    const char* name;
    std::string page;
    // An empty optional expects leftAlone to be true and empty bytes.
    std::optional<std::string> prepared; // nothing: the page must be left as it is
    // Makes failure output show the case's name instead of its raw page bytes.
    friend void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }
};

class PreparePageTest : public testing::TestWithParam<PageCase> { };

// For a page left alone, the second call gets the original page again, since no prepared bytes
// exist to pass on.
TEST_P(PreparePageTest, PutsTheIncludeWherePhpAllowsItOnce)
{
    const PageCase& c = GetParam();
    const PreparedPage once = PreparePage(c.page, kPath);
    EXPECT_EQ(once.leftAlone, !c.prepared.has_value());
    // A page left alone is expected to return empty bytes, which value_or("") matches.
    EXPECT_EQ(once.bytes, c.prepared.value_or(""));
    // A second run changes nothing more.
    const PreparedPage twice = PreparePage(once.leftAlone ? c.page : once.bytes, kPath);
    EXPECT_EQ(twice.leftAlone, once.leftAlone);
    EXPECT_EQ(twice.bytes, once.bytes);
}

// kLine is kept only as the page's first line, with blanks, tabs or NUL around it; on the second
// line, in other letter case or followed by text it is not recognised and a new line goes on top.
// The new line ends like the page's first line, or with \r\n if the page has no break. An empty
// page stays empty yet is not left alone, while a lone "\n" becomes kLine with two breaks after
// it.
INSTANTIATE_TEST_SUITE_P(Pages, PreparePageTest,
    testing::Values(PageCase{"AlreadyPrepared", kLine + "\r\n<html>\r\n", kLine + "\r\n<html>\r\n"},
        PageCase{"PreparedWithBlanksAround", "  " + kLine + " \r\n<html>\r\n", "  " + kLine + " \r\n<html>\r\n"},
        PageCase{"PreparedWithTabsAndLf", "\t" + kLine + "\t\n<html>", "\t" + kLine + "\t\n<html>"},
        PageCase{"PreparedWithNulBehind", kLine + "\0\r\n"s, kLine + "\0\r\n"s},
        PageCase{"IncludeOnSecondLine", "\r\n" + kLine + "\r\n", kLine + "\r\n\r\n" + kLine + "\r\n"},
        PageCase{"IncludeInOtherLetterCase", "<?PHP include '" + kPath + "';?>\r\n",
            kLine + "\r\n<?PHP include '" + kPath + "';?>\r\n"},
        PageCase{"IncludeFollowedByMore", kLine + "<html>\r\n", kLine + "\r\n" + kLine + "<html>\r\n"},
        // The page keeps its bytes; our line ends as the page's first line does.
        PageCase{"LfOnly", "<html>\n<body>\n", kLine + "\n<html>\n<body>\n"},
        PageCase{"CrOnly", "<html>\r<body>\r", kLine + "\r<html>\r<body>\r"},
        PageCase{"NoLineBreakAtAll", "<html>", kLine + "\r\n<html>"},
        PageCase{"MixedEndsKept", "a\r\nb\nc\rd", kLine + "\r\na\r\nb\nc\rd"},
        PageCase{"BlankLinesKept", "a\n\n\r\n\rb", kLine + "\na\n\n\r\n\rb"}, PageCase{"Empty", "", ""},
        PageCase{"OnlyABreak", "\n", kLine + "\n\n"},
        PageCase{"HeredocWithLfEnds", "<?php\necho <<<EOT\n  line one\n  line two\nEOT;\n",
            kLine + "\n<?php\necho <<<EOT\n  line one\n  line two\nEOT;\n"},
        PageCase{"NulAndHighBytes", "<p>\0\xe9\xff</p>\n\0\0"s, kLine + "\n<p>\0\xe9\xff</p>\n\0\0"s},
        // What earlier runs put on top: ours for this path stays, ours for a moved folder is replaced.
        PageCase{"UnguardedLineOfThisPath", kUnguardedLine + "\r\n<p>\r\n", kUnguardedLine + "\r\n<p>\r\n"},
        PageCase{"LineOfAMovedFolder", " " + kMovedLine + "\n<p>\n", kLine + "\n<p>\n"},
        PageCase{"UnguardedLineOfAMovedFolderOnWindows", kMovedUnguardedLine + "\r\n<p>\r\n", kLine + "\r\n<p>\r\n"},
        PageCase{"StaleLinesBelowOurs",
            kUnguardedLine + "\r\n" + kMovedLine + "\r\n" + kMovedUnguardedLine + "\r\n<p>\r\n",
            kUnguardedLine + "\r\n<p>\r\n"},
        PageCase{"StaleLinesOnly", kMovedLine + "\r\n" + kMovedUnguardedLine + "\r\n<p>\r\n", kLine + "\r\n<p>\r\n"},
        // The site's own includes have the same form, yet are never touched.
        PageCase{"SitesOwnRelativeInclude", "<?php include 'header.php';?>\n<p>\n",
            kLine + "\n<?php include 'header.php';?>\n<p>\n"},
        PageCase{"SitesOwnAbsoluteInclude", "<?php include '/home/site/lib/menu.php';?>\n",
            kLine + "\n<?php include '/home/site/lib/menu.php';?>\n"},
        PageCase{"GuardWithAnotherPathThanTheInclude", "<?php if (is_file('/a/count.php')) include '/b/count.php';?>\n",
            kLine + "\n<?php if (is_file('/a/count.php')) include '/b/count.php';?>\n"},
        // Nothing that has to come first: a declare in a comment or a text, an echo tag, a page
        // whose first block closes before any statement (PHP refuses a later declare anyway).
        PageCase{"DeclareInAComment", "<?php // declare(strict_types=1);\necho 1;\n",
            kLine + "\n<?php // declare(strict_types=1);\necho 1;\n"},
        PageCase{"DeclareInAHeredoc", "<?php\necho <<<EOT\ndeclare(strict_types=1);\nEOT;\n",
            kLine + "\n<?php\necho <<<EOT\ndeclare(strict_types=1);\nEOT;\n"},
        PageCase{"LineCommentClosesTheBlock", "<?php // note ?>\n<?php declare(strict_types=1);\n",
            kLine + "\n<?php // note ?>\n<?php declare(strict_types=1);\n"},
        PageCase{"EchoTag", "<?= $title ?>\n", kLine + "\n<?= $title ?>\n"},
        PageCase{"NamesThatOnlyBeginLikeKeywords", "<?php declared(); $namespace = 1;\n",
            kLine + "\n<?php declared(); $namespace = 1;\n"},
        PageCase{"Attribute", "<?php #[Pure] function f() {}\n", kLine + "\n<?php #[Pure] function f() {}\n"},
        PageCase{"XmlDeclaration", "<?xml version=\"1.0\"?>\n<rss/>\n", kLine + "\n<?xml version=\"1.0\"?>\n<rss/>\n"},
        // Pages that must begin with declare or namespace get the statement right behind them.
        PageCase{"StrictTypes", "<?php\ndeclare(strict_types=1);\n\necho 1;\n",
            "<?php\ndeclare(strict_types=1); " + kStatement + "\n\necho 1;\n"},
        PageCase{"Namespace", "<?php namespace App\\Web;\nfunction f() {}",
            "<?php namespace App\\Web; " + kStatement + "\nfunction f() {}"},
        PageCase{"DeclaresThenNamespace", "<?php declare(strict_types=1);\ndeclare(ticks=1);\nnamespace App;\nuse X;\n",
            "<?php declare(strict_types=1);\ndeclare(ticks=1);\nnamespace App; " + kStatement + "\nuse X;\n"},
        PageCase{"StrictTypesWithAHeredoc", "<?php declare(strict_types=1);\r\necho <<<EOT\n  kept\nEOT;\n",
            "<?php declare(strict_types=1); " + kStatement + "\r\necho <<<EOT\n  kept\nEOT;\n"},
        PageCase{"CommentsCaseAndBlanksAround",
            "<?PHP\r\n/** ?> stays inside */ # note\r\nDECLARE ( strict_types = 1 , encoding = 'UTF-8' ) ; // ?> "
            "ends\r\n",
            "<?PHP\r\n/** ?> stays inside */ # note\r\nDECLARE ( strict_types = 1 , encoding = 'UTF-8' ) ; "
                + kStatement + " // ?> ends\r\n"},
        PageCase{"LineOfOursOnTopIsMovedIn", kUnguardedLine + "\r\n<?php declare(strict_types=1);\r\necho 1;\r\n",
            "<?php declare(strict_types=1); " + kStatement + "\r\necho 1;\r\n"},
        PageCase{"StatementAlreadyOnTheNextLine", "<?php namespace A;\n  include '" + kPath + "';\n",
            "<?php namespace A;\n  include '" + kPath + "';\n"},
        PageCase{"StatementOfAMovedFolder",
            "<?php declare(strict_types=1);\n  if (\\is_file('/old/count.php')) include '/old/count.php'; echo 1;\n",
            "<?php declare(strict_types=1);\n  " + kStatement + " echo 1;\n"},
        PageCase{"SitesOwnIncludeBehindTheDeclare", "<?php declare(strict_types=1); include 'boot.php';\n",
            "<?php declare(strict_types=1); " + kStatement + " include 'boot.php';\n"},
        PageCase{"LfLineOfAMovedFolderOnAStrictPage", kMovedLine + "\n<?php declare(strict_types=1);\necho 1;",
            "<?php declare(strict_types=1); " + kStatement + "\necho 1;"},
        // Where the statement cannot go with certainty, nothing is written.
        PageCase{"BracedNamespace", "<?php namespace App {\n  echo 1;\n}\n", std::nullopt},
        PageCase{"GlobalBracedNamespace", "<?php namespace {\n}\n", std::nullopt},
        PageCase{"NamespaceRelativeName", "<?php namespace\\f();\n", std::nullopt},
        PageCase{"ByteOrderMark", "\xEF\xBB\xBF<?php declare(strict_types=1);\n", std::nullopt},
        PageCase{"ShebangLine", "#!/usr/bin/env php\n<?php declare(strict_types=1);\n", std::nullopt},
        PageCase{"TextBeforeTheTag", "<html>\n<?php namespace A;\n", std::nullopt},
        PageCase{"ShortTag", "<? declare(strict_types=1);\n", std::nullopt},
        PageCase{"DeclareClosesTheBlock", "<?php declare(strict_types=1) ?>\n<p>\n", std::nullopt},
        PageCase{"DeclareWithABody", "<?php declare(ticks=1) { tick(); }\n", std::nullopt},
        PageCase{"DeclareWithAlternativeSyntax", "<?php declare(ticks=1): tick(); enddeclare;\n", std::nullopt},
        PageCase{"DeclareCutShort", "<?php declare(strict_types=1)", std::nullopt},
        PageCase{"DeclareValueWithAVariable", "<?php declare(encoding=\"$x\");\n", std::nullopt},
        PageCase{"CommentClosesTheBlockInsideTheDeclare", "<?php declare(strict_types=1 // ?>\n);\n", std::nullopt},
        PageCase{"LineOfOursOnAPageWithAMark", kLine + "\r\n\xEF\xBB\xBF<?php namespace A;\r\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });
