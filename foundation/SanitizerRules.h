#pragma once
// What the sanitiser keeps, by name: the one list that its reader writes
// from and that the program which started the reader checks its answer
// against (HtmlSanitizer.h).

#include <string_view>

#include "foundation/HtmlSanitizer.h"

namespace foundation::SanitizerRules {

// Whether an element (its name in lower case) is kept, tag and all, in
// that context.
bool isKeptElement(std::string_view name, HtmlSanitizer::Context context);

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
