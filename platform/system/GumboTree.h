#pragma once
// The parser's tree of a piece of markup, for the reader process (and the
// fuzz targets that drive its code). Outside markup is parsed nowhere else:
// the parser has no bound of its own and fails assertions on some markup, so
// only a confined process of its own runs it (MarkupReader.h).

#include <gumbo.h>

#include <string_view>

namespace sys {

class GumboTree {
public:
    // Parses the markup as written, keeping no parse errors (each would keep
    // a copy of the stack of open elements). Memory that runs out ends the
    // process as a reader says so.
    GumboTree(std::string_view markup, const GumboOptions& options);
    ~GumboTree();
    GumboTree(const GumboTree&) = delete;
    GumboTree& operator=(const GumboTree&) = delete;

    const GumboOutput& output() const { return *m_output; }
    // The markup as parsed: the tree's original texts point into it.
    std::string_view markup() const { return m_markup; }

private:
    std::string_view m_markup;
    GumboOptions m_options;
    GumboOutput* m_output;
};

}  // namespace sys
