#include "platform/system/GumboTree.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/system/MarkupReader.h"

namespace sys {

namespace {

// gumbo writes through what its allocator answers without a check.
void* allocate(void*, size_t size) {
    void* block = std::malloc(size);
    if (block == nullptr) ::_exit(READER_OUT_OF_MEMORY);
    return block;
}

void deallocate(void*, void* block) { std::free(block); }

}  // namespace

GumboTree::GumboTree(std::string_view markup, const GumboOptions& options) : m_markup(markup), m_options(options) {
    m_options.max_errors = 0;
    m_options.allocator = &allocate;
    m_options.deallocator = &deallocate;
    m_output = gumbo_parse_with_options(&m_options, m_markup.data(), m_markup.size());
}

GumboTree::~GumboTree() { gumbo_destroy_output(&m_options, m_output); }

}  // namespace sys
