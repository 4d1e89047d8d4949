#pragma once
// The sanitiser's answer as the program that started its reader takes it:
// the reader runs an old C parser on a site's markup, which may have been
// taken over, so its answer is used only when it is markup the sanitiser
// writes. This is a strict reader of that output, not a parser of HTML:
// kept elements with their kept attributes, values quoted and escaped as the
// sanitiser quotes and escapes them (or bare where plain), addresses that
// pass the sanitiser's own check, text with the few entities it writes, and
// every element closed within the value in the nesting of its context. Table
// bodies, rows and column groups that the sanitiser leaves to be implied
// are read as the browser implies them. A table starts only in flow content
// or a cell: directly in a table, its body, a row or a column group (and in
// what the browser puts in front of a table from there) the browser reads
// its start tag as the end of the table it stands in, and the page's own end
// tags after the value would then close the page's cells and tables.

#include <string_view>

#include "foundation/HtmlSanitizer.h"

namespace foundation::SanitizerCheck {

// Whether answer is what the sanitiser may write for a value in that
// context, or (with an opening, in the block context) after that opening,
// which it may close but not leave.
bool accepts(std::string_view answer, HtmlSanitizer::Context context, std::string_view opening = {},
             std::string_view localPictures = {});

}  // namespace foundation::SanitizerCheck
