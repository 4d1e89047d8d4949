#pragma once
// Outside markup parsed within a budget that no markup can pass. gumbo has no
// bound of its own: some markup makes its work per token grow with the depth
// of the tree (a minute for a megabyte), its duplicate-attribute check is
// quadratic, it keeps a copy of its stack of open elements for every error
// unless told not to, and in places it recurses once per level. So the parse
// is contained rather than predicted: every block gumbo takes goes through
// this object, which counts the memory and the stack in use, and a timer on
// the parsing thread's processor clock interrupts it when its time is up.
// Either way the parse is left at once (a jump back to where it began, as C
// libraries leave on an error) and nothing it built is read: its blocks are
// freed from a list, never by walking the tree.

#include <gumbo.h>

#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

// What parsing one value may take, counted on the thread that made the
// budget: processor time from when it was made (one budget may serve several
// parses of the value, which then share the time), and memory at any one
// time during each parse.
struct MarkupBudget {
    // About a second for each 2 MiB begun, and a hundred times the length plus
    // 1 MiB: real markup takes milliseconds and up to 60 times its length.
    static MarkupBudget forLength(size_t bytes);

    int64_t deadlineNs;  // of the thread's processor clock
    int64_t seconds;     // the time allowed, for a log line
    size_t memoryBytes;
};

// The parser's tree of markup, or none when the parse passed its budget.
class GumboTree {
public:
    // Parses markup (with any CDATA section made a plain declaration: gumbo
    // 0.10 aborts on one inside SVG or MathML in a table, and elsewhere the
    // two read alike), keeping no parse errors.
    GumboTree(std::string markup, const GumboOptions& options, const MarkupBudget& budget);
    ~GumboTree();
    GumboTree(const GumboTree&) = delete;
    GumboTree& operator=(const GumboTree&) = delete;

    // The tree; nullptr when the parse was left.
    const GumboOutput* output() const { return m_output; }
    // The markup as parsed: the tree's original texts point into it.
    const std::string& markup() const { return m_markup; }
    // Why the parse was left, as a log line ends; empty when it was not.
    const std::string& refusal() const { return m_refusal; }

private:
    enum Overrun : int { NONE, TIME, MEMORY, STACK, NO_TIMER };
    struct Block;

    bool parse(const GumboOptions& options, int64_t nanoseconds);
    static void* allocate(void* self, size_t size);
    static void deallocate(void* self, void* block);
    static void onTimer(int signal, siginfo_t* info, void* context);
    void enterHook();
    void leaveHook();

    std::string m_markup;
    std::string m_refusal;
    GumboOutput* m_output = nullptr;
    // Every block gumbo holds, in a list through their headers.
    Block* m_blocks = nullptr;
    size_t m_bytes = 0;
    size_t m_memoryLimit = 0;
    uintptr_t m_stackFloor = 0;
    sigjmp_buf m_escape;
    // Read by the timer's signal handler on the same thread.
    volatile sig_atomic_t m_parsing = 0;
    volatile sig_atomic_t m_inHook = 0;
    volatile sig_atomic_t m_overrun = NONE;
};

}  // namespace sys
