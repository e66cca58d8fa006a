/*
 * Two command handlers of the branding tool, each taking its arguments and an error stream and
 * returning an exit code. The skin command reads a style sheet, refuses one that is unreadable,
 * too large or blank, and writes it packed into the output path. The check command reads a
 * reseller package, lists its values and findings, and describes what the program would show. It
 * then fails only when at least one finding is an error.
 */
#include "BrandCommands.h"
#include "ResellerPackage.h"

#include "branding/SkinFile.h"
#include "platform/ReadFile.h"
#include "platform/ReplaceFile.h"
#include "text/TextRoutines.h"

#include <iostream>

int RunSkin(const std::vector<std::string>& arguments, std::ostream& errors)
{
    const std::string& styleSheetPath = arguments[0];
    const std::string& outPath = arguments[1];
    const std::optional<std::string> styleSheet = platform::ReadFileContents(styleSheetPath, kMaxStyleSheetSize);
    if (!styleSheet) {
        errors << "tallywick-brand: skin: cannot read " << styleSheetPath << " (or it is larger than "
               << kMaxStyleSheetSize << " bytes)\n";
        return kExitFailure;
    }
    // A sheet that trims to nothing is refused, because packing it would leave the program on its
    // own skin while looking like success.
    if (TrimControls(*styleSheet).empty()) {
        errors << "tallywick-brand: skin: " << styleSheetPath << " is empty; the program would keep its own skin\n";
        return kExitFailure;
    }
    const std::string error = platform::ReplaceFileContents(outPath, PackSkinFile(*styleSheet));
    if (!error.empty()) {
        errors << "tallywick-brand: skin: " << error << "\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

int RunCheck(const std::vector<std::string>& arguments, std::ostream& errors)
{
    std::string error;
    // With an empty program folder, each banner's format is judged from its picture name alone,
    // with no program folder path in front of it.
    const std::optional<ResellerPackage> package = ReadResellerPackage(arguments[0], {}, error);
    if (!package) {
        errors << "tallywick-brand: check: " << error << "\n";
        return kExitFailure;
    }
    std::ostream& out = std::cout;
    out << "Values, as the program reads them:\n";
    for (const BrandingTag& tag : package->read.tags)
        out << "  " << tag.key << " = " << (tag.opened ? Quoted(tag.value) : "(not found)") << "\n";
    PrintFindings(out, *package);
    out << "The program will show, once this is packed:\n";
    // The empty program folder also means the skin and icon lines describe only what the package
    // itself brings.
    PrintWhatTheProgramShows(out, *package, {});
    const int errorCount = package->findings.Count(Severity::Error);
    const int warningCount = package->findings.Count(Severity::Warning);
    if (errorCount + warningCount == 0) {
        out << "No problems found.\n";
        return kExitSuccess;
    }
    out << errorCount << (errorCount == 1 ? " error, " : " errors, ") << warningCount
        << (warningCount == 1 ? " warning" : " warnings")
        << (errorCount > 0 ? ": pack refuses this until the errors are fixed.\n" : ": pack takes this as it is.\n");
    // Warnings alone still succeed: 0 errors and 2 warnings print "0 errors, 2 warnings: pack
    // takes this as it is." and return kExitSuccess.
    return errorCount > 0 ? kExitFailure : kExitSuccess;
}
