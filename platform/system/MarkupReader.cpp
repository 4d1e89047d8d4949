#include "platform/system/MarkupReader.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <thread>

#include "platform/system/FileIo.h"
#include "platform/system/Process.h"

extern char** environ;

namespace sys {

namespace {

// The densest ordinary markup ("<p>a" over and over) takes 0.6 s a MiB to
// parse, write and check, and up to twice that on a busy machine, where
// each core is shared; hostile markup takes minutes.
constexpr int64_t BASE_SECONDS = 1;
constexpr size_t BYTES_PER_SECOND = size_t{1} << 20;
#ifdef RL_SANITIZED
// The sanitizer's runtime makes the reader several times slower.
constexpr int64_t SLOWDOWN = 3;
#else
constexpr int64_t SLOWDOWN = 1;
#endif
// Dense ordinary markup ("<li>a" over and over) takes about 115 times its
// length while the parser holds its tree.
constexpr size_t MEMORY_PER_BYTE = 256;
constexpr size_t MEMORY_BASE = size_t{64} << 20;
constexpr size_t ANSWER_BASE = size_t{64} << 10;
// A reader that waits for its share of a busy machine is not stuck.
constexpr int64_t DEADLINE_BASE_MS = 10'000;
constexpr int64_t DEADLINE_PER_CPU_SECOND_MS = 10'000;
// How often a waiting caller looks at its stop request.
constexpr int STOP_POLL_MS = 10;

// The readers at once may hold 1.5 GiB, and a quarter of the memory on a
// machine with less than 6 GiB.
constexpr size_t READERS_MEMORY = size_t{3} << 29;

size_t defaultMemoryBound() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return READERS_MEMORY;
    return std::min(READERS_MEMORY, static_cast<size_t>(pages) * static_cast<size_t>(pageSize) / 4);
}

constexpr char ANSWERED = 'A';
constexpr char TOO_LONG = 'L';

// Readers at once: enough to keep the cores busy, and memory limits that
// add up to no more than the bound, so that a page of hostile values cannot
// take the machine's memory (one reader may always run, whatever its
// limit). Waiters go in the order they came: a large value is not passed
// for ever by a stream of small ones, and the small ones behind it wait only
// until it fits.
class Gate {
public:
    Gate() : m_count(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2U, 8U))) {}

    bool acquire(size_t memory, const std::function<bool()>& stopRequested) {
        std::unique_lock lock(m_mutex);
        const uint64_t ticket = m_nextTicket++;
        m_waiting.push_back(ticket);
        while (m_waiting.front() != ticket || !fits(memory)) {
            if (stopRequested && stopRequested()) {
                m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), ticket));
                lock.unlock();
                m_cond.notify_all();
                return false;
            }
            if (stopRequested) {
                m_cond.wait_for(lock, std::chrono::milliseconds(STOP_POLL_MS));
            } else {
                m_cond.wait(lock);
            }
        }
        m_waiting.pop_front();
        ++m_running;
        m_held += memory;
        lock.unlock();
        // The next in line may fit beside it.
        m_cond.notify_all();
        return true;
    }

    void release(size_t memory) {
        {
            std::lock_guard lock(m_mutex);
            --m_running;
            m_held -= memory;
        }
        m_cond.notify_all();
    }

    size_t bound() {
        std::lock_guard lock(m_mutex);
        return m_bound;
    }

    void setBound(size_t bytes) {
        {
            std::lock_guard lock(m_mutex);
            m_bound = bytes;
        }
        m_cond.notify_all();
    }

private:
    bool fits(size_t memory) const { return m_running < m_count && (m_running == 0 || m_held + memory <= m_bound); }

    std::mutex m_mutex;
    std::condition_variable m_cond;
    const int m_count;
    size_t m_bound = defaultMemoryBound();
    int m_running = 0;
    size_t m_held = 0;
    uint64_t m_nextTicket = 0;
    std::deque<uint64_t> m_waiting;
};

Gate& gate() {
    static Gate instance;
    return instance;
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int* pair() { return &m_fd; }
    void reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// The environment a reader gets: nothing, but in a sanitizer build the
// runtime's options, so that its reports follow the run's settings.
std::vector<std::string> readerEnvironment() {
    std::vector<std::string> out;
#ifdef RL_SANITIZED
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        for (std::string_view name : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS=", "TSAN_OPTIONS="}) {
            if (variable.starts_with(name)) out.emplace_back(variable);
        }
    }
#endif
    return out;
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The exit status of a reader that has ended; waits for it.
int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

struct Running {
    pid_t pid = -1;
    Fd input;
    Fd output;
    // Readable once the reader has ended; none on a kernel without it.
    Fd ended;
};

// Starts the reader with its budget as arguments and the two pipes as its
// standard input and output (and, in a sanitizer build, standard error for
// the runtime's reports); the error number when it cannot. The reader
// closes whatever else it inherits itself: a close in the spawned child,
// before its exec, would hold up this thread for as long as it takes.
int start(const std::string& program, const ReaderBudget& budget, Running& running) {
    Fd in[2], out[2];
    int inFds[2], outFds[2];
    if (::pipe2(inFds, O_CLOEXEC) != 0) return errno;
    *in[0].pair() = inFds[0];
    *in[1].pair() = inFds[1];
    if (::pipe2(outFds, O_CLOEXEC) != 0) return errno;
    *out[0].pair() = outFds[0];
    *out[1].pair() = outFds[1];
#ifndef RL_SANITIZED
    Fd devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (devNull.get() < 0) return errno;
#endif

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_adddup2(&actions, in[0].get(), 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1].get(), 1);
#ifndef RL_SANITIZED
    ::posix_spawn_file_actions_adddup2(&actions, devNull.get(), 2);
#endif
    // Default actions and no blocked signal: the portal ignores SIGPIPE and
    // blocks others for its own threads.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // The reader is told whose child it is, so that it can tell whether it
    // was orphaned before it asked to end with its parent.
    std::vector<std::string> words{program, std::to_string(budget.cpuSeconds), std::to_string(budget.memoryBytes),
                                   std::to_string(budget.answerBytes), std::to_string(::getpid())};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = readerEnvironment();
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    const int error = ::posix_spawn(&running.pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        running.pid = -1;
        return error;
    }
    *running.input.pair() = inFds[1];
    *in[1].pair() = -1;
    *running.output.pair() = outFds[0];
    *out[0].pair() = -1;
    *running.ended.pair() = static_cast<int>(::syscall(SYS_pidfd_open, running.pid, 0));
    ::fcntl(running.input.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(running.output.get(), F_SETFL, O_NONBLOCK);
    return 0;
}

std::string describe(int status, const ReaderBudget& budget, const std::string& answer) {
    if (status == -1) return "its reader could not be waited for";
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == READER_OUT_OF_MEMORY) {
            return "its reader passed " + std::to_string(budget.memoryBytes) + " bytes of memory";
        }
        if (code != 0) return "its reader ended with status " + std::to_string(code);
        if (!answer.empty() && answer.front() == TOO_LONG && answer.size() == 1) {
            return "its answer passed " + std::to_string(budget.answerBytes) + " bytes";
        }
        return "its reader's answer was malformed";
    }
    if (WIFSIGNALED(status)) {
        // The kernel sends SIGXCPU at the soft limit and SIGKILL at the hard.
        const int signal = WTERMSIG(status);
        if (signal == SIGXCPU || signal == SIGKILL) {
            return "its reader passed " + std::to_string(budget.cpuSeconds) + " s of processor time";
        }
        return "its reader ended on signal " + std::to_string(signal);
    }
    return "its reader ended with status " + std::to_string(status);
}

}  // namespace

size_t readerMemoryBound() { return gate().bound(); }

void setReaderMemoryBound(size_t bytes) { gate().setBound(bytes); }

ReaderBudget ReaderBudget::forLength(size_t bytes, size_t answerPerByte) {
    ReaderBudget budget;
    budget.cpuSeconds =
        SLOWDOWN * (BASE_SECONDS + static_cast<int64_t>((bytes + BYTES_PER_SECOND - 1) / BYTES_PER_SECOND));
    budget.memoryBytes = MEMORY_BASE + bytes * MEMORY_PER_BYTE;
    budget.answerBytes = ANSWER_BASE + bytes * answerPerByte;
    budget.deadlineMs = DEADLINE_BASE_MS + budget.cpuSeconds * DEADLINE_PER_CPU_SECOND_MS;
    return budget;
}

std::string markupReaderPath() {
    if (const char* path = std::getenv("RL_MARKUP_READER"); path != nullptr && *path != '\0') return path;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / "markup-reader").string();
}

void appendNumber(std::string& out, uint32_t number) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((number >> shift) & 0xFF);
}

void appendField(std::string& out, std::string_view field) {
    appendNumber(out, static_cast<uint32_t>(field.size()));
    out += field;
}

bool FrameReader::number(uint32_t& out) {
    if (m_rest.size() < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) out |= uint32_t{static_cast<unsigned char>(m_rest[i])} << (8 * i);
    m_rest.remove_prefix(4);
    return true;
}

bool FrameReader::byte(char& out) {
    if (m_rest.empty()) return false;
    out = m_rest.front();
    m_rest.remove_prefix(1);
    return true;
}

bool FrameReader::field(std::string& out) {
    uint32_t length = 0;
    if (!number(length) || length > m_rest.size()) return false;
    out.assign(m_rest.substr(0, length));
    m_rest.remove_prefix(length);
    return true;
}

std::optional<std::vector<std::string>> splitFields(std::string_view framed) {
    std::vector<std::string> fields;
    FrameReader reader(framed);
    while (!reader.empty()) {
        if (!reader.field(fields.emplace_back())) return std::nullopt;
    }
    return fields;
}

ReaderResult runMarkupReader(const std::vector<std::string>& request, const ReaderBudget& budget,
                             const std::function<bool()>& stopRequested, const std::string& program) {
    ReaderResult result;
    const auto stopped = [&] { return stopRequested && stopRequested(); };
    // A reading counts its memory limit against the bound: a sanitizer's
    // runtime adds what it reserved before the program starts, which is
    // address space, not memory.
    if (!gate().acquire(budget.memoryBytes, stopRequested)) {
        result.stopped = true;
        result.refusal = "a stop was asked for";
        return result;
    }
    struct Release {
        size_t memory;
        ~Release() { gate().release(memory); }
    } release{budget.memoryBytes};

    std::string input;
    for (const auto& field : request) appendField(input, field);
    ignoreSigpipe();
    Running reader;
    if (const int error = start(program.empty() ? markupReaderPath() : program, budget, reader); error != 0) {
        result.refusal = std::string("its reader could not be started: ") + std::strerror(error);
        return result;
    }

    const int64_t deadline = nowMs() + budget.deadlineMs;
    std::string answer;
    size_t written = 0;
    bool killed = false;
    const auto kill = [&](std::string why) {
        ::kill(reader.pid, SIGKILL);
        killed = true;
        result.refusal = std::move(why);
    };
    // Feeds the input and takes the answer until the reader closes its
    // output, then waits for its end; a stop, the deadline or an answer past
    // its bound ends it at once.
    bool ended = false;
    int status = 0;
    while (!killed && !ended) {
        if (stopped()) {
            kill("a stop was asked for");
            result.stopped = true;
            break;
        }
        const int64_t left = deadline - nowMs();
        if (left <= 0) {
            kill("its reader took more than " + std::to_string(budget.deadlineMs / 1000) + " s");
            break;
        }
        const int wait = static_cast<int>(std::min<int64_t>(left, stopRequested ? STOP_POLL_MS : left));
        if (reader.output.get() < 0) {
            // The answer is whole; the reader is ending.
            const pid_t done = ::waitpid(reader.pid, &status, WNOHANG);
            if (done == reader.pid || (done < 0 && errno != EINTR)) {
                ended = true;
                if (done < 0) status = -1;
            } else if (reader.ended.get() >= 0) {
                pollfd end{reader.ended.get(), POLLIN, 0};
                ::poll(&end, 1, wait);
            } else {
                ::poll(nullptr, 0, std::min(wait, 1));
            }
            continue;
        }
        pollfd fds[2] = {{reader.output.get(), POLLIN, 0}, {reader.input.get(), POLLOUT, 0}};
        const nfds_t count = reader.input.get() >= 0 ? 2 : 1;
        if (::poll(fds, count, wait) < 0 && errno != EINTR) {
            kill(std::string("its reader could not be read: ") + std::strerror(errno));
            break;
        }
        if (count == 2 && fds[1].revents != 0) {
            const ssize_t n = ::write(reader.input.get(), input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            // A reader that stops reading ends the input; its status says why.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) reader.input.reset();
        }
        if (fds[0].revents != 0) {
            char buffer[65536];
            const ssize_t n = ::read(reader.output.get(), buffer, sizeof buffer);
            if (n > 0) {
                answer.append(buffer, static_cast<size_t>(n));
                if (answer.size() > budget.answerBytes + 1) {
                    kill("its answer passed " + std::to_string(budget.answerBytes) + " bytes");
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                reader.output.reset();
                reader.input.reset();
            }
        }
    }
    if (killed) {
        reap(reader.pid);
        return result;
    }
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty() &&
        answer.front() == ANSWERED) {
        result.answer = answer.substr(1);
        return result;
    }
    result.refusal = describe(status, budget, answer);
    return result;
}

// ---- The reader's side ----

namespace {

[[noreturn]] void outOfMemory() { ::_exit(READER_OUT_OF_MEMORY); }

bool parseNumber(const char* text, int64_t& out) {
    const char* end = text + std::strlen(text);
    const auto [rest, error] = std::from_chars(text, end, out);
    return error == std::errc() && rest == end && out >= 0;
}

// The address space the process already holds: a sanitizer's runtime
// reserves terabytes of it before the program starts.
size_t addressSpaceInUse() {
    Fd statm(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC));
    if (statm.get() < 0) return 0;
    char text[128] = {};
    const ssize_t n = ::read(statm.get(), text, sizeof text - 1);
    if (n <= 0) return 0;
    size_t pages = 0;
    std::from_chars(text, text + n, pages);
    return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

bool limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit value{soft, hard};
    return ::setrlimit(resource, &value) == 0;
}

// A condition on a call's argument (libseccomp's own macros leave a field
// for the compiler to fill).
scmp_arg_cmp argument(unsigned int index, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
    return scmp_arg_cmp{index, op, a, b};
}

// A futex operation as the kernel reads it: an int whose two flag bits (a
// process's own word, a wait on the real-time clock) leave the operation.
constexpr scmp_datum_t FUTEX_OP_MASK = 0xFFFFFFFFU & ~static_cast<scmp_datum_t>(FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME);

bool allow(scmp_filter_ctx filter, const char* name, std::initializer_list<scmp_arg_cmp> conditions = {}) {
    const int number = ::seccomp_syscall_resolve_name(name);
    if (number == __NR_SCMP_ERROR) return true;  // not on this architecture
    return ::seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, number, static_cast<unsigned int>(conditions.size()),
                                    conditions.begin()) == 0;
}

// What a reader may still ask of the system: its input and output, memory
// that maps no file and that it cannot execute, signals to itself (abort),
// the C library's locks, sleeping and its end.
// Anything else fails with EPERM: no file, socket, process or other
// descriptor.
bool installFilter() {
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (filter == nullptr) return false;
    // A sanitizer's runtime may have started a thread of its own.
    ::seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
    const auto pid = static_cast<scmp_datum_t>(::getpid());
    const scmp_arg_cmp noExec = argument(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0);
    const scmp_arg_cmp anonymous = argument(3, SCMP_CMP_MASKED_EQ, MAP_ANONYMOUS, MAP_ANONYMOUS);
    bool ok = allow(filter, "read", {argument(0, SCMP_CMP_EQ, 0)}) &&
              allow(filter, "write", {argument(0, SCMP_CMP_EQ, 1)}) &&
              allow(filter, "write", {argument(0, SCMP_CMP_EQ, 2)}) &&
              allow(filter, "writev", {argument(0, SCMP_CMP_EQ, 2)}) &&
              allow(filter, "mmap", {noExec, anonymous}) && allow(filter, "mprotect", {noExec}) &&
              allow(filter, "munmap") && allow(filter, "mremap") && allow(filter, "brk") &&
              allow(filter, "rt_sigprocmask") && allow(filter, "rt_sigaction") && allow(filter, "rt_sigreturn") &&
              allow(filter, "getpid") && allow(filter, "gettid") &&
              allow(filter, "tgkill", {argument(0, SCMP_CMP_EQ, pid)}) &&
              allow(filter, "clock_gettime") && allow(filter, "nanosleep") && allow(filter, "clock_nanosleep") &&
              allow(filter, "sched_yield") && allow(filter, "exit") && allow(filter, "exit_group");
    // The C library's locks and the allocator's trim: the plain waits and
    // wakes, never the priority-inheriting or requeueing ones, and memory
    // given back, never poisoned, offlined or merged.
    for (const scmp_datum_t op : {FUTEX_WAIT, FUTEX_WAKE, FUTEX_WAIT_BITSET, FUTEX_WAKE_BITSET}) {
        ok = ok && allow(filter, "futex", {argument(1, SCMP_CMP_MASKED_EQ, FUTEX_OP_MASK, op)});
    }
    ok = ok && allow(filter, "madvise", {argument(2, SCMP_CMP_EQ, MADV_DONTNEED)});
#ifdef RL_SANITIZED
    // The sanitizer's runtime looks at the signal stack before every call
    // that does not return (_exit among them), and keeps its shadow and
    // its own allocator's memory out of core files and huge pages.
    ok = ok && allow(filter, "sigaltstack") && allow(filter, "madvise", {argument(2, SCMP_CMP_EQ, MADV_DONTDUMP)}) &&
         allow(filter, "madvise", {argument(2, SCMP_CMP_EQ, MADV_NOHUGEPAGE)});
#endif
    ok = ok && ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return ok;
}

}  // namespace

bool confineReader(const ReaderBudget& budget) {
    const size_t held = addressSpaceInUse();
    const auto cpu = static_cast<rlim_t>(budget.cpuSeconds);
#ifdef RL_SANITIZED
    // Standard error stays the run's, which may be a file, for the
    // runtime's reports; the filter still opens no file.
    const bool files = true;
#else
    const bool files = limit(RLIMIT_FSIZE, 0, 0);
#endif
    return files && limit(RLIMIT_CPU, cpu, cpu + 1) &&
           limit(RLIMIT_AS, held + budget.memoryBytes, held + budget.memoryBytes) && limit(RLIMIT_CORE, 0, 0) &&
           limit(RLIMIT_NPROC, 0, 0) &&
           limit(RLIMIT_NOFILE, 3, 3) && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && installFilter();
}

void serveMarkupReader(int argc, char** argv, const ReaderTask& task) {
    ReaderBudget budget;
    int64_t memory = 0, answerBytes = 0, parent = 0;
    if (argc != 5 || !parseNumber(argv[1], budget.cpuSeconds) || !parseNumber(argv[2], memory) ||
        !parseNumber(argv[3], answerBytes) || !parseNumber(argv[4], parent)) {
        static const char usage[] = "usage: markup-reader CPU_SECONDS MEMORY_BYTES ANSWER_BYTES PARENT_PID\n";
        (void)::write(2, usage, sizeof usage - 1);
        ::_exit(2);
    }
    // A reader ends with the program that started it, whatever it was made to
    // do since. The kernel's parent is the thread that spawned the reader,
    // which waits for it to end (runMarkupReader), so the thread cannot end
    // first. A parent that ended before the request took hold has left the
    // reader to another: it ends now.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || ::getppid() != static_cast<pid_t>(parent)) ::_exit(4);
    budget.memoryBytes = static_cast<size_t>(memory);
    budget.answerBytes = static_cast<size_t>(answerBytes);
    std::set_new_handler(&outOfMemory);
    // Descriptors of the program that started it which a library left open
    // at exec.
    if (::close_range(3, ~0U, 0) != 0) ::_exit(4);
    if (!confineReader(budget)) ::_exit(4);
    std::string input;
    if (readAll(0, input) != 0) ::_exit(5);
    const auto request = splitFields(input);
    if (!request) ::_exit(6);
    input = std::string();
    ReaderOutcome outcome = task(*request, budget.answerBytes);
    std::string answer;
    if (outcome.tooLong || outcome.answer.size() > budget.answerBytes) {
        answer = std::string(1, TOO_LONG);
    } else {
        answer.reserve(outcome.answer.size() + 1);
        answer += ANSWERED;
        answer += outcome.answer;
    }
    // Ended without the exit handlers: nothing is left to tidy, and a leak
    // check at the end would need more of the system than the filter leaves.
    ::_exit(writeAll(1, answer) == 0 ? 0 : 7);
}

}  // namespace sys
