#pragma once
// A look at sanitised markup as a browser would take it, with the parser
// itself, independent of the sanitiser and of the check of its answers:
// nothing in it runs, loads another document or takes input, and nothing it
// opens is left open for what follows it in a page.

#include <gumbo.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/HtmlSanitizer.h"
#include "platform/system/Ascii.h"
#include "tests/fuzz/FuzzSupport.h"

namespace rlfuzz {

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

namespace look {

inline bool isForbidden(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_APPLET:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_BUTTON:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_META:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_MATH:
        case GUMBO_TAG_TEMPLATE:
            return true;
        default:
            return false;
    }
}

// Attributes a browser reads as an address; any other (a class, a title)
// may hold "javascript:" as plain text.
inline bool holdsAddress(const std::string& name) {
    static const char* const names[] = {"href",   "src",      "action",   "formaction", "background", "lowsrc",
                                        "dynsrc", "cite",     "longdesc", "poster",     "ping",       "usemap",
                                        "codebase", "data",   "srcset",   "xlink:href", "manifest",   "profile"};
    for (const char* address : names) {
        if (name == address) return true;
    }
    return false;
}

// An address as a browser reads it: tabs and line breaks anywhere, and
// blanks and control characters in front, do not count.
inline std::string cleaned(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (out.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
        out += c;
    }
    return out;
}

inline std::string schemeOf(std::string_view value) {
    const std::string address = sys::asciiLower(cleaned(value));
    const size_t colon = address.find(':');
    return colon == std::string::npos ? std::string() : address.substr(0, colon);
}

// A picture of the page's own folder: a relative path below it that names
// no scheme and goes nowhere up.
inline bool isOwnPicture(std::string_view value, const std::string& localPictures) {
    const std::string address = cleaned(value);
    if (localPictures.empty() || address.rfind(localPictures, 0) != 0 ||
        address.find_first_of(":\\?#%") != std::string::npos) {
        return false;
    }
    size_t from = 0;
    while (true) {
        const size_t slash = address.find('/', from);
        const std::string segment = address.substr(from, slash - from);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string::npos) return true;
        from = slash + 1;
    }
}

inline GumboOutput* parseIn(const std::string& markup, GumboTag context) {
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = context;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // Errors would each keep a copy of the stack of open elements.
    options.max_errors = 0;
    return gumbo_parse_with_options(&options, markup.data(), markup.size());
}

template <typename Visit>
void walk(const GumboNode* from, Visit visit) {
    std::vector<const GumboNode*> nodes{from};
    while (!nodes.empty()) {
        const GumboNode* node = nodes.back();
        nodes.pop_back();
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            visit(node);
            children = &node->v.element.children;
        }
        if (children == nullptr) continue;
        for (unsigned int i = 0; i < children->length; ++i) {
            nodes.push_back(static_cast<const GumboNode*>(children->data[i]));
        }
    }
}

}  // namespace look

// Nothing that runs or loads: no such element, no event or style attribute,
// and no address a browser would run (strict: no address but a web one or
// a picture of the page's own folder).
inline void checkTree(const std::string& markup, GumboTag context, const std::string& input, bool strict = false,
                      const std::string& localPictures = {}) {
    GumboOutput* output = look::parseIn(markup, context);
    look::walk(output->document, [&](const GumboNode* node) {
        const GumboElement& element = node->v.element;
        // Written only for a finding: deep markup has many elements.
        const auto where = [&] { return " in " + printable(markup) + " from " + printable(input); };
        if (node->type == GUMBO_NODE_TEMPLATE || look::isForbidden(element.tag) ||
            element.tag_namespace != GUMBO_NAMESPACE_HTML) {
            fail(std::string("element ") + gumbo_normalized_tagname(element.tag) + where());
        }
        for (unsigned int i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const std::string name = sys::asciiLower(attribute->name);
            if (name.rfind("on", 0) == 0 || name == "style" || name == "srcdoc") fail("attribute " + name + where());
            if (!look::holdsAddress(name)) continue;
            const std::string scheme = look::schemeOf(attribute->value);
            const bool bad = strict ? scheme != "http" && scheme != "https" &&
                                          !look::isOwnPicture(attribute->value, localPictures)
                                    : scheme == "javascript" || scheme == "data" || scheme == "vbscript";
            if (bad) fail("address " + printable(attribute->value) + where());
        }
    });
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

// Markup put after the value, in its place, stands outside everything the
// value opened: within nothing but the opening's elements, and followed by
// nothing but what the opening opened (a table that puts it before itself).
// Options, which close one another, close themselves. The marker is an id
// the value never holds.
inline void checkClosed(const Place& place, const std::string& value, const std::string& input) {
    const bool options = place.context == foundation::HtmlSanitizer::Context::Options;
    const std::string after = options ? "<option id=rl-after></option>" : "<em id=rl-after></em>";
    const std::string markup = place.opening + value + after;
    const char* const begin = markup.data();
    const auto ofOpening = [&](const GumboNode* node) {
        const char* tag = node->v.element.original_tag.data;
        return tag != nullptr && node->v.element.original_tag.length > 0 && tag >= begin &&
               tag < begin + place.opening.size();
    };
    const auto ofValue = [&](const GumboNode* node) {
        const char* tag = node->v.element.original_tag.data;
        return tag != nullptr && node->v.element.original_tag.length > 0 && tag >= begin + place.opening.size() &&
               tag < begin + place.opening.size() + value.size();
    };
    const auto where = [&] { return " before " + after + " in " + printable(value) + " from " + printable(input); };
    GumboOutput* output = look::parseIn(markup, place.fragment());
    const GumboNode* marker = nullptr;
    look::walk(output->root, [&](const GumboNode* node) {
        const GumboAttribute* id = gumbo_get_attribute(&node->v.element.attributes, "id");
        if (id != nullptr && std::string_view(id->value) == "rl-after" && !ofValue(node)) marker = node;
        // An option of the value that its own end tag does not close is
        // closed by whatever follows it.
        if (options && ofValue(node) && (node->v.element.tag == GUMBO_TAG_OPTION || node->v.element.tag == GUMBO_TAG_OPTGROUP)) {
            GumboStringPiece end = node->v.element.original_end_tag;
            if (end.length == 0) fail("an option left open" + where());
            gumbo_tag_from_original_text(&end);
            check(gumbo_tagn_enum(end.data, end.length) == node->v.element.tag, "an option closed by another" + where());
        }
    });
    if (marker == nullptr) fail("no marker" + where());
    for (const GumboNode* up = marker->parent; up != nullptr && up != output->root; up = up->parent) {
        const bool implied = (up->parse_flags & GUMBO_INSERTION_IMPLIED) != 0;
        if (!ofOpening(up) && !implied) fail(std::string("left open: ") + gumbo_normalized_tagname(up->v.element.tag) + where());
    }
    const GumboVector& siblings = marker->parent->v.element.children;
    for (unsigned int i = marker->index_within_parent + 1; i < siblings.length; ++i) {
        const auto* next = static_cast<const GumboNode*>(siblings.data[i]);
        if (next->type != GUMBO_NODE_ELEMENT || !ofOpening(next)) fail("left open around" + where());
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

}  // namespace rlfuzz
