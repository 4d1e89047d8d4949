// A reader that tries what a reader's code could be made to try, confined as
// the markup reader is: "reach PATH" opens PATH to write, makes sockets and
// asks for a futex operation and a memory advice the C library never uses,
// "flood" and "garble" write past its answer's bound or what no reader
// answers, "hold MS" sleeps that long and answers, "spin" takes processor
// time until it is ended. Started as "reader-probe start", it is a program
// that starts such a reader to hold for ten minutes and waits for it.

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/system/MarkupReader.h"

namespace {

std::string outcome(long result) { return result >= 0 ? "done" : std::strerror(errno); }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "start") == 0) {
        sys::runMarkupReader({"hold", "600000"}, sys::ReaderBudget::forLength(0, 8), {}, argv[0]);
        return 1;
    }
    sys::serveMarkupReader(argc, argv, [](const std::vector<std::string>& request, size_t answerBytes) {
        sys::ReaderOutcome reply;
        if (request.size() == 2 && request[0] == "reach") {
            uint32_t word = 0;
            void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            reply.answer = "open: " + outcome(::open(request[1].c_str(), O_CREAT | O_WRONLY, 0600)) +
                           "; socket: " + outcome(::socket(AF_INET, SOCK_STREAM, 0)) +
                           "; local socket: " + outcome(::socket(AF_UNIX, SOCK_STREAM, 0)) +
                           "; futex wake: " + outcome(::syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, 1, nullptr)) +
                           "; futex lock pi: " + outcome(::syscall(SYS_futex, &word, FUTEX_LOCK_PI_PRIVATE, 0, nullptr)) +
                           "; dontneed: " + outcome(::madvise(page, 4096, MADV_DONTNEED)) +
                           "; random: " + outcome(::madvise(page, 4096, MADV_RANDOM));
        } else if (request.size() == 1 && (request[0] == "flood" || request[0] == "garble")) {
            const std::string bytes = request[0] == "flood" ? "A" + std::string(answerBytes + 1, 'x') : "X";
            ::_exit(::write(1, bytes.data(), bytes.size()) > 0 ? 0 : 1);
        } else if (request.size() == 2 && request[0] == "hold") {
            const long ms = std::stol(request[1]);
            timespec left{ms / 1000, (ms % 1000) * 1'000'000};
            while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
            }
            reply.answer = "held";
        } else {
            for (;;) asm volatile("");
        }
        return reply;
    });
}
