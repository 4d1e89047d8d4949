#pragma once
// A page's document tree as a reader answers it: its nodes flat, in
// document order, each with its depth below the document.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system/MarkupReader.h"

namespace sys {

struct MarkupNode {
    enum class Kind : char { Element = 'E', Text = 'T', Comment = 'C' };

    uint32_t depth = 1;  // 1 for the document's own children
    Kind kind = Kind::Element;
    std::string name;  // elements: the tag name in lower case
    std::vector<std::pair<std::string, std::string>> attributes;  // names lower case, source order
    std::string text;  // text and comments
};

struct DocumentReading {
    std::optional<std::vector<MarkupNode>> nodes;
    std::string refusal;  // why there are none, as a log line ends
};

// Reads a page in a reader of its own.
DocumentReading readDocument(std::string_view html);

// The reader's task: the page's nodes, or none when they would pass
// answerBytes.
ReaderOutcome flattenDocument(std::string_view html, size_t answerBytes);
// The nodes of such an answer; none when it is malformed.
std::optional<std::vector<MarkupNode>> unflattenDocument(std::string_view answer);

}  // namespace sys
