// Outside markup over the sanitiser's reader, in-process: whatever goes in,
// what comes out passes the check its starter makes of an answer, holds
// nothing that runs, loads another document or takes input, however a
// browser parses it (as a page or in the place it was meant for), leaves
// nothing open that markup after it would fall into, and sanitising it again
// changes nothing. With RL_RAW_ANSWERS (SanitizerAnswerFuzz.cpp) the input is
// an answer as a reader that was taken over could give it: whatever passes
// the check holds to the same, judged by the parser, not by the check.

#include <gumbo.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SanitizerCheck.h"
#include "foundation/SanitizerTask.h"
#include "platform/system/Ascii.h"
#include "tests/fuzz/FuzzSupport.h"

using foundation::HtmlSanitizer;
namespace SanitizerTask = foundation::SanitizerTask;

namespace {

// The cases a value is sanitised in: its context and, in the block
// context, the suite's markup it follows in a page.
struct Place {
    foundation::HtmlSanitizer::Context context;
    std::string opening;
    std::string localPictures;

    // One of the places the suite reads values for, by a byte.
    static Place of(uint8_t choice) {
        using Context = foundation::HtmlSanitizer::Context;
        static const char* const openings[] = {"", "<table>", "<table><tr>", "<table><tr><td>"};
        Place place;
        place.context = (choice & 3) == 1 ? Context::TableRows : (choice & 3) == 2 ? Context::Options : Context::Block;
        if (place.context == Context::Block) place.opening = openings[(choice >> 2) & 3];
        if (choice & 16) place.localPictures = "pics/";
        return place;
    }

    GumboTag fragment() const {
        using Context = foundation::HtmlSanitizer::Context;
        return context == Context::TableRows ? GUMBO_TAG_TBODY
               : context == Context::Options ? GUMBO_TAG_SELECT
                                             : GUMBO_TAG_DIV;
    }
};

bool isForbidden(GumboTag tag) {
    static const GumboTag forbidden[] = {
        GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE,  GUMBO_TAG_FRAME,  GUMBO_TAG_FRAMESET, GUMBO_TAG_IFRAME,
        GUMBO_TAG_OBJECT, GUMBO_TAG_EMBED,  GUMBO_TAG_APPLET, GUMBO_TAG_FORM,     GUMBO_TAG_INPUT,
        GUMBO_TAG_BUTTON, GUMBO_TAG_TEXTAREA, GUMBO_TAG_SELECT, GUMBO_TAG_META,   GUMBO_TAG_LINK,
        GUMBO_TAG_BASE,   GUMBO_TAG_SVG,    GUMBO_TAG_MATH,   GUMBO_TAG_TEMPLATE};
    return std::find(std::begin(forbidden), std::end(forbidden), tag) != std::end(forbidden);
}

// Attributes a browser reads as an address; any other (a class, a title)
// may hold "javascript:" as plain text.
bool holdsAddress(const std::string& name) {
    static const char* const names[] = {"href",   "src",     "action",   "formaction", "background", "lowsrc",
                                        "dynsrc", "cite",    "longdesc", "poster",     "ping",       "usemap",
                                        "codebase", "data",  "srcset",   "xlink:href", "manifest",   "profile"};
    for (const char* address : names) {
        if (name == address) return true;
    }
    return false;
}

// An address as a browser reads it: tabs and line breaks anywhere, and
// blanks and control characters in front, do not count.
std::string cleaned(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (out.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
        out += c;
    }
    return out;
}

std::string schemeOf(std::string_view value) {
    const std::string address = sys::asciiLower(cleaned(value));
    const size_t colon = address.find(':');
    return colon == std::string::npos ? std::string() : address.substr(0, colon);
}

// A picture of the page's own folder: a relative path below it that names
// no scheme and goes nowhere up.
bool isOwnPicture(std::string_view value, const std::string& localPictures) {
    const std::string address = cleaned(value);
    if (localPictures.empty() || address.rfind(localPictures, 0) != 0 ||
        address.find_first_of(":\\?#%") != std::string::npos) {
        return false;
    }
    for (size_t from = 0;;) {
        const size_t slash = address.find('/', from);
        const std::string segment = address.substr(from, slash - from);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string::npos) return true;
        from = slash + 1;
    }
}

GumboOutput* parseIn(const std::string& markup, GumboTag context) {
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = context;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // Errors would each keep a copy of the stack of open elements.
    options.max_errors = 0;
    return gumbo_parse_with_options(&options, markup.data(), markup.size());
}

// Strict: no address but a web one or a picture of the page's own folder.
void checkTree(const std::string& markup, GumboTag context, const std::string& input, bool strict = false,
               const std::string& localPictures = {}) {
    GumboOutput* output = parseIn(markup, context);
    std::vector<const GumboNode*> nodes{output->document};
    while (!nodes.empty()) {
        const GumboNode* node = nodes.back();
        nodes.pop_back();
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            const GumboElement& element = node->v.element;
            // Written only for a finding: deep markup has many elements.
            const auto where = [&] { return " in " + rlfuzz::printable(markup) + " from " + rlfuzz::printable(input); };
            if (node->type == GUMBO_NODE_TEMPLATE || isForbidden(element.tag) ||
                element.tag_namespace != GUMBO_NAMESPACE_HTML) {
                rlfuzz::fail(std::string("element ") + gumbo_normalized_tagname(element.tag) + where());
            }
            for (unsigned int i = 0; i < element.attributes.length; ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                const std::string name = sys::asciiLower(attribute->name);
                if (name.rfind("on", 0) == 0 || name == "style" || name == "srcdoc") {
                    rlfuzz::fail("attribute " + name + where());
                }
                if (!holdsAddress(name)) continue;
                const std::string scheme = schemeOf(attribute->value);
                if (strict ? scheme != "http" && scheme != "https" && !isOwnPicture(attribute->value, localPictures)
                           : scheme == "javascript" || scheme == "data" || scheme == "vbscript") {
                    rlfuzz::fail("address " + rlfuzz::printable(attribute->value) + where());
                }
            }
            children = &element.children;
        }
        if (children == nullptr) continue;
        for (unsigned int i = 0; i < children->length; ++i) nodes.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

// The suite's markup around a value as its pages hold one: a cell of a
// table and, for rows or options, the table or list box in it. There a value
// that ends what holds it (a table where the browser reads a table's start
// as the end of the one it stands in) shows.
std::string frameOf(const Place& place) {
    using Context = foundation::HtmlSanitizer::Context;
    if (place.context == Context::Options) return "<select>";
    return place.context == Context::TableRows ? "<table><tr><td><table><tbody>" : "<table><tr><td>";
}

bool isWithin(const GumboNode* node, const GumboNode* ancestor) {
    for (const GumboNode* up = node; up != nullptr; up = up->parent) {
        if (up == ancestor) return true;
    }
    return false;
}

// Whether node stands in front of other, among the children of one of
// other's ancestors: where a table puts what may not stand in it.
bool standsBefore(const GumboNode* node, const GumboNode* other) {
    for (const GumboNode* up = other; up != nullptr; up = up->parent) {
        if (up->parent == node->parent) return node->index_within_parent < up->index_within_parent;
    }
    return false;
}

// Markup put after the value, in its place, stands outside everything the
// value opened: within nothing but the suite's elements (the frame's and
// the opening's), and followed by nothing but those (a table that puts it
// before itself). The value and the marker stand within what holds the
// value, or in front of its table, and each element of the suite that no
// end tag of the value ended still holds the marker or stands after it: a
// value ends nothing of the page by a start tag. Options, which close one
// another, close themselves. The marker is an id the value never holds.
// Framed, the value stands in frameOf(place).
void checkClosed(const Place& place, const std::string& value, const std::string& input, bool framed) {
    const bool options = place.context == foundation::HtmlSanitizer::Context::Options;
    const std::string after = options ? "<option id=rl-after></option>" : "<em id=rl-after></em>";
    const std::string frame = framed ? frameOf(place) : std::string();
    const std::string markup = frame + place.opening + value + after;
    const char* const begin = markup.data();
    const char* const valueBegin = begin + frame.size() + place.opening.size();
    const char* const valueEnd = valueBegin + value.size();
    const auto within = [](const GumboStringPiece& piece, const char* from, const char* to) {
        return piece.data != nullptr && piece.length > 0 && piece.data >= from && piece.data < to;
    };
    const auto ofSuite = [&](const GumboNode* node) { return within(node->v.element.original_tag, begin, valueBegin); };
    const auto ofOpening = [&](const GumboNode* node) {
        return within(node->v.element.original_tag, begin + frame.size(), valueBegin);
    };
    const auto ofValue = [&](const GumboNode* node) {
        return within(node->v.element.original_tag, valueBegin, valueEnd);
    };
    const auto name = [](const GumboNode* node) { return std::string(gumbo_normalized_tagname(node->v.element.tag)); };
    const auto where = [&] {
        return " before " + after + (framed ? " in " + frame : "") + " in " + rlfuzz::printable(value) + " from " +
               rlfuzz::printable(input);
    };
    GumboOutput* output = parseIn(markup, framed ? GUMBO_TAG_DIV : place.fragment());
    const GumboNode* marker = nullptr;
    // What holds the value: the frame's innermost element.
    const GumboNode* holder = framed ? nullptr : output->root;
    const char* const holderTag = framed ? begin + frame.rfind('<') : nullptr;
    std::vector<const GumboNode*> suite;
    // The elements of the value that no element of the value holds, then
    // the marker, each with whether what holds it is within the holder.
    std::vector<std::pair<const GumboNode*, bool>> tops;
    bool markerInHolder = false;
    std::vector<std::pair<const GumboNode*, bool>> nodes{{output->root, !framed}};
    while (!nodes.empty()) {
        const auto [node, inHolder] = nodes.back();
        nodes.pop_back();
        const GumboElement& element = node->v.element;
        const GumboAttribute* id = gumbo_get_attribute(&element.attributes, "id");
        const bool isMarker = id != nullptr && std::string_view(id->value) == "rl-after" && !ofValue(node);
        if (isMarker) {
            marker = node;
            markerInHolder = inHolder;
        }
        if (ofSuite(node)) suite.push_back(node);
        if (holderTag != nullptr && element.original_tag.data == holderTag) holder = node;
        if (ofValue(node) && !ofValue(node->parent)) tops.emplace_back(node, inHolder);
        // An option of the value that its own end tag does not close is
        // closed by whatever follows it.
        if (options && ofValue(node) && (element.tag == GUMBO_TAG_OPTION || element.tag == GUMBO_TAG_OPTGROUP)) {
            GumboStringPiece end = element.original_end_tag;
            if (end.length == 0) rlfuzz::fail("an option left open" + where());
            gumbo_tag_from_original_text(&end);
            rlfuzz::check(gumbo_tagn_enum(end.data, end.length) == element.tag,
                          "an option closed by another" + where());
        }
        for (unsigned int i = 0; i < element.children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
            if (child->type == GUMBO_NODE_ELEMENT) nodes.emplace_back(child, inHolder || node == holder);
        }
    }
    if (marker == nullptr || holder == nullptr) rlfuzz::fail("no marker or holder" + where());
    tops.emplace_back(marker, markerInHolder);
    for (const auto& [top, inHolder] : tops) {
        if (!inHolder && !standsBefore(top, holder)) rlfuzz::fail(name(top) + " out of its place" + where());
    }
    for (const GumboNode* up = marker->parent; up != nullptr && up != output->root; up = up->parent) {
        const bool implied = (up->parse_flags & GUMBO_INSERTION_IMPLIED) != 0;
        if (!ofSuite(up) && !implied) rlfuzz::fail("left open: " + name(up) + where());
    }
    const GumboVector& siblings = marker->parent->v.element.children;
    for (unsigned int i = marker->index_within_parent + 1; i < siblings.length; ++i) {
        const auto* next = static_cast<const GumboNode*>(siblings.data[i]);
        if (next->type != GUMBO_NODE_ELEMENT || !ofSuite(next)) rlfuzz::fail("left open around" + where());
    }
    for (const GumboNode* element : suite) {
        const bool closedByValue =
            ofOpening(element) && within(element->v.element.original_end_tag, valueBegin, valueEnd);
        if (!closedByValue && !isWithin(marker, element) && !standsBefore(marker, element)) {
            rlfuzz::fail("the value ended the page's " + name(element) + where());
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

#ifndef RL_RAW_ANSWERS
// As the reader answers, with a bound far above what the fuzzer's inputs
// make; nothing when the answer would pass it.
std::optional<std::string> sanitize(const std::string& markup, const Place& place) {
    sys::ReaderOutcome outcome = SanitizerTask::run(
        SanitizerTask::request(place.context, place.opening, markup, place.localPictures), 64u << 20);
    if (outcome.tooLong) return std::nullopt;
    return std::move(outcome.answer);
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rlfuzz::Input in(data, size);
    const Place place = Place::of(in.byte());
    const std::string input = in.rest();
#ifdef RL_RAW_ANSWERS
    if (!foundation::SanitizerCheck::accepts(input, place.context, place.opening, place.localPictures)) return 0;
    const std::string& out = input;
    const bool strict = true;
#else
    const std::optional<std::string> answer = sanitize(input, place);
    if (!answer) return 0;
    const std::string& out = *answer;
    // The program that started the reader takes every answer it gives.
    rlfuzz::check(foundation::SanitizerCheck::accepts(out, place.context, place.opening, place.localPictures),
                  "the check refused " + rlfuzz::printable(out) + " after " + place.opening + " from " +
                      rlfuzz::printable(input));
    // Sanitising it again in its own place changes nothing.
    rlfuzz::check(!place.opening.empty() || sanitize(out, place) == out,
                  "sanitising changed its own output " + rlfuzz::printable(out) + " from " + rlfuzz::printable(input));
    const bool strict = false;
#endif
    // As a page of its own, where it is meant to go, and in a table.
    checkTree(out, GUMBO_TAG_LAST, input, strict, place.localPictures);
    checkTree(place.opening + out, place.fragment(), input, strict, place.localPictures);
    checkTree(out, GUMBO_TAG_TD, input, strict, place.localPictures);
    checkClosed(place, out, input, false);
    checkClosed(place, out, input, true);
    return 0;
}
