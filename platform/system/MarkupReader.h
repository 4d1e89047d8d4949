#pragma once
// Outside markup is read in a process of its own: the reader, a small
// program of the install folder, confined by the system's limits on
// processor time, memory, files and descriptors and by a system-call filter
// that leaves it its two pipes, its memory and its exit. The parser is an
// old C library that a site's markup can crash, stall or swell; whatever it
// does stays inside the reader, and the caller gets either the reader's
// answer or a refusal that says why. A bounded number of readers run at
// once, their memory limits bounded as a whole; the others wait their turn.
// A reader ends with the program that started it.
//
// The request is a list of fields (the task first, the markup last) on the
// reader's input; the answer comes back on its output, read within a
// deadline and a bound on its size.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// What one reading may take.
struct ReaderBudget {
    // A second of processor time and one more for each MiB begun, memory ample
    // for the densest ordinary markup, an answer of a fixed multiple of the
    // markup, and a wall-clock deadline well past the processor time.
    static ReaderBudget forLength(size_t bytes, size_t answerPerByte);

    int64_t cpuSeconds = 1;
    size_t memoryBytes = 0;
    size_t answerBytes = 0;
    int64_t deadlineMs = 0;
};

struct ReaderResult {
    // The answer, or nothing when the reading was refused.
    std::optional<std::string> answer;
    // Why it was refused, as a log line ends ("its reader ended on signal 6").
    std::string refusal;
    // Refused because the caller asked to stop.
    bool stopped = false;
};

// Runs one request in a reader of its own and waits for its answer, polling
// stopRequested (when given) so that a stop ends the reader at once. Never
// throws for what the reader does. program overrides the reader's file.
ReaderResult runMarkupReader(const std::vector<std::string>& request, const ReaderBudget& budget,
                             const std::function<bool()>& stopRequested = {}, const std::string& program = {});

// What the memory limits of the readers at once may add up to: 1.5 GiB, or a
// quarter of the machine's memory where that is less. A reading whose limit
// alone passes it runs alone. Tests may set it lower.
size_t readerMemoryBound();
void setReaderMemoryBound(size_t bytes);

// The reader's file: $RL_MARKUP_READER where set (builds and tests whose
// programs are not in an install folder), else "markup-reader" in the
// folder of this program's own file.
std::string markupReaderPath();

// The exit status with which a reader says its memory ran out.
constexpr int READER_OUT_OF_MEMORY = 3;

// ---- The reader's side ----

// What a reader's task made of its request: an answer, or none because the
// answer would pass the bound.
struct ReaderOutcome {
    bool tooLong = false;
    std::string answer;
};
using ReaderTask = std::function<ReaderOutcome(const std::vector<std::string>& request, size_t answerBytes)>;

// The reader program's whole body: takes its budget from its arguments,
// confines itself, reads the request, runs the task, writes the answer and
// ends. Never returns.
[[noreturn]] void serveMarkupReader(int argc, char** argv, const ReaderTask& task);

// The framing of requests and answers: a number as 4 bytes, little endian;
// a field as its length and its bytes.
void appendNumber(std::string& out, uint32_t number);
void appendField(std::string& out, std::string_view field);

// Reads framed bytes from the front; a call is false where the bytes left
// do not hold what it reads, and the bytes are then malformed.
class FrameReader {
public:
    explicit FrameReader(std::string_view framed) : m_rest(framed) {}
    bool empty() const { return m_rest.empty(); }
    bool number(uint32_t& out);
    bool byte(char& out);
    bool field(std::string& out);

private:
    std::string_view m_rest;
};

// A request's fields; none when the bytes are not whole fields.
std::optional<std::vector<std::string>> splitFields(std::string_view framed);

}  // namespace sys
