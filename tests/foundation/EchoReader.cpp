// A reader that was taken over, confined as the markup reader is: whatever
// it is sent to sanitise, it answers as it stands.

#include "platform/system/MarkupReader.h"

int main(int argc, char** argv) {
    sys::serveMarkupReader(argc, argv, [](const std::vector<std::string>& request, size_t) {
        return sys::ReaderOutcome{false, request.empty() ? std::string() : request.back()};
    });
}
