// A reader that tries what a reader's code could be made to try, confined as
// the markup reader is: "reach PATH" opens PATH to write and makes sockets,
// "flood" and "garble" write past its answer's bound or what no reader
// answers, "spin" takes processor time until it is ended.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/MarkupReader.h"

namespace {

std::string outcome(int result) { return result >= 0 ? "done" : std::strerror(errno); }

}  // namespace

int main(int argc, char** argv) {
    sys::serveMarkupReader(argc, argv, [](const std::vector<std::string>& request, size_t answerBytes) {
        sys::ReaderOutcome reply;
        if (request.size() == 2 && request[0] == "reach") {
            reply.answer = "open: " + outcome(::open(request[1].c_str(), O_CREAT | O_WRONLY, 0600)) +
                           "; socket: " + outcome(::socket(AF_INET, SOCK_STREAM, 0)) +
                           "; local socket: " + outcome(::socket(AF_UNIX, SOCK_STREAM, 0));
        } else if (request.size() == 1 && (request[0] == "flood" || request[0] == "garble")) {
            const std::string bytes = request[0] == "flood" ? "A" + std::string(answerBytes + 1, 'x') : "X";
            ::_exit(::write(1, bytes.data(), bytes.size()) > 0 ? 0 : 1);
        } else {
            for (;;) asm volatile("");
        }
        return reply;
    });
}
