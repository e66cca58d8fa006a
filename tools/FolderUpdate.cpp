/*
 * UpdateFolder applies a set of file writes and removals to one folder in phases. It first plans
 * one Step per change, then writes every new content to a temporary. Next, for each step in turn,
 * it moves the old file aside under a free hidden name and renames the temporary into place; once
 * all steps succeed, it deletes the asides. If any phase fails, Undo walks the steps backwards,
 * restoring the aside files and deleting the temporaries, and names any old file it could not put
 * back. The rename is passed in as a RenameFile; SystemRename wraps std::filesystem::rename.
 */
#include "FolderUpdate.h"

#include "platform/ReplaceFile.h"

#include <random>

namespace fs = std::filesystem;

namespace {

// The two flags record how far a step got, so Undo reverses only what actually happened.
struct Step {
    fs::path target;
    fs::path temporary; // the new file's temporary; empty for a removal
    fs::path aside; // where the old file waits until the end; empty when there was none
    bool oldMovedAside = false;
    bool newInPlace = false;
};

// A name beside `path` that is free now, where its old file waits until the end: hidden.
fs::path AsideName(const fs::path& path)
{
    // Draws random suffixes below one billion until the name is free. exists with an error code
    // returns false on error, so a name that cannot be checked counts as free.
    std::random_device random;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (;;) {
        const fs::path candidate
            = folder / ("." + path.filename().string() + ".old-" + std::to_string(random() % 1000000000u));
        std::error_code ignored;
        if (!fs::exists(candidate, ignored))
            return candidate;
    }
}

void RemoveQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Puts back what the steps did, newest first. Returns what could not be put back.
std::string Undo(std::vector<Step>& steps, const RenameFile& rename)
{
    std::string stuck;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        std::error_code error;
        // The new file is removed first, and the old one is renamed back only after that has
        // worked.
        if (step->newInPlace) {
            fs::remove(step->target, error);
            if (!error)
                step->newInPlace = false;
        }
        if (step->oldMovedAside && !step->newInPlace) {
            rename(step->aside, step->target, error);
            if (!error)
                step->oldMovedAside = false;
        }
        // An old file still aside is reported with its path, so it can be found by hand.
        if (step->oldMovedAside)
            stuck += "; the old " + step->target.filename().string() + " is left as " + step->aside.string();
        // Temporaries are removed whether or not the rest could be undone.
        if (!step->temporary.empty())
            RemoveQuietly(step->temporary);
    }
    return stuck;
}

} // namespace

void SystemRename(const fs::path& from, const fs::path& to, std::error_code& error)
{
    fs::rename(from, to, error);
}

std::string UpdateFolder(const fs::path& folder, const std::vector<FileChange>& changes, const RenameFile& rename)
{
    std::vector<Step> steps;
    std::vector<const std::string*> contents;
    for (const FileChange& change : changes) {
        Step step;
        step.target = folder / change.name;
        std::error_code error;
        // symlink_status does not follow links, so a symbolic link at the target is refused; the
        // whole update stops before anything is written.
        const fs::file_status status = fs::symlink_status(step.target, error);
        const bool exists = fs::exists(status);
        if (exists && !fs::is_regular_file(status))
            return step.target.string() + " is not a file; nothing was changed";
        // Removing a file that does not exist needs no step.
        if (!exists && !change.bytes)
            continue;
        if (exists)
            step.aside = AsideName(step.target);
        steps.push_back(step);
        // Kept parallel to steps; a null entry marks a removal.
        contents.push_back(change.bytes ? &*change.bytes : nullptr);
    }

    // Everything new is on disk before anything old is touched. A new file keeps the old one's
    // permissions.
    for (std::size_t index = 0; index < steps.size(); ++index) {
        if (contents[index] == nullptr)
            continue;
        const platform::TemporaryFile written = platform::WriteTemporaryFor(steps[index].target.string(), *contents[index]);
        if (!written.error.empty()) {
            // No old file has been touched yet, so Undo only deletes the temporaries written so
            // far.
            Undo(steps, rename);
            return written.error + "; nothing was changed";
        }
        steps[index].temporary = written.path;
    }

    // Steps run one after another. A removal step only moves its old file aside, and the file is
    // deleted at the end.
    for (Step& step : steps) {
        std::error_code error;
        if (!step.aside.empty()) {
            rename(step.target, step.aside, error);
            if (error) {
                const std::string stuck = Undo(steps, rename);
                return "cannot move " + step.target.string() + " aside: " + error.message()
                    + (stuck.empty() ? "; nothing was changed" : stuck);
            }
            step.oldMovedAside = true;
        }
        if (!step.temporary.empty()) {
            rename(step.temporary, step.target, error);
            if (error) {
                const std::string stuck = Undo(steps, rename);
                return "cannot rename " + step.temporary.string() + " to " + step.target.string() + ": "
                    + error.message() + (stuck.empty() ? "; nothing was changed" : stuck);
            }
            step.newInPlace = true;
        }
    }
    // Asides are deleted only after every step has succeeded. Errors here are ignored, so a
    // leftover aside never fails the update.
    for (const Step& step : steps)
        if (!step.aside.empty())
            RemoveQuietly(step.aside);
    // An empty text means every change is in place.
    return {};
}
