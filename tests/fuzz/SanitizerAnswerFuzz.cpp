// Any answer a reader could give, as a reader that was taken over would:
// whatever the program that started it takes holds nothing that runs or
// loads, no address but a web one (or a picture of the page's own folder),
// and leaves nothing open, judged by the parser as a browser parses it, not
// by the check itself.

#include <string>

#include "foundation/SanitizerCheck.h"
#include "tests/fuzz/SanitizedLook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rlfuzz::Input in(data, size);
    const rlfuzz::Place place = rlfuzz::Place::of(in.byte());
    const std::string answer = in.rest();
    if (!foundation::SanitizerCheck::accepts(answer, place.context, place.opening, place.localPictures)) return 0;
    rlfuzz::checkTree(answer, GUMBO_TAG_LAST, answer, true, place.localPictures);
    rlfuzz::checkTree(place.opening + answer, place.fragment(), answer, true, place.localPictures);
    rlfuzz::checkTree(answer, GUMBO_TAG_TD, answer, true, place.localPictures);
    rlfuzz::checkClosed(place, answer, answer);
    return 0;
}
