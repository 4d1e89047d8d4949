#pragma once
// How deep a browser's parser would nest outside markup, found without
// parsing it: one pass over the tags with a model of the tree builder's
// stack of open elements (end tags that a browser implies, void and raw
// text elements, the formatting elements it opens again after a misnested
// end tag, foreign content). The model never counts fewer open elements
// than the parser holds (the parser adds at most a table body and a row
// per table of its own), so markup cut where the model passes a bound
// never nests deeper in the parser; the parser's work per tag grows with
// that depth, and its tree is freed by recursion.

#include <gumbo.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

namespace sys {

// Deeper than any real page nests (the pages the suite reads stay below 30
// in this model), far below where the parser slows or its recursion
// threatens the stack.
constexpr size_t MARKUP_NESTING_LIMIT = 256;

// The length of the longest start of markup within which no more than
// maxDepth elements are open, and the formatting elements that text opens
// again stay few for its length: markup.size() when all of it fits, else
// the offset of the tag or text that would pass either bound. context is the element the
// markup is parsed inside as a fragment ("tbody", "select", "div"), or
// empty for a whole document.
size_t markupNestingCut(std::string_view markup, size_t maxDepth, std::string_view context = {});

// The markup with every "<![CDATA[" made a plain markup declaration (of the
// same length): gumbo 0.10 aborts on a CDATA section inside SVG or MathML
// in a table, and outside SVG and MathML the two read alike.
std::string withoutCdata(std::string_view markup);

// The parser's tree of markup, freed without walking it: gumbo frees its
// tree by recursion, one call per level.
class GumboTree {
public:
    GumboTree(const GumboOptions& options, std::string_view markup);
    ~GumboTree();
    GumboTree(const GumboTree&) = delete;
    GumboTree& operator=(const GumboTree&) = delete;

    const GumboOutput* output() const { return m_output; }

private:
    static void* allocate(void* self, size_t size);
    static void deallocate(void* self, void* block);

    std::unordered_set<void*> m_blocks;
    GumboOutput* m_output = nullptr;
};

}  // namespace sys
