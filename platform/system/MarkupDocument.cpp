#include "platform/system/MarkupDocument.h"

#include <gumbo.h>

#include "platform/system/Ascii.h"
#include "platform/system/GumboTree.h"

namespace sys {

namespace {

// The flat list is longer than the markup by its framing: a few bytes a
// node and a name for each element.
constexpr size_t DOCUMENT_ANSWER_PER_BYTE = 16;
// The html, head and body a document has however short its page.
constexpr size_t IMPLIED_NODES = 3;

// The elements the parser reopens where their markup left them open.
bool isFormatting(std::string_view name) {
    for (std::string_view formatting :
         {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"}) {
        if (name == formatting) return true;
    }
    return false;
}

std::string tagName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return asciiLower(std::string_view(piece.data ? piece.data : "", piece.length));
}

}  // namespace

ReaderOutcome flattenDocument(std::string_view html, size_t answerBytes) {
    const GumboTree tree(html, kGumboDefaultOptions);
    ReaderOutcome outcome;
    std::string& out = outcome.answer;
    // Walked without recursion: children are pushed in reverse.
    struct Pending {
        const GumboNode* node;
        uint32_t depth;
    };
    std::vector<Pending> pending;
    const GumboVector& top = tree.output().document->v.document.children;
    for (unsigned i = top.length; i-- > 0;) pending.push_back({static_cast<const GumboNode*>(top.data[i]), 1});
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        appendNumber(out, depth);
        switch (node->type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboElement& element = node->v.element;
                out += static_cast<char>(MarkupNode::Kind::Element);
                appendField(out, tagName(element));
                appendNumber(out, element.attributes.length);
                for (unsigned i = 0; i < element.attributes.length; ++i) {
                    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                    appendField(out, asciiLower(attribute->name));
                    appendField(out, attribute->value);
                }
                for (unsigned i = element.children.length; i-- > 0;) {
                    pending.push_back({static_cast<const GumboNode*>(element.children.data[i]), depth + 1});
                }
                break;
            }
            case GUMBO_NODE_COMMENT:
                out += static_cast<char>(MarkupNode::Kind::Comment);
                appendField(out, node->v.text.text);
                break;
            default:
                out += static_cast<char>(MarkupNode::Kind::Text);
                appendField(out, node->v.text.text);
                break;
        }
        if (out.size() > answerBytes) return {true, std::string()};
    }
    return outcome;
}

std::optional<std::vector<MarkupNode>> unflattenDocument(std::string_view answer, size_t pageBytes) {
    std::vector<MarkupNode> nodes;
    FrameReader cursor(answer);
    uint32_t deepest = 0;
    size_t made = 0;  // nodes that take a byte of the page
    while (!cursor.empty()) {
        MarkupNode node;
        char kind = 0;
        // A node is at most one level below the one before it.
        if (!cursor.number(node.depth) || node.depth == 0 || node.depth > deepest + 1 || !cursor.byte(kind)) {
            return std::nullopt;
        }
        node.kind = static_cast<MarkupNode::Kind>(kind);
        if (node.kind == MarkupNode::Kind::Element) {
            uint32_t count = 0;
            if (!cursor.field(node.name) || !cursor.number(count)) return std::nullopt;
            for (uint32_t i = 0; i < count; ++i) {
                std::string name, value;
                if (!cursor.field(name) || !cursor.field(value)) return std::nullopt;
                node.attributes.emplace_back(std::move(name), std::move(value));
            }
            deepest = node.depth;
        } else if (node.kind == MarkupNode::Kind::Text || node.kind == MarkupNode::Kind::Comment) {
            if (!cursor.field(node.text)) return std::nullopt;
            deepest = node.depth - 1;
        } else {
            return std::nullopt;
        }
        if ((node.kind != MarkupNode::Kind::Element || !isFormatting(node.name)) && ++made > pageBytes + IMPLIED_NODES) {
            return std::nullopt;
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

DocumentReading readDocument(std::string_view html, const std::function<bool()>& stopRequested) {
    DocumentReading reading;
    const ReaderResult result =
        runMarkupReader({"document", std::string(html)},
                        ReaderBudget::forLength(html.size(), DOCUMENT_ANSWER_PER_BYTE), stopRequested);
    if (!result.answer) {
        reading.refusal = result.refusal;
        reading.stopped = result.stopped;
        return reading;
    }
    reading.nodes = unflattenDocument(*result.answer, html.size());
    if (!reading.nodes) reading.refusal = "its reader's answer was malformed";
    return reading;
}

}  // namespace sys
