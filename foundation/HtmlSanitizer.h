#pragma once
// Markup of outside sites made fit to sit inside the suite's own pages: the
// layout stays (tables, text styling, line breaks, fonts, pictures and links
// with http or https addresses), nothing that runs or reaches elsewhere does
// (script and style elements, event and style attributes, javascript: and
// data: addresses, frames, objects, forms and their controls, meta, SVG and
// MathML). The markup is parsed as a browser parses it, and the tree is
// written out again from what is allowed; whatever the output is parsed
// into, it holds no other element or attribute.
//
// The output keeps the spelling of what it keeps (tag names, unquoted
// attribute values, "&nbsp;"), so that sound markup comes out as it went in
// where the parser saw no fault. Every element the output opens it closes
// again, so that nothing after it in a page falls inside. The work is done
// by a reader process of its own (platform/system/MarkupReader.h): a value
// longer than any value, or whose reader fails for whatever reason (a
// crash, processor time, memory, an answer many times the value's length,
// an answer that is not such output: SanitizerCheck.h), is refused whole with a log line that names its source (a retriever, a
// program); the result is then empty. Attribute values never hold a raw quote
// ("'" is written "&#x27;"), so that the output stays whole after its
// quotes are folded for a script string. Sanitising the output again
// changes nothing.

#include <string>
#include <string_view>

namespace foundation {

class HtmlSanitizer {
public:
    enum class Context {
        // Flow content, as inside a page's body or a table cell.
        Block,
        // Table rows, as between a table's first row and its end.
        TableRows,
        // The options of a list box, which keep their values.
        Options,
    };

    // The markup (UTF-8; other bytes become U+FFFD) with only what is
    // allowed, in that context. Pictures may also come from below the
    // relative folder localPictures (ending in "/"), by plain names: where
    // the suite keeps the pictures of the page.
    static std::string sanitize(std::string_view markup, Context context = Context::Block,
                                std::string_view localPictures = {}, std::string_view source = {});

    // The same for a piece cut out of a page that starts inside the
    // elements that opening (markup the suite writes itself, of allowed
    // elements only, as the sanitiser writes them) opens, as "<table><tr>"
    // for a piece of cells and rows: it is read as following the opening,
    // which the result leaves out.
    static std::string sanitizeAfter(std::string_view opening, std::string_view markup,
                                     std::string_view localPictures = {}, std::string_view source = {});

    // Whether an address may stay in a link or a picture: an absolute http
    // or https address, as a browser reads it.
    static bool isWebAddress(std::string_view address);
};

}  // namespace foundation
