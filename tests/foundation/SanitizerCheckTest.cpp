// The check of a reader's answer places tables as a browser does: where a
// table's start would end the table it stands in, and the page's own end
// tags after the value would then close the page's cells, the answer is
// refused.

#include "foundation/SanitizerCheck.h"

#include <gtest/gtest.h>

using foundation::HtmlSanitizer;
using Context = HtmlSanitizer::Context;

namespace {

TEST(SanitizerCheck, ATableStartsOnlyInFlowContentOrACell) {
    const struct {
        Context context;
        const char* opening;
        const char* answer;
        bool accepted;
    } cases[] = {
        {Context::Block, "", "<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>", true},
        {Context::Block, "", "<div><center><table></table></center></div>", true},
        {Context::Block, "", "<table><td><b><table></table></b></td><caption><table></table></caption></table>", true},
        {Context::Block, "<table><tr><td>", "<div><table></table></div>", true},
        {Context::Block, "<table><tr>", "<td><table></table></td>", true},
        {Context::Block, "<table>", "</table><table></table>", true},
        {Context::TableRows, "", "<tr><th><table></table></th></tr>", true},
        // Directly in a table, its body, a row or a column group, implied or
        // not, and in flow content that a table puts in front of itself.
        {Context::Block, "", "<table><table></table><tr><td>high 75</td></tr></table>", false},
        {Context::Block, "", "<table><tbody><table></table></tbody></table>", false},
        {Context::Block, "", "<table><tr><table></table></tr></table>", false},
        {Context::Block, "", "<table><colgroup><table></table></colgroup></table>", false},
        {Context::Block, "", "<table><td>x</td><table></table></table>", false},
        {Context::Block, "", "<table><tr><div><table></table></div></tr></table>", false},
        {Context::TableRows, "", "<table></table>", false},
        {Context::TableRows, "", "<center><table></table></center>", false},
        {Context::Block, "<table>", "<table></table>", false},
        {Context::Block, "<table>", "text<b><table></table></b>", false},
        {Context::Block, "<table><tr>", "<table></table>", false},
        {Context::Block, "<table><tr><td>", "</td><table></table>", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::SanitizerCheck::accepts(c.answer, c.context, c.opening), c.accepted)
            << c.opening << c.answer;
    }
}

}  // namespace
