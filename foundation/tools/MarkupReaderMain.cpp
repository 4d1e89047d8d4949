// markup-reader CPU_SECONDS MEMORY_BYTES ANSWER_BYTES PARENT_PID: reads one
// piece of outside markup, confined, for the program that started it (see
// platform/system/MarkupReader.h). The request comes on standard input, the
// answer goes to standard output.

#include <unistd.h>

#include "foundation/SanitizerTask.h"
#include "platform/system/MarkupDocument.h"
#include "platform/system/MarkupReader.h"

int main(int argc, char** argv) {
    sys::serveMarkupReader(argc, argv, [](const std::vector<std::string>& request, size_t answerBytes) {
        if (request.size() == 2 && request[0] == "document") return sys::flattenDocument(request[1], answerBytes);
        if (!request.empty() && request[0] == "sanitize") return foundation::SanitizerTask::run(request, answerBytes);
        // Not a request of ours.
        ::_exit(6);
    });
}
