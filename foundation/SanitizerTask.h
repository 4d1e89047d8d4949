#pragma once
// The sanitiser's work as its reader does it (HtmlSanitizer.h says what the
// output holds): the markup parsed and written out with what is allowed,
// again until nothing changes, all inside the reader process. Callable in a
// process of its own only; the fuzz target drives it directly.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/HtmlSanitizer.h"
#include "platform/system/MarkupReader.h"

namespace foundation::SanitizerTask {

// The request for one value: the markup in its context, or (with an
// opening) read as following that opening, which the answer leaves out.
std::vector<std::string> request(HtmlSanitizer::Context context, std::string_view opening, std::string_view markup,
                                 std::string_view localPictures);

// What the reader answers to such a request; too long when the output would
// pass answerBytes.
sys::ReaderOutcome run(const std::vector<std::string>& request, size_t answerBytes);

}  // namespace foundation::SanitizerTask
