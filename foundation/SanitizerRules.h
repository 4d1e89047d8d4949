#pragma once
// What the sanitiser keeps, by name: the one list that its reader writes
// from and that the program which started the reader checks its answer
// against (HtmlSanitizer.h).

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "foundation/HtmlSanitizer.h"

namespace foundation::SanitizerRules {

// Every element kept in some context, sorted. An element's number is its
// place here: a reader that holds many open keeps a byte for each.
inline constexpr std::string_view ELEMENTS[] = {
    "a",      "abbr",   "acronym", "address",  "b",      "bdi",    "bdo",    "big",      "blockquote", "br",
    "caption", "center", "cite",   "code",     "col",    "colgroup", "dd",   "del",      "dfn",        "div",
    "dl",     "dt",     "em",      "font",     "h1",     "h2",     "h3",     "h4",       "h5",         "h6",
    "hr",     "i",      "img",     "ins",      "kbd",    "li",     "mark",   "nobr",     "ol",         "optgroup",
    "option", "p",      "pre",     "q",        "s",      "samp",   "small",  "span",     "strike",     "strong",
    "sub",    "sup",    "table",   "tbody",    "td",     "tfoot",  "th",     "thead",    "tr",         "tt",
    "u",      "ul",     "var",     "wbr"};
static_assert(std::is_sorted(std::begin(ELEMENTS), std::end(ELEMENTS)), "numbers are found by a binary search");

using Element = uint8_t;
inline constexpr Element NOT_KEPT = std::size(ELEMENTS);

// The number of an element (its name in lower case); NOT_KEPT for one
// that no context keeps.
constexpr Element elementOf(std::string_view name) {
    const auto* at = std::lower_bound(std::begin(ELEMENTS), std::end(ELEMENTS), name);
    return at != std::end(ELEMENTS) && *at == name ? static_cast<Element>(at - std::begin(ELEMENTS)) : NOT_KEPT;
}

// Whether an element is kept, tag and all, in that context.
bool isKeptElement(Element element, HtmlSanitizer::Context context);
inline bool isKeptElement(std::string_view name, HtmlSanitizer::Context context) {
    return isKeptElement(elementOf(name), context);
}

// Elements without content or end tag.
bool isVoidElement(std::string_view name);

enum class Attribute { No, Plain, Address };

// What an attribute (names in lower case) of a kept element may hold.
Attribute attributeKind(std::string_view element, std::string_view name);

// Characters an attribute's value may hold without quotes.
bool isBareValueCharacter(char c);

// Whether an address names a picture below the relative folder
// localPictures (ending in "/") by plain names.
bool isLocalPicture(std::string_view address, std::string_view localPictures);

}  // namespace foundation::SanitizerRules
