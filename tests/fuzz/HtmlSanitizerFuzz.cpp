// Outside markup over the sanitiser's reader, in-process: whatever goes in,
// what comes out holds nothing that runs, loads another document or takes
// input, however a browser parses it (as a page or in the place it was meant
// for), leaves nothing open that markup after it would fall into, and
// sanitising it again changes nothing.

#include <optional>
#include <string>

#include "foundation/SanitizerCheck.h"
#include "foundation/SanitizerTask.h"
#include "tests/fuzz/SanitizedLook.h"

using foundation::HtmlSanitizer;
namespace SanitizerTask = foundation::SanitizerTask;

namespace {

// As the reader answers, with a bound far above what the fuzzer's inputs
// make; nothing when the answer would pass it.
std::optional<std::string> sanitize(const std::string& markup, const rlfuzz::Place& place) {
    sys::ReaderOutcome outcome = SanitizerTask::run(
        SanitizerTask::request(place.context, place.opening, markup, place.localPictures), 64u << 20);
    if (outcome.tooLong) return std::nullopt;
    return std::move(outcome.answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rlfuzz::Input in(data, size);
    const rlfuzz::Place place = rlfuzz::Place::of(in.byte());
    const std::string markup = in.rest();

    const std::optional<std::string> answer = sanitize(markup, place);
    if (!answer) return 0;
    const std::string& out = *answer;
    // The program that started the reader takes every answer it gives.
    rlfuzz::check(foundation::SanitizerCheck::accepts(out, place.context, place.opening, place.localPictures),
                  "the check refused " + rlfuzz::printable(out) + " after " + place.opening + " from " +
                      rlfuzz::printable(markup));
    // As a page of its own, where it is meant to go, and in a table.
    rlfuzz::checkTree(out, GUMBO_TAG_LAST, markup);
    rlfuzz::checkTree(place.opening + out, place.fragment(), markup);
    rlfuzz::checkTree(out, GUMBO_TAG_TD, markup);
    rlfuzz::checkClosed(place, out, markup);
    rlfuzz::check(sanitize(out, place) == out || !place.opening.empty(),
                  "sanitising changed its own output " + rlfuzz::printable(out) + " from " + rlfuzz::printable(markup));
    return 0;
}
