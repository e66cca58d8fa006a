#include "site/PagePreparation.h"

#include "counter/CounterErrors.h"
#include "site/PageStart.h"
#include "text/TextRoutines.h"

#include <optional>

namespace {

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

std::string_view FirstLine(std::string_view bytes)
{
    size_t end = 0;
    while (end < bytes.size() && !IsLineBreak(bytes[end]))
        ++end;
    return bytes.substr(0, end);
}

// The line break that ends the line of this length at the start of `bytes`: CR LF, LF, CR,
// or nothing for a last line without one.
std::string_view LineBreakAfter(std::string_view bytes, size_t lineLength)
{
    if (lineLength >= bytes.size())
        return {};
    const bool crLf = bytes[lineLength] == '\r' && lineLength + 1 < bytes.size() && bytes[lineLength + 1] == '\n';
    return bytes.substr(lineLength, crLf ? 2 : 1);
}

std::string_view AfterFirstLine(std::string_view bytes, size_t lineLength)
{
    return bytes.substr(lineLength + LineBreakAfter(bytes, lineLength).size());
}

bool IsPhpBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where a path written by some run of ours may point: the server's absolute path of the
// counting script, in a Unix or a Windows form.
bool IsAbsolutePath(std::string_view path)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return path.substr(0, 1) == "/" || path.substr(0, 2) == "\\\\"
        || (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' && (path[2] == '/' || path[2] == '\\'));
}

std::string_view FileNameOf(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

enum class OurInclude { None, ThisPath, OtherPath };

// Moves over the exact bytes of one of our forms.
class FormReader {
public:
    explicit FormReader(std::string_view text)
        : text_(text)
    { }

    bool Take(std::string_view literal)
    {
        if (text_.substr(at_, literal.size()) != literal)
            return false;
        at_ += literal.size();
        return true;
    }

    // The path up to its closing quote: not empty, on one line.
    std::optional<std::string_view> Path()
    {
        const size_t end = text_.find_first_of("'\r\n", at_);
        if (end == std::string_view::npos || end == at_ || text_[end] != '\'')
            return std::nullopt;
        const std::string_view path = text_.substr(at_, end - at_);
        at_ = end;
        return path;
    }

    size_t At() const { return at_; }

private:
    std::string_view text_;
    size_t at_ = 0;
};

// The path of an include statement as a run of ours writes it: "include 'P';" or
// "if (is_file('P')) include 'P';", is_file with or without its "\".
std::optional<std::string_view> ReadOurStatement(FormReader& form)
{
    if (form.Take("include '")) {
        const std::optional<std::string_view> path = form.Path();
        return path && form.Take("';") ? path : std::nullopt;
    }
    if (!form.Take("if ("))
        return std::nullopt;
    form.Take("\\");
    std::optional<std::string_view> tested;
    if (!form.Take("is_file('") || !(tested = form.Path()) || !form.Take("')) include '"))
        return std::nullopt;
    const std::optional<std::string_view> path = form.Path();
    return path && *path == *tested && form.Take("';") ? path : std::nullopt;
}

// A site's own "include 'header.php'" has the same form as ours: only an absolute path to a
// script of the same name as ours counts as one of our includes for another path.
OurInclude WhoseInclude(std::optional<std::string_view> path, const std::string& includePath)
{
    if (!path)
        return OurInclude::None;
    if (*path == includePath)
        return OurInclude::ThisPath;
    if (IsAbsolutePath(*path) && FileNameOf(*path) == FileNameOf(includePath))
        return OurInclude::OtherPath;
    return OurInclude::None;
}

// A whole (trimmed) line that is one of our include lines: "<?php " + statement + "?>".
OurInclude RecogniseLine(std::string_view line, const std::string& includePath)
{
    FormReader form(line);
    if (!form.Take("<?php "))
        return OurInclude::None;
    const std::optional<std::string_view> path = ReadOurStatement(form);
    if (!path || !form.Take("?>") || form.At() != line.size())
        return OurInclude::None;
    return WhoseInclude(path, includePath);
}

// An include statement of ours at the start of `text`, and how long it is.
OurInclude RecogniseStatement(std::string_view text, const std::string& includePath, size_t& length)
{
    FormReader form(text);
    const OurInclude whose = WhoseInclude(ReadOurStatement(form), includePath);
    length = form.At();
    return whose;
}

} // namespace

std::string IncludeLine(const std::string& includePath)
{
    return "<?php if (is_file('" + includePath + "')) include '" + includePath + "';?>";
}

std::string IncludeStatement(const std::string& includePath)
{
    return "if (\\is_file('" + includePath + "')) include '" + includePath + "';";
}

std::optional<std::string> IncludePathFromAnswer(const std::string& answer)
{
    const std::string path = answer.substr(0, answer.find_first_of("\r\n"));
    if (path.empty() || path == kNoIncludePathAnswer || counter::IsRefusal(path) || path.find('\'') != std::string::npos
        || path.find('\0') != std::string::npos || path.back() == '\\')
        return std::nullopt;
    return path;
}

PreparedPage PreparePage(std::string_view pageBytes, const std::string& includePath)
{
    PreparedPage prepared;
    if (pageBytes.empty())
        return prepared;
    // Lines of ours on top are not part of the page: what must come first is read behind
    // them. Earlier runs stacked a new line on a stale one when the counter's folder moved.
    const std::string_view firstLine = FirstLine(pageBytes);
    // Our line ends as the page's first line does, so a page keeps one kind of line end.
    std::string_view lineBreak = LineBreakAfter(pageBytes, firstLine.size());
    if (lineBreak.empty())
        lineBreak = "\r\n";
    OurInclude top = OurInclude::None;
    std::string_view page = pageBytes;
    size_t ours = 0;
    for (;;) {
        const std::string_view line = FirstLine(page);
        const OurInclude whose = RecogniseLine(TrimControls(line), includePath);
        if (whose == OurInclude::None)
            break;
        if (ours++ == 0)
            top = whose;
        page = AfterFirstLine(page, line.size());
    }
    const PageStart start = ReadPageStart(page);

    std::string head; // a line put on top
    std::string edited; // the page with the statement placed in it
    std::string_view body = pageBytes;
    switch (start.kind) {
    case PageStart::Kind::Unsure: prepared.leftAlone = true; return prepared;
    case PageStart::Kind::AfterFirstStatements: {
        body = page;
        const std::string_view behind = page.substr(start.after);
        size_t blanks = 0;
        while (blanks < behind.size() && IsPhpBlank(behind[blanks]))
            ++blanks;
        size_t length = 0;
        const OurInclude there = RecogniseStatement(behind.substr(blanks), includePath, length);
        if (there == OurInclude::ThisPath)
            break;
        edited.reserve(page.size() + 2 * includePath.size() + 32);
        edited.append(page.substr(0, start.after));
        if (there == OurInclude::OtherPath) {
            edited.append(behind.substr(0, blanks));
            edited += IncludeStatement(includePath);
            edited.append(behind.substr(blanks + length));
        } else {
            // On the line of the statement before it, so the page's line numbers stay as they were.
            edited += ' ';
            edited += IncludeStatement(includePath);
            edited.append(behind);
        }
        body = edited;
        break;
    }
    case PageStart::Kind::Free:
        if (top == OurInclude::ThisPath && ours == 1)
            break;
        head = top == OurInclude::ThisPath ? std::string(firstLine) : IncludeLine(includePath);
        head += lineBreak;
        body = page;
        break;
    }
    // The page's own bytes stay as they are: a heredoc or a file under version control must
    // not change beyond our line.
    prepared.bytes.reserve(head.size() + body.size());
    prepared.bytes += head;
    prepared.bytes += body;
    return prepared;
}

