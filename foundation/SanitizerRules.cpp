/*
 * Answers what the sanitiser may keep: which elements each context allows, which elements are
 * void, what kind of value an attribute may hold, which characters a value may show without
 * quotes, and which relative addresses name a local picture. The sanitiser's writer and the check
 * of its answer both ask these functions.
 */
#include "foundation/SanitizerRules.h"

#include <algorithm>
#include <iterator>

#include "platform/system/Ascii.h"

namespace foundation::SanitizerRules {

namespace {

// Must stay sorted: contains finds names by binary search, and nothing here asserts the order.
constexpr std::string_view LAYOUT[] = {
    "abbr",  "align", "alt",     "bgcolor", "border",  "cellpadding", "cellspacing", "char",   "charoff",
    "class", "clear", "color",   "cols",    "colspan", "dir",         "face",        "headers", "height",
    "hspace", "lang", "noshade", "nowrap",  "rowspan", "rules",       "scope",       "size",   "span",
    "start", "summary", "title", "type",    "valign",  "vspace",      "width"};

template <size_t N>
bool contains(const std::string_view (&sorted)[N], std::string_view name) {
    return std::binary_search(std::begin(sorted), std::end(sorted), name);
}

bool isOption(std::string_view name) { return name == "option" || name == "optgroup"; }

}  // namespace

// Option elements are kept only in the Options context, and every other kept element only outside
// it.
bool isKeptElement(Element element, HtmlSanitizer::Context context) {
    if (element == NOT_KEPT) return false;
    // A list box holds its options alone, and only it.
    return isOption(ELEMENTS[element]) == (context == HtmlSanitizer::Context::Options);
}

bool isVoidElement(std::string_view name) {
    return name == "br" || name == "hr" || name == "img" || name == "col" || name == "wbr";
}

// Option elements take only their four attributes; href is an address only on a and src only on
// img, and each is refused on any other element.
Attribute attributeKind(std::string_view element, std::string_view name) {
    if (isOption(element)) {
        return name == "value" || name == "label" || name == "selected" || name == "disabled" ? Attribute::Plain
                                                                                              : Attribute::No;
    }
    if (name == "href") return element == "a" ? Attribute::Address : Attribute::No;
    if (name == "src") return element == "img" ? Attribute::Address : Attribute::No;
    return contains(LAYOUT, name) ? Attribute::Plain : Attribute::No;
}

bool isBareValueCharacter(char c) {
    return sys::isAsciiAlnum(c) || std::string_view("#%+,./:;?@_~!-").find(c) != std::string_view::npos;
}

// For example, with "pics/": "pics/a/b.png" passes, while "pics/../x" (a name starting with a
// dot), "pics/a//b" and "pics/a/" (an empty name) fail.
bool isLocalPicture(std::string_view address, std::string_view localPictures) {
    if (localPictures.empty() || !address.starts_with(localPictures)) return false;
    // Plain names of folders and of the file below it: nothing that leaves
    // it or names another scheme.
    std::string_view rest = address.substr(localPictures.size());
    while (true) {
        const size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        if (name.empty() || name.front() == '.') return false;
        for (char c : name) {
            if (!sys::isAsciiAlnum(c) && c != '-' && c != '_' && c != '.') return false;
        }
        if (slash == std::string_view::npos) return true;
        rest = rest.substr(slash + 1);
    }
}

}  // namespace foundation::SanitizerRules
