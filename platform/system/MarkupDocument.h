#pragma once
// A page's document tree as a reader answers it: its nodes flat, in
// document order, each with its depth below the document.

#include <cstdint>
#include <functional>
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
    bool stopped = false;  // none because the caller asked to stop
};

// Reads a page in a reader of its own; a stop (when given) ends the reading
// at once and refuses the page.
DocumentReading readDocument(std::string_view html, const std::function<bool()>& stopRequested = {});

// The reader's task: the page's nodes, or none when they would pass
// answerBytes.
ReaderOutcome flattenDocument(std::string_view html, size_t answerBytes);
// The nodes of such an answer for a page of pageBytes; none when it is
// malformed, or holds more nodes than such a page makes: every node takes a
// byte of the page at least, but for the document's implied html, head and
// body and the parser's copies of formatting elements (b, i, font...), which
// it makes anew in every paragraph they run into, as many as the answer's
// bound lets through.
std::optional<std::vector<MarkupNode>> unflattenDocument(std::string_view answer, size_t pageBytes);

}  // namespace sys
