// Outside markup over the sanitiser's reader, in-process: whatever goes in,
// what comes out holds nothing that runs, loads another document or takes
// input, however a browser parses it (as a page or in the place it was meant
// for), leaves nothing open that markup after it would fall into, and
// sanitising it again changes nothing.

#include <gumbo.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SanitizerTask.h"
#include "platform/system/Ascii.h"
#include "tests/fuzz/FuzzSupport.h"

using foundation::HtmlSanitizer;
namespace SanitizerTask = foundation::SanitizerTask;

namespace {

bool isForbidden(GumboTag tag) {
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
std::string schemeOf(std::string_view value) {
    std::string cleaned;
    for (char c : value) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (cleaned.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
        cleaned += sys::toAsciiLower(c);
    }
    const size_t colon = cleaned.find(':');
    return colon == std::string::npos ? std::string() : cleaned.substr(0, colon);
}

GumboOutput* parseIn(const std::string& markup, GumboTag context) {
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = context;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // Errors would each keep a copy of the stack of open elements.
    options.max_errors = 0;
    return gumbo_parse_with_options(&options, markup.data(), markup.size());
}

void checkTree(const std::string& markup, GumboTag context, const std::string& input) {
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
                if (scheme == "javascript" || scheme == "data" || scheme == "vbscript") {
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

// Markup put after the output stands outside everything the output opened.
// It is marked by an id, which the output never holds.
void checkClosed(const std::string& out, bool rows, const std::string& input) {
    const std::string after = rows ? "<tr id=rl-after></tr>" : "<span id=rl-after></span>";
    const std::string markup = out + after;
    GumboOutput* output = parseIn(markup, rows ? GUMBO_TAG_TBODY : GUMBO_TAG_DIV);
    bool found = false;
    std::vector<const GumboNode*> nodes{output->root};
    while (!nodes.empty()) {
        const GumboNode* node = nodes.back();
        nodes.pop_back();
        const GumboElement& element = node->v.element;
        const GumboAttribute* id = gumbo_get_attribute(&element.attributes, "id");
        if (id != nullptr && std::string_view(id->value) == "rl-after" && node->parent != nullptr) {
            found = true;
            if (node->parent != output->root) {
                rlfuzz::fail("left open before " + after + " in " + rlfuzz::printable(out) + " from " +
                                         rlfuzz::printable(input));
            }
        }
        for (unsigned int i = 0; i < element.children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
            if (child->type == GUMBO_NODE_ELEMENT) nodes.push_back(child);
        }
    }
    if (!found) rlfuzz::fail("no " + after + " after " + rlfuzz::printable(out));
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

// As the reader answers, with a bound far above what the fuzzer's inputs
// make; nothing when the answer would pass it.
std::optional<std::string> sanitize(const std::string& markup, HtmlSanitizer::Context context) {
    sys::ReaderOutcome outcome = SanitizerTask::run(SanitizerTask::request(context, {}, markup, {}), 64u << 20);
    if (outcome.tooLong) return std::nullopt;
    return std::move(outcome.answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rlfuzz::Input in(data, size);
    const HtmlSanitizer::Context context =
        in.flag() ? HtmlSanitizer::Context::TableRows : HtmlSanitizer::Context::Block;
    const std::string markup = in.rest();

    const std::optional<std::string> answer = sanitize(markup, context);
    if (!answer) return 0;
    const std::string& out = *answer;
    // As a page of its own, where it is meant to go, and in a table.
    checkTree(out, GUMBO_TAG_LAST, markup);
    checkTree(out, context == HtmlSanitizer::Context::TableRows ? GUMBO_TAG_TBODY : GUMBO_TAG_DIV, markup);
    checkTree(out, GUMBO_TAG_TD, markup);
    checkClosed(out, context == HtmlSanitizer::Context::TableRows, markup);
    rlfuzz::check(sanitize(out, context) == out,
                  "sanitising changed its own output " + rlfuzz::printable(out) + " from " + rlfuzz::printable(markup));
    return 0;
}
