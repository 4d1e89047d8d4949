#include "platform/system/GumboTree.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sys {

namespace {

// "Processor time used up": nothing else in the suite sends it or sets a
// limit that would.
constexpr int TIMER_SIGNAL = SIGXCPU;

constexpr int64_t NS_PER_SECOND = 1'000'000'000;
constexpr size_t BYTES_PER_SECOND = size_t{2} << 20;
constexpr size_t MEMORY_PER_BYTE = 100;
constexpr size_t MEMORY_BASE = size_t{1} << 20;
// Stack kept free below the deepest hook, for the hook and what it calls.
constexpr uintptr_t STACK_RESERVE = uintptr_t{256} << 10;

int64_t threadCpuNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * NS_PER_SECOND + now.tv_nsec;
}

// The lowest address the parser may reach on the calling thread's stack.
uintptr_t stackFloor() {
    thread_local const uintptr_t floor = [] {
        void* low = nullptr;
        size_t size = 0;
        pthread_attr_t attributes;
        if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
            ::pthread_attr_getstack(&attributes, &low, &size);
            ::pthread_attr_destroy(&attributes);
        }
        return reinterpret_cast<uintptr_t>(low) + STACK_RESERVE;
    }();
    return floor;
}

std::string withoutCdata(std::string markup) {
    for (size_t at = markup.find("<![CDATA["); at != std::string::npos; at = markup.find("<![CDATA[", at + 9)) {
        markup[at + 8] = '-';
    }
    return markup;
}

}  // namespace

struct alignas(alignof(std::max_align_t)) GumboTree::Block {
    Block* previous;
    Block* next;
    size_t size;
};

MarkupBudget MarkupBudget::forLength(size_t bytes) {
    const auto seconds = static_cast<int64_t>(std::max<size_t>(1, (bytes + BYTES_PER_SECOND - 1) / BYTES_PER_SECOND));
    return {threadCpuNs() + seconds * NS_PER_SECOND, seconds, bytes * MEMORY_PER_BYTE + MEMORY_BASE};
}

GumboTree::GumboTree(std::string markup, const GumboOptions& options, const MarkupBudget& budget)
    : m_markup(withoutCdata(std::move(markup))), m_memoryLimit(budget.memoryBytes), m_stackFloor(stackFloor()) {
    // Checked each time: a library that set the signal's action after the
    // last parse would take the timer's signal, and its default ends the
    // process.
    struct sigaction action {};
    if (::sigaction(TIMER_SIGNAL, nullptr, &action) == 0 && action.sa_sigaction != &GumboTree::onTimer) {
        action = {};
        action.sa_sigaction = &GumboTree::onTimer;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(TIMER_SIGNAL, &action, nullptr);
    }
    GumboOptions tracked = options;
    tracked.allocator = &GumboTree::allocate;
    tracked.deallocator = &GumboTree::deallocate;
    tracked.userdata = this;
    // Each error would keep a copy of the stack of open elements.
    tracked.max_errors = 0;
    const int64_t left = budget.deadlineNs - threadCpuNs();
    int timerError = 0;
    if (left <= 0) {
        m_overrun = TIME;
    } else if (!parse(tracked, left)) {
        timerError = errno;
    }
    switch (m_overrun) {
        case NONE: return;
        case TIME: m_refusal = "its parse passed " + std::to_string(budget.seconds) + " s of processor time"; break;
        case MEMORY: m_refusal = "its parse passed " + std::to_string(m_memoryLimit) + " bytes of memory"; break;
        case STACK: m_refusal = "its parse nested deeper than the thread's stack"; break;
        default: m_refusal = std::string("no timer to bound its parse: ") + std::strerror(timerError); break;
    }
    m_output = nullptr;
}

// Nothing with a destructor lives here: the parse may be left by a jump.
bool GumboTree::parse(const GumboOptions& options, int64_t nanoseconds) {
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = TIMER_SIGNAL;
    event.sigev_value.sival_ptr = this;
    event._sigev_un._tid = ::gettid();
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(nanoseconds / NS_PER_SECOND);
    when.it_value.tv_nsec = static_cast<long>(nanoseconds % NS_PER_SECOND);
    // Again and again once the time is up: a signal that came before the
    // parse began is not the last.
    when.it_interval.tv_nsec = 10'000'000;
    timer_t timer;
    if (::timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer) != 0) {
        m_overrun = NO_TIMER;
        return false;
    }
    if (::timer_settime(timer, 0, &when, nullptr) != 0) {
        const int error = errno;
        ::timer_delete(timer);
        errno = error;
        m_overrun = NO_TIMER;
        return false;
    }
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, TIMER_SIGNAL);
    sigset_t before;
    ::pthread_sigmask(SIG_UNBLOCK, &only, &before);
    if (sigsetjmp(m_escape, 1) == 0) {
        m_parsing = 1;
        GumboOutput* output = gumbo_parse_with_options(&options, m_markup.data(), m_markup.size());
        m_parsing = 0;
        m_output = output;
    }
    m_parsing = 0;
    // A signal of the timer still pending is taken here, so that none comes
    // after this object is gone.
    ::pthread_sigmask(SIG_BLOCK, &only, nullptr);
    ::timer_delete(timer);
    const timespec now{};
    while (::sigtimedwait(&only, nullptr, &now) == TIMER_SIGNAL) {
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return true;
}

GumboTree::~GumboTree() {
    for (Block* block = m_blocks; block != nullptr;) {
        Block* next = block->next;
        std::free(block);
        block = next;
    }
}

void GumboTree::onTimer(int, siginfo_t* info, void*) {
    if (info == nullptr || info->si_code != SI_TIMER) return;
    auto* tree = static_cast<GumboTree*>(info->si_value.sival_ptr);
    if (tree == nullptr || !tree->m_parsing) return;
    tree->m_overrun = TIME;
    // Within gumbo's own code the parse is left at once; within a hook,
    // which may be inside malloc, when the hook returns.
    if (!tree->m_inHook) siglongjmp(tree->m_escape, 1);
}

void GumboTree::enterHook() {
    m_inHook = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // gumbo recurses in places (it frees a tree it drops by recursion) and
    // comes here at every level.
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < m_stackFloor) m_overrun = STACK;
}

void GumboTree::leaveHook() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    m_inHook = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (m_overrun != NONE) siglongjmp(m_escape, 1);
}

void* GumboTree::allocate(void* self, size_t size) {
    auto* tree = static_cast<GumboTree*>(self);
    tree->enterHook();
    void* granted = nullptr;
    if (tree->m_overrun == NONE) {
        Block* block = nullptr;
        if (size <= tree->m_memoryLimit && tree->m_bytes + sizeof(Block) + size <= tree->m_memoryLimit) {
            block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
        }
        if (block == nullptr) {
            tree->m_overrun = MEMORY;
        } else {
            block->previous = nullptr;
            block->next = tree->m_blocks;
            block->size = sizeof(Block) + size;
            if (tree->m_blocks != nullptr) tree->m_blocks->previous = block;
            tree->m_blocks = block;
            tree->m_bytes += block->size;
            granted = block + 1;
        }
    }
    tree->leaveHook();
    return granted;
}

void GumboTree::deallocate(void* self, void* granted) {
    auto* tree = static_cast<GumboTree*>(self);
    tree->enterHook();
    if (granted != nullptr && tree->m_overrun == NONE) {
        Block* block = static_cast<Block*>(granted) - 1;
        if (block->previous != nullptr) block->previous->next = block->next;
        else tree->m_blocks = block->next;
        if (block->next != nullptr) block->next->previous = block->previous;
        tree->m_bytes -= block->size;
        std::free(block);
    }
    tree->leaveHook();
}

}  // namespace sys
