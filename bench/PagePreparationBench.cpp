// Preparing a site of 10,000 pages of about 4 KiB against the least any such run must do:
// list the folder, read every file and write it back through a temporary file and a rename.

#include "net/HttpClient.h"
#include "site/PageFile.h"
#include "site/PagePreparationRun.h"
#include "ui/MessageBox.h"
#include "ui/StatusBar.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each round rewrites and then prepares this many pages, and every benchmark reports it as its
// "pages" counter.
constexpr int kPages = 10000;
const std::string kIncludePath = "/home/user/public_html/counter/count.php";

// About 4 KiB of HTML in LF lines, different for every page.
std::string PageText(int number)
{
    // Each body line carries the page number, so no two pages are alike; lines of about 70 bytes
    // are added until the text reaches 4,000 bytes, which lands every page just over 4 KiB.
    std::string text = "<html><head><title>Page " + std::to_string(number) + "</title></head>\n<body>\n";
    while (text.size() < 4000)
        text += "<p>Line of an ordinary page, number " + std::to_string(number) + ", with some text in it.</p>\n";
    return text + "</body></html>\n";
}

// A temporary folder made once, which holds the pages and is removed with everything in it when
// the object is destroyed.
class Site {
public:
    Site()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tallywick-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        folder_ = pattern;
    }
    ~Site() { std::filesystem::remove_all(folder_); }

    // Every page back to its unprepared text, so each round does the same work.
    void Reset() const
    {
        for (int n = 0; n < kPages; ++n) {
            const std::string path = folder_ + "/page" + std::to_string(n) + ".php";
            FILE* file = std::fopen(path.c_str(), "wb");
            const std::string text = PageText(n);
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

// A function-local static, built on first use and shared by all three benchmarks, so the folder is
// made once and removed at program exit.
const Site& TheSite()
{
    static const Site site;
    return site;
}

// Reads in 64 KiB chunks until read returns 0 or an error, so a 4 KiB page comes in a single read.
std::string ReadAll(const std::string& path)
{
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY);
    char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(got));
    close(fd);
    return bytes;
}

void WriteViaRename(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    // O_EXCL makes the open fail when a ".tmp" file is already there, which ends the benchmark
    // with an exception instead of writing over it.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || close(fd) != 0
        || rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("bare write failed");
}

// The floor for the other two: the same listing, reading and replacing of every page, with nothing
// else done.
void BareReadAndRename(benchmark::State& state)
{
    const Site& site = TheSite();
    for (auto _ : state) {
        // Rewriting the pages is left out of the measured time, here and in the two benchmarks
        // below.
        state.PauseTiming();
        site.Reset();
        state.ResumeTiming();
        std::vector<std::string> paths;
        DIR* listing = opendir(site.Folder().c_str());
        // Names starting with a dot are skipped, which drops "." and ".."; no ".tmp" file is left
        // behind, because each one is renamed before the next page is read.
        while (const dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.')
                paths.push_back(site.Folder() + "/" + entry->d_name);
        closedir(listing);
        for (const std::string& path : paths)
            WriteViaRename(path, ReadAll(path));
    }
    state.counters["pages"] = kPages;
}

void PreparePageFiles(benchmark::State& state)
{
    const Site& site = TheSite();
    for (auto _ : state) {
        state.PauseTiming();
        site.Reset();
        state.ResumeTiming();
        for (const std::string& path : FindPagesAndRemoveLeftovers(site.Folder(), true)) {
            const PageFileResult result = PreparePageFile(path, kIncludePath);
            // Any error from a single page throws, so a failed preparation cannot pass for a fast
            // one.
            if (!result.error.empty())
                throw std::runtime_error(result.error);
        }
    }
    state.counters["pages"] = kPages;
}

// The same with the status bar moving and window events handled page by page.
void PreparePagesWithStatusBar(benchmark::State& state)
{
    const Site& site = TheSite();
    net::HttpClient client([] {});
    ServerSettings settings;
    TMessageBox messages(nullptr);
    TStatusBar statusBar;
    statusBar.show();
    std::vector<std::string> pageFiles;
    // Default settings, a client whose callback does nothing, and a pump that handles Qt's pending
    // events whenever the run calls it.
    TPagePreparation run({.client = client,
        .settings = [&]() -> const ServerSettings& { return settings; },
        .messages = messages,
        .programDirectory = "/",
        .statusBar = statusBar,
        .pump = [] { QApplication::processEvents(); }});
    for (auto _ : state) {
        state.PauseTiming();
        site.Reset();
        // Cleared before each round, so after the loop the vector holds only what the last round
        // put into it.
        pageFiles.clear();
        state.ResumeTiming();
        run.PreparePages(kIncludePath, site.Folder(), true, pageFiles);
    }
    state.counters["pages"] = static_cast<double>(pageFiles.size());
}

BENCHMARK(BareReadAndRename)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PreparePageFiles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PreparePagesWithStatusBar)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // The last argument of 0 keeps a platform the caller has already set; offscreen needs no
    // display for the status bar's widget.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
