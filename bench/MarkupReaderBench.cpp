// Cost of reading outside markup in a reader process of its own: for pieces
// of the imitation sites' pages, the median wall time per value of the
// sanitiser's parse and write in this process beside the same through a
// reader; the bare start and end of a reader (what a reader kept per thread
// would save), once more after this process has grown by 1 GiB; the check
// of each answer by the program that started the reader; and the headless
// browser's document tree made here and through a reader.
//
// The imitation pages are small (a few KB at most), so the pieces are the
// pages of one adapter's imitation site joined and the pages of every site
// joined and cut at 25, 50 and 100 KB; each is read whole, as its table rows
// (as the adapters record details and activity) and as cells after an
// opening (as the weather retriever cuts its forecast).
//
// Argument (optional): the source tree's root; RL_SOURCE_DIR otherwise.

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/HtmlSanitizer.h"
#include "foundation/Logger.h"
#include "foundation/SanitizerCheck.h"
#include "foundation/SanitizerTask.h"
#include "foundation/Thread.h"
#include "platform/system/MarkupDocument.h"
#include "platform/system/MarkupReader.h"
#include "tests/support/TempWorkDir.h"
#include "tracker/core/RLSource.h"

namespace {

using foundation::HtmlSanitizer;
namespace SanitizerTask = foundation::SanitizerTask;

constexpr int ROUNDS = 21;
constexpr size_t ANSWER_PER_BYTE = 8;  // as the sanitiser bounds its answers
constexpr size_t DOCUMENT_ANSWER_PER_BYTE = 16;
constexpr const char* CELLS_OPENING = "<table><tr><td>";

double msOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Medians of two ways of doing one thing, taken in turns so that other load
// on the machine weighs on both alike.
std::pair<double, double> medians(const std::function<void()>& a, const std::function<void()>& b) {
    std::vector<double> as, bs;
    a(), b();  // warm-up
    for (int i = 0; i < ROUNDS; ++i) {
        as.push_back(msOf(a));
        bs.push_back(msOf(b));
    }
    return {median(as), median(bs)};
}

// The pages a scenario file's sites serve ("body:" under "serve:"), joined,
// as the adapters read them (Latin-1 made UTF-8).
std::string servedPages(const std::filesystem::path& file) {
    const std::string text = rltest::readFile(file.string());
    std::string pages, end;
    bool serving = false, keeping = false;
    for (size_t from = 0, eol = 0; from < text.size(); from = eol + 1) {
        eol = std::min(text.find('\n', from), text.size());
        std::string line = text.substr(from, eol - from);
        if (!end.empty()) {
            // Inside a body of several lines, up to its closing word.
            if (line == end) {
                end.clear();
            } else if (keeping && !line.starts_with("@@pad")) {
                pages += line.ends_with("\\") ? line.substr(0, line.size() - 1) : line + "\n";
            }
            continue;
        }
        const std::string_view word = std::string_view(line).substr(std::min(line.find_first_not_of(' '), line.size()));
        if (word.empty() || word.starts_with("#")) continue;
        // A site's answer runs from its "serve:" line over its own lines.
        if (word.starts_with("serve:")) {
            serving = true;
        } else if (!word.starts_with("body:") && !word.starts_with("header:") && !word.starts_with("answer:")) {
            serving = false;
        }
        const size_t colon = word.find(": ");
        if (colon == std::string_view::npos) continue;
        const std::string_view value = word.substr(colon + 2);
        keeping = serving && word.starts_with("body:");
        if (value.size() > 2 && value.starts_with("<<") &&
            std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            end = value.substr(2);
        } else if (keeping) {
            pages += std::string(value) + "\n";
        }
    }
    // Non-ASCII bytes are written "\xNN" in the files.
    std::string bytes;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages.compare(i, 2, "\\x") == 0 && i + 3 < pages.size() &&
            std::isxdigit(static_cast<unsigned char>(pages[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(pages[i + 3]))) {
            bytes += static_cast<char>(std::stoi(pages.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += pages[i];
        }
    }
    return tracker::RLSource::toRecordedText(bytes);
}

// Cut before a tag, so that a piece ends as a cut piece of a page does.
std::string cutAt(const std::string& markup, size_t bytes) {
    const size_t at = markup.rfind('<', bytes);
    return markup.substr(0, at == std::string::npos ? bytes : at);
}

struct Piece {
    std::string name;
    std::string kind;  // "page", "rows" or "cells"
    std::string markup;
};

// A joined page, its table rows and the cells within its first and last.
void addPieces(std::vector<Piece>& pieces, const std::string& name, const std::string& page) {
    pieces.push_back({name, "page", page});
    const size_t firstRow = page.find("<tr");
    const size_t lastRow = page.rfind("</tr>");
    if (firstRow != std::string::npos && lastRow != std::string::npos && lastRow > firstRow) {
        pieces.push_back({name, "rows", page.substr(firstRow, lastRow + 5 - firstRow)});
    }
    const size_t firstCell = page.find("<td");
    const size_t lastCell = page.rfind("</td>");
    if (firstCell != std::string::npos && lastCell != std::string::npos && lastCell > firstCell) {
        const size_t inside = page.find('>', firstCell) + 1;
        pieces.push_back({name, "cells", page.substr(inside, lastCell - inside)});
    }
}

std::vector<Piece> pieces(const std::string& sourceRoot) {
    std::map<std::string, std::string> sites;
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(sourceRoot + "/tests/tracker/adapters/scenarios")) {
        if (entry.path().extension() != ".scenarios") continue;
        sites[entry.path().stem().string()] = servedPages(entry.path());
    }
    for (const auto& [site, pages] : sites) all += pages;
    // The three largest sites and the first at 5 and at 10 KB.
    std::vector<std::pair<size_t, std::string>> bySize;
    for (const auto& [site, pages] : sites) bySize.emplace_back(pages.size(), site);
    std::sort(bySize.begin(), bySize.end());
    std::vector<std::string> chosen;
    for (size_t target : {5000, 10000}) {
        const auto near = std::lower_bound(bySize.begin(), bySize.end(), std::make_pair(target, std::string()));
        if (near != bySize.end()) chosen.push_back(near->second);
    }
    for (size_t i = bySize.size() - std::min<size_t>(3, bySize.size()); i < bySize.size(); ++i) {
        if (std::find(chosen.begin(), chosen.end(), bySize[i].second) == chosen.end()) {
            chosen.push_back(bySize[i].second);
        }
    }
    std::vector<Piece> out;
    for (const std::string& site : chosen) addPieces(out, site, sites[site]);
    for (size_t kb : {25, 50, 100}) addPieces(out, "all sites " + std::to_string(kb) + " KB", cutAt(all, kb * 1000));
    return out;
}

std::vector<std::string> requestOf(const Piece& piece) {
    if (piece.kind == "cells") {
        return SanitizerTask::request(HtmlSanitizer::Context::Block, CELLS_OPENING, piece.markup, "images/weatherbug/");
    }
    const auto context = piece.kind == "rows" ? HtmlSanitizer::Context::TableRows : HtmlSanitizer::Context::Block;
    return SanitizerTask::request(context, {}, piece.markup, {});
}

std::string throughReader(const Piece& piece) {
    if (piece.kind == "cells") return HtmlSanitizer::sanitizeAfter(CELLS_OPENING, piece.markup, "images/weatherbug/");
    const auto context = piece.kind == "rows" ? HtmlSanitizer::Context::TableRows : HtmlSanitizer::Context::Block;
    return HtmlSanitizer::sanitize(piece.markup, context);
}

// The check of a reader's answer, as the program that started the reader
// makes it.
bool checked(const Piece& piece, const std::string& answer) {
    if (piece.kind == "cells") {
        return foundation::SanitizerCheck::accepts(answer, HtmlSanitizer::Context::Block, CELLS_OPENING,
                                                   "images/weatherbug/");
    }
    const auto context = piece.kind == "rows" ? HtmlSanitizer::Context::TableRows : HtmlSanitizer::Context::Block;
    return foundation::SanitizerCheck::accepts(answer, context);
}

// Processor time of the ended children, in ms.
double childrenCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Start {
    double wallMs;
    double cpuMs;  // the child's, on average
};

// A reader started for a request without fields: it starts, confines
// itself, reads, finds nothing of its own and ends. With another program,
// the floor of any process started so.
Start spawnOnly(const std::string& program = {}) {
    std::vector<double> times;
    const double cpuBefore = childrenCpuMs();
    for (int i = 0; i < ROUNDS; ++i) {
        times.push_back(msOf([&] {
            const sys::ReaderResult result =
                sys::runMarkupReader({}, sys::ReaderBudget::forLength(0, ANSWER_PER_BYTE), {}, program);
            if (result.answer) std::printf("  (an empty request was answered)\n");
        }));
    }
    return {median(times), (childrenCpuMs() - cpuBefore) / ROUNDS};
}

void compare(const std::vector<Piece>& all) {
    std::printf("%-24s %-5s %8s %12s %12s %10s %10s\n", "piece", "kind", "bytes", "in-process", "reader",
                "difference", "check");
    std::vector<double> differences, checks;
    for (const Piece& piece : all) {
        const std::vector<std::string> request = requestOf(piece);
        const size_t answerBytes = sys::ReaderBudget::forLength(piece.markup.size(), ANSWER_PER_BYTE).answerBytes;
        std::string here, there;
        const auto [inProcess, reader] = medians([&] { here = SanitizerTask::run(request, answerBytes).answer; },
                                                 [&] { there = throughReader(piece); });
        bool accepted = false;
        std::vector<double> times;
        for (int i = 0; i < ROUNDS; ++i) times.push_back(msOf([&] { accepted = checked(piece, here); }));
        differences.push_back(reader - inProcess);
        checks.push_back(median(times));
        std::printf("%-24s %-5s %8zu %9.3f ms %9.3f ms %7.3f ms %7.3f ms%s%s\n", piece.name.c_str(),
                    piece.kind.c_str(), piece.markup.size(), inProcess, reader, reader - inProcess, checks.back(),
                    here == there ? "" : "  (outputs differ)", accepted ? "" : "  (refused by the check)");
    }
    std::printf("overall median difference: %.3f ms per value (%zu pieces, medians of %d)\n", median(differences),
                differences.size(), ROUNDS);
    std::printf("overall median check of the answer: %.4f ms per value\n", median(checks));
}

void documents(const std::vector<Piece>& all) {
    std::printf("\nheadless document tree: %-10s %12s %12s %10s\n", "bytes", "in-process", "reader", "difference");
    for (const Piece& piece : all) {
        if (piece.kind != "page") continue;
        const std::string html = "<html><body>" + piece.markup + "</body></html>";
        const size_t answerBytes = sys::ReaderBudget::forLength(html.size(), DOCUMENT_ANSWER_PER_BYTE).answerBytes;
        size_t here = 0, there = 0;
        const auto [inProcess, reader] = medians(
            [&] {
                const auto nodes = sys::unflattenDocument(sys::flattenDocument(html, answerBytes).answer, html.size());
                here = nodes ? nodes->size() : 0;
            },
            [&] {
                const sys::DocumentReading reading = sys::readDocument(html);
                there = reading.nodes ? reading.nodes->size() : 0;
            });
        std::printf("  %-20s %10zu %9.3f ms %9.3f ms %7.3f ms%s\n", piece.name.c_str(), html.size(), inProcess, reader,
                    reader - inProcess, here == there ? "" : "  (trees differ)");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string sourceRoot = argc > 1 ? argv[1] : rltest::sourceDir();
    rltest::TempWorkDir dir;
    foundation::Logger::setLogFilePath(dir.file("bench.log"));
    foundation::Logger::setLevel(foundation::Logger::LEVEL_WARNING);
    std::printf("reader: %s\n\n", sys::markupReaderPath().c_str());

    const std::vector<Piece> all = pieces(sourceRoot);
    compare(all);
    documents(all);

    const Start spawn = spawnOnly();
    const Start floor = spawnOnly("/bin/true");
    // Whether starting a reader costs more from a large program: posix_spawn
    // should not copy the parent's page tables.
    constexpr size_t GIB = size_t{1} << 30;
    void* held = ::mmap(nullptr, GIB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (held == MAP_FAILED) held = nullptr;
    if (held != nullptr) std::memset(held, 1, GIB);
    std::printf(
        "\nreader start and end for an empty request: %.3f ms, its processor time %.3f ms (median, mean of %d)\n",
        spawn.wallMs, spawn.cpuMs, ROUNDS);
    std::printf("/bin/true started and ended the same way: %.3f ms, %.3f ms\n", floor.wallMs, floor.cpuMs);
    if (held != nullptr) {
        const Start large = spawnOnly();
        std::printf("the reader again with 1 GiB more of this process touched: %.3f ms, %.3f ms\n", large.wallMs,
                    large.cpuMs);
        ::munmap(held, GIB);
    }
    return foundation::Thread::endProcess(0);
}
