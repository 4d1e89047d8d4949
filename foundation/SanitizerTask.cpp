#include "foundation/SanitizerTask.h"

#include <gumbo.h>

#include <optional>
#include <vector>

#include "foundation/SanitizerCheck.h"
#include "foundation/SanitizerRules.h"
#include "platform/system/Ascii.h"
#include "platform/system/GumboTree.h"

namespace foundation::SanitizerTask {

namespace {

enum class Kind { Keep, Unwrap, Drop };

Kind kindOf(const GumboElement& element, HtmlSanitizer::Context context) {
    // Foreign content (SVG, MathML) has parsing rules of its own.
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML) return Kind::Drop;
    if (SanitizerRules::isKeptElement(gumbo_normalized_tagname(element.tag), context)) return Kind::Keep;
    switch (element.tag) {
        // Gone with everything inside: what runs, what loads another
        // document or plug-in, what takes input, what the head holds, and
        // what a browser reads as raw text.
        case GUMBO_TAG_APPLET:
        case GUMBO_TAG_AUDIO:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_BASEFONT:
        case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_BUTTON:
        case GUMBO_TAG_CANVAS:
        case GUMBO_TAG_DATALIST:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_ISINDEX:
        case GUMBO_TAG_KEYGEN:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_MATH:
        case GUMBO_TAG_MENUITEM:
        case GUMBO_TAG_META:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_OPTGROUP:
        case GUMBO_TAG_OPTION:
        case GUMBO_TAG_OUTPUT:
        case GUMBO_TAG_PARAM:
        case GUMBO_TAG_PLAINTEXT:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_SOURCE:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_TRACK:
        case GUMBO_TAG_VIDEO:
        case GUMBO_TAG_XMP:
            return Kind::Drop;
        // The rest (the form itself, html and body, unknown elements) gives
        // way to what it holds.
        default:
            return Kind::Unwrap;
    }
}

bool isVoid(GumboTag tag) { return SanitizerRules::isVoidElement(gumbo_normalized_tagname(tag)); }

using Value = SanitizerRules::Attribute;

Value attributeKind(GumboTag tag, const GumboAttribute& attribute) {
    if (attribute.attr_namespace != GUMBO_ATTR_NAMESPACE_NONE) return Value::No;
    return SanitizerRules::attributeKind(gumbo_normalized_tagname(tag), attribute.name);
}

std::string lower(std::string_view text) { return sys::asciiLower(text); }

// The element's name as the markup spelled it, where that is its name.
std::string spelledName(const GumboElement& element, const GumboStringPiece& original) {
    const std::string normal = gumbo_normalized_tagname(element.tag);
    if (original.length > 1 && original.data != nullptr && original.data[0] == '<') {
        GumboStringPiece piece = original;
        gumbo_tag_from_original_text(&piece);
        std::string spelled(piece.data, piece.length);
        if (!normal.empty() && lower(spelled) == normal) return spelled;
    }
    if (!normal.empty()) return normal;
    return std::string();
}

// Whether the markup closed the element by its own end tag (the parser
// notes the end tag that closed it, which may be an ancestor's).
bool hasOwnEndTag(const GumboElement& element) {
    if (element.original_end_tag.length == 0 || element.original_end_tag.data == nullptr) return false;
    GumboStringPiece piece = element.original_end_tag;
    gumbo_tag_from_original_text(&piece);
    return lower(std::string_view(piece.data, piece.length)) == gumbo_normalized_tagname(element.tag);
}

void appendText(std::string& out, std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (c == '\f') {
            out += '\r';
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += "&nbsp;";
            ++i;
        } else {
            out += c;
        }
        ++i;
    }
}

void appendAttribute(std::string& out, const GumboAttribute& attribute) {
    const std::string_view value(attribute.value);
    const std::string_view original(attribute.original_value.data, attribute.original_value.length);
    const std::string name = lower(std::string_view(attribute.original_name.data, attribute.original_name.length)) ==
                                     attribute.name
                                 ? std::string(attribute.original_name.data, attribute.original_name.length)
                                 : std::string(attribute.name);
    out += ' ';
    out += name;
    if (original.empty()) return;  // a bare name
    bool bare = !value.empty() && original == value;
    for (char c : value) bare = bare && SanitizerRules::isBareValueCharacter(c);
    if (bare) {
        out += '=';
        out += value;
        return;
    }
    const bool plain = value.find_first_of("&\"'<>") == std::string_view::npos;
    const char quote = plain && original.front() == '\'' ? '\'' : '"';
    out += '=';
    out += quote;
    for (char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            // Not "&#39;": that one is folded into a quote for script strings.
            case '\'': out += "&#x27;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\f': out += '\r'; break;
            default: out += c; break;
        }
    }
    out += quote;
}

GumboOptions optionsFor(HtmlSanitizer::Context context) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    switch (context) {
        case HtmlSanitizer::Context::TableRows: options.fragment_context = GUMBO_TAG_TBODY; break;
        case HtmlSanitizer::Context::Options: options.fragment_context = GUMBO_TAG_SELECT; break;
        default: options.fragment_context = GUMBO_TAG_DIV; break;
    }
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    return options;
}

// One pass: the tree of the markup written out with what is allowed; with
// textOnly, only its text. Every element written is closed again, except
// those that the first opening bytes (the suite's own markup) open and the
// markup leaves open: the page around the piece closes those. Nothing when
// the output would pass limit bytes: a tree can repeat a piece many times
// over (a formatting element opened again in every paragraph).
std::optional<std::string> writeAllowed(std::string_view markup, HtmlSanitizer::Context context,
                                        std::string_view localPictures, bool textOnly, size_t opening,
                                        size_t limit) {
    // The parser reads every line end as a line feed. A carriage return goes
    // in as a form feed, blank space to the parser as it is, and comes out
    // as a carriage return again: the text keeps the line ends it had.
    std::string input(markup);
    for (char& c : input) {
        if (c == '\r') c = '\f';
    }
    const sys::GumboTree tree(input, optionsFor(context));
    const GumboOutput* output = &tree.output();
    const std::string_view parsed = tree.markup();
    std::string out;
    out.reserve(markup.size());

    // Walked without recursion. The last element at each depth lies on the
    // spine; an element of the opening on the spine that the markup leaves
    // open stays open.
    const auto ofOpening = [&](const GumboElement& element) {
        return element.original_tag.data != nullptr && element.original_tag.length > 0 &&
               element.original_tag.data >= parsed.data() && element.original_tag.data < parsed.data() + opening;
    };
    struct Frame {
        const GumboNode* node;
        unsigned int next;
        std::string endTag;
        bool spine;
    };
    std::vector<Frame> stack;
    stack.push_back({output->root, 0, std::string(), opening > 0});
    while (!stack.empty()) {
        if (out.size() > limit) return std::nullopt;
        Frame& frame = stack.back();
        const GumboVector& children = frame.node->v.element.children;
        if (frame.next >= children.length) {
            out += frame.endTag;
            stack.pop_back();
            continue;
        }
        const bool spine = frame.spine && frame.next + 1 == children.length;
        const GumboNode* child = static_cast<const GumboNode*>(children.data[frame.next++]);
        switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                appendText(out, child->v.text.text);
                break;
            case GUMBO_NODE_ELEMENT: {
                const GumboElement& element = child->v.element;
                const Kind kind = kindOf(element, context);
                if (kind == Kind::Drop) break;
                // A table body or row that the parser adds comes back on its
                // own.
                const bool implied = (child->parse_flags & GUMBO_INSERTION_IMPLIED) != 0 &&
                                     (element.tag == GUMBO_TAG_TBODY || element.tag == GUMBO_TAG_TR ||
                                      element.tag == GUMBO_TAG_COLGROUP);
                if (kind == Kind::Unwrap || textOnly) {
                    stack.push_back({child, 0, std::string(), spine});
                    break;
                }
                const std::string name = spelledName(element, element.original_tag);
                if (implied) {
                    // Its end tag, where the markup gave one, closes it again.
                    std::string endTag;
                    if (hasOwnEndTag(element)) endTag = "</" + name + ">";
                    stack.push_back({child, 0, std::move(endTag), spine && opening > 0});
                    break;
                }
                out += '<';
                out += name;
                for (unsigned int i = 0; i < element.attributes.length; ++i) {
                    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                    const Value value = attributeKind(element.tag, *attribute);
                    if (value == Value::No) continue;
                    if (value == Value::Address && !HtmlSanitizer::isWebAddress(attribute->value) &&
                        !(element.tag == GUMBO_TAG_IMG && SanitizerRules::isLocalPicture(attribute->value, localPictures))) {
                        continue;
                    }
                    appendAttribute(out, *attribute);
                }
                out += '>';
                if (isVoid(element.tag)) break;
                std::string endTag;
                if (!spine || !ofOpening(element) || hasOwnEndTag(element)) {
                    std::string endName = spelledName(element, element.original_end_tag);
                    if (lower(endName) != lower(name)) endName = name;
                    endTag = "</" + endName + ">";
                }
                stack.push_back({child, 0, std::move(endTag), spine && ofOpening(element)});
                break;
            }
            default:
                // Comments, documents and templates.
                break;
        }
    }
    return out;
}

// Parsing and writing again until nothing changes: what the parser builds
// from the written tree is most often that tree, but not always (an element
// that a tree holds where markup cannot place it).
constexpr int MAX_PASSES = 4;

// The markup settled: written again until nothing changes; nothing when a
// pass would pass limit. The first opening bytes are the suite's own (see
// writeAllowed).
std::optional<std::string> settle(std::string_view markup, HtmlSanitizer::Context context,
                                  std::string_view localPictures, size_t opening, size_t limit) {
    const auto pass = [&](std::string_view in, bool textOnly) {
        return writeAllowed(in, context, localPictures, textOnly, opening, limit);
    };
    std::optional<std::string> out = pass(markup, false);
    for (int again = 1; out && again < MAX_PASSES; ++again) {
        std::optional<std::string> next = pass(*out, false);
        if (next && *next == *out) return out;
        out = std::move(next);
    }
    // Markup that never settles keeps its text alone.
    if (out) out = pass(*out, true);
    return out;
}

constexpr std::string_view CONTEXTS[] = {"block", "rows", "options"};

}  // namespace

std::vector<std::string> request(HtmlSanitizer::Context context, std::string_view opening, std::string_view markup,
                                 std::string_view localPictures) {
    return {"sanitize", std::string(CONTEXTS[static_cast<int>(context)]), std::string(opening),
            std::string(localPictures), std::string(markup)};
}

sys::ReaderOutcome run(const std::vector<std::string>& request, size_t answerBytes) {
    if (request.size() != 5 || request[0] != "sanitize") return {true, std::string()};
    auto context = HtmlSanitizer::Context::Block;
    for (int i = 0; i < 3; ++i) {
        if (request[1] == CONTEXTS[i]) context = static_cast<HtmlSanitizer::Context>(i);
    }
    const std::string& opening = request[2];
    const std::string& localPictures = request[3];
    const std::string& markup = request[4];
    std::optional<std::string> out;
    if (opening.empty()) {
        out = settle(markup, context, localPictures, 0, answerBytes);
    } else {
        out = settle(opening + markup, HtmlSanitizer::Context::Block, localPictures, opening.size(),
                     answerBytes + opening.size());
        if (out && out->starts_with(opening)) {
            out->erase(0, opening.size());
        } else if (out) {
            // Markup that moved in front of the opening (text that a table
            // puts before itself) does not fit there: it stands as flow
            // content, or as its text alone where a table of it would end
            // the opening's table.
            out = settle(markup, HtmlSanitizer::Context::Block, localPictures, 0, answerBytes);
            if (out && !SanitizerCheck::accepts(*out, HtmlSanitizer::Context::Block, opening, localPictures)) {
                out = writeAllowed(*out, HtmlSanitizer::Context::Block, localPictures, true, 0, answerBytes);
            }
        }
    }
    if (!out) return {true, std::string()};
    return {false, std::move(*out)};
}

}  // namespace foundation::SanitizerTask
