// Outside markup over the sanitiser: each family of hostile markup loses
// what runs or reaches elsewhere, the layout around it stays, and the
// output is its own sanitised form.

#include "foundation/HtmlSanitizer.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using foundation::HtmlSanitizer;
using Context = HtmlSanitizer::Context;

namespace {

struct Case {
    const char* what;
    Context context;
    const char* in;
    const char* out;
};

const Case CASES[] = {
    // Sound layout comes out as it went in.
    {"details rows", Context::TableRows,
     "<tr class=d><td>&nbsp;Member Since</td><td class=r>&nbsp;<b>Jan</b> 2001<br></td></tr>",
     "<tr class=d><td>&nbsp;Member Since</td><td class=r>&nbsp;<b>Jan</b> 2001<br></td></tr>"},
    {"fonts, pictures and links", Context::Block,
     "<font color=#FF0000 face=\"Tahoma\">x</font><a href=\"https://a.example/?q=1\"><img src=http://a.example/p.gif "
     "border=0></a>",
     "<font color=#FF0000 face=\"Tahoma\">x</font><a href=\"https://a.example/?q=1\"><img src=http://a.example/p.gif "
     "border=0></a>"},
    // Script elements, in every spelling.
    {"script", Context::Block, "a<script>fetch('file:///etc/passwd')</script>b<SCRIPT SRC=//x.example/a.js></SCRIPT>",
     "ab"},
    {"script in a row", Context::TableRows, "<tr><td>1<script>alert(1)</script></td></tr><script>alert(2)</script>",
     "<tr><td>1</td></tr>"},
    {"style", Context::Block, "<style>@import 'http://x.example/a.css'</style><p style=\"background:url(x)\">p</p>",
     "<p>p</p>"},
    // Event attributes.
    {"event attributes", Context::Block,
     "<img src=x onerror=alert(1)><b onmouseover=\"alert(1)\" ONCLICK='x'>b</b><body onload=alert(1)>",
     "<img><b>b</b>"},
    // Addresses that run script or carry a document.
    {"javascript and data links", Context::Block,
     "<a href=\"javascript:alert(1)\">1</a><a href=\" JaVa&#x09;ScRiPt:alert(1)\">2</a>"
     "<a href=\"data:text/html,<script>alert(1)</script>\">3</a><img src=\"data:image/png;base64,AA\">"
     "<a href=\"file:///etc/passwd\">4</a><a href=\"Roamledger.settings\">5</a><a href=\"&#104;ttp://ok.example/\">6</a>",
     "<a>1</a><a>2</a><a>3</a><img><a>4</a><a>5</a><a href=\"http://ok.example/\">6</a>"},
    // Frames, objects, forms and meta.
    {"frames and srcdoc", Context::Block,
     "<iframe srcdoc=\"<script>alert(1)</script>\"></iframe><frameset><frame src=x></frameset>"
     "<object data=x><embed src=x></object><meta http-equiv=refresh content=\"0;url=javascript:x\">c",
     "c"},
    {"forms", Context::Block,
     "<form action=http://x.example/><input name=p value=1><button>b</button><select><option>o</select>t</form>",
     "t"},
    // Foreign content, where the parser's rules differ.
    {"svg and mathml", Context::Block,
     "<svg><script>alert(1)</script><a xlink:href=javascript:alert(1)><text>t</text></a></svg>"
     "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>",
     ""},
    {"svg breaking out", Context::Block, "<svg></p><style><a id=\"</style><img src=1 onerror=alert(1)>\">", ""},
    // A CDATA section is read as written.
    {"cdata in a title", Context::Block, "<span title=\"<![CDATA[x]]>\">s</span>",
     "<span title=\"&lt;![CDATA[x]]&gt;\">s</span>"},
    // Broken markup and the places where parsers differ. What the markup
    // leaves open closes within it: a page it is put into holds it whole.
    {"unclosed and misnested", Context::Block, "<b><i>x</b>y</i><table><tr><td>z<td>w",
     "<b><i>x</i></b><i>y</i><table><tr><td>z</td><td>w</td></tr></table>"},
    {"unclosed link after rows", Context::TableRows, "<tr class=d><td>x</td></tr><a href=http://evil/>text",
     "<tr class=d><td>x</td></tr><a href=http://evil/>text</a>"},
    {"raw text elements", Context::Block, "<title><img src=x onerror=alert(1)></title><textarea><b>t</textarea>"
     "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript><xmp><script></xmp>",
     ""},
    {"comments and attribute tricks", Context::Block,
     "<!--<img src=x onerror=alert(1)>--><a title=\"x' onmouseover='alert(1)\" href=http://a.example/>a</a>",
     "<a title=\"x&#x27; onmouseover=&#x27;alert(1)\" href=http://a.example/>a</a>"},
    // Entities stay text.
    {"entities", Context::Block, "&lt;script&gt;alert(1)&lt;/script&gt; &amp;amp; &#39;&quot; &copy;&nbsp;",
     "&lt;script>alert(1)&lt;/script> &amp;amp; '\" \xC2\xA9&nbsp;"},
};

TEST(HtmlSanitizer, HostileMarkupLosesWhatRunsAndKeepsItsLayout) {
    for (const Case& c : CASES) {
        const std::string out = HtmlSanitizer::sanitize(c.in, c.context);
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_EQ(HtmlSanitizer::sanitize(out, c.context), out) << c.what;
    }
}

TEST(HtmlSanitizer, PiecesOfAPageKeepTheirPlaceAndTheSuitesPictures) {
    struct Piece {
        const char* opening;
        const char* in;
        const char* out;
    };
    const Piece pieces[] = {
        // Cells and rows that close the cell they start in.
        // What the piece opens closes within it.
        {"<table><tr><td>", "<img src=images/w/temp/a.gif> Today</td></tr><tr><td onclick=x>Tonight</td></tr><tr>",
         "<img src=images/w/temp/a.gif> Today</td></tr><tr><td>Tonight</td></tr><tr></tr>"},
        {"<table><tr>", "<td>DOW<script>x</script></td><td>S&amp;P<a href=http://a.example/>", "<td>DOW</td><td>S&amp;P<a href=http://a.example/></a></td>"},
        // Pictures of the suite's folder only, by plain names.
        {"", "<img src=images/w/../../Roamledger.settings><img src=images/w/.x.gif><img src=images/wx.gif>"
             "<img src=\"images/w/a b.gif\"><img src=images/w/b.png>",
         "<img><img><img><img><img src=images/w/b.png>"},
        // Text that a table puts in front of itself does not fit after the
        // opening.
        {"<table>", "text<tr><td>x", "textx"},
    };
    for (const Piece& piece : pieces) {
        EXPECT_EQ(HtmlSanitizer::sanitizeAfter(piece.opening, piece.in, "images/w/"), piece.out) << piece.in;
    }
}

// Markup that gumbo builds deeper with every repeat, or takes quadratic
// time over, is refused whole within its budget, with one log line naming
// its source, whatever the shape.
TEST(HtmlSanitizer, MarkupOverItsParsingBudgetIsRefusedWhole) {
    const struct {
        const char* source;
        const char* head;
        const char* unit;
        const char* tail;
    } families[] = {
        {"ruby", "", "<ruby><p><rt>", ""},
        {"reopened", "", "<p><b></p><br>", ""},
#ifndef RL_SANITIZED
        // Four seconds and a half: within the time a sanitizer build's reader has.
        {"noahs-ark", "", "<b><b><b><b></b></b></b><x></b>", ""},
#endif
        {"isindex", "", "<p><isindex><x>", ""},
        {"noscript", "", "<noscript><font size=3></noscript>", ""},
        {"headings", "", "<code><h2></br><p/>", ""},
        {"math", "<div><math>", "<table><mi>", ""},
        {"attributes", "<p", " a%zu", ">"},
        // Text under a deep tree: gumbo allocates nothing for seconds.
        {"text", "", "<div>", "<b>"},
    };
    std::vector<std::thread> parses;
    std::vector<std::string> outs(std::size(families));
    rltest::LogCapture log;
    for (size_t f = 0; f < std::size(families); ++f) {
        const auto& family = families[f];
        std::string markup = family.head;
        char unit[64];
        for (size_t i = 0; markup.size() < (1u << 20); ++i) {
            std::snprintf(unit, sizeof unit, family.unit, i);
            markup += unit;
        }
        markup += family.tail;
        markup.append((2u << 20) - markup.size(), 'x');
        parses.emplace_back([&outs, f, markup = std::move(markup), source = family.source] {
            outs[f] = HtmlSanitizer::sanitize(markup, Context::Block, {}, source);
        });
    }
    for (auto& parse : parses) parse.join();
    for (size_t f = 0; f < std::size(families); ++f) {
        EXPECT_TRUE(outs[f].empty()) << families[f].source << " kept " << outs[f].size() << " bytes";
        EXPECT_EQ(log.count(std::string(" bytes from ") + families[f].source + " refused: its "), 1u)
            << families[f].source;
    }
}

// Markup on which the parser fails an assertion, or whose tree repeats a
// piece many times over, is refused whole; the program goes on.
TEST(HtmlSanitizer, MarkupThatEndsOrSwellsItsReaderIsRefusedWhole) {
    rltest::LogCapture log;
    EXPECT_EQ(HtmlSanitizer::sanitize("<table><math><select><mi><select><td>", Context::Block, {}, "math"), "");
    EXPECT_EQ(HtmlSanitizer::sanitize("<table><svg><select><desc><select><tbody>", Context::Block, {}, "svg"), "");
    EXPECT_EQ(HtmlSanitizer::sanitize("<tr><td><table><math><select><mi><select><tr>", Context::TableRows, {}, "rows"),
              "");
    EXPECT_EQ(HtmlSanitizer::sanitizeAfter("<table><tr><td>", "<svg><select><desc><select><tbody>", {}, "after"), "");
    for (const char* source : {"math", "svg", "rows", "after"}) {
        EXPECT_EQ(log.count(std::string(" from ") + source + " refused: its reader ended on signal 6"), 1u)
            << source << "\n" << log.text();
    }
    // Each of 98 paragraphs opens the bold again, quotes and all.
    const std::string swelling = "<p><b title='" + std::string(50000, '"') + "'></p>" + [] {
        std::string paragraphs;
        for (int i = 0; i < 98; ++i) paragraphs += "<p>x</p>";
        return paragraphs;
    }();
    const std::string out = HtmlSanitizer::sanitize(swelling, Context::Block, {}, "swelling");
    EXPECT_LE(out.size(), 8u << 20);
    EXPECT_EQ(log.count("from swelling refused: its answer passed "), out.empty() ? 1u : 0u);
    EXPECT_EQ(HtmlSanitizer::sanitize("<b>still</b>"), "<b>still</b>");
}

// Ordinary markup is read whole, however many elements follow one another.
TEST(HtmlSanitizer, LongOrdinaryMarkupComesOutWhole) {
    std::string templated = "<template><b>t</b></template>", select = "<select>", forms;
    for (int i = 0; i < 400; ++i) templated += "<span>s</span>";
    for (int i = 0; i < 300; ++i) select += "<option><b>o</b>";
    for (int i = 0; i < 300; ++i) forms += "<form>f";
    rltest::LogCapture log;
    const std::string out = HtmlSanitizer::sanitize(templated + select + "</select>" + forms + "end");
    std::string expected;
    for (int i = 0; i < 400; ++i) expected += "<span>s</span>";
    EXPECT_EQ(out, expected + std::string(300, 'f') + "end");
    // Dense markup, a megabyte of it, and its text after.
    std::string dense;
    for (int i = 0; i < 250000; ++i) dense += "<p>a";
    const std::string denseOut = HtmlSanitizer::sanitize(dense + "forecast");
    EXPECT_EQ(denseOut.size(), 250000u * 8 + 8);
    EXPECT_TRUE(denseOut.ends_with("<p>aforecast</p>"));
    EXPECT_EQ(log.text(), "");
}

// A reader that was taken over answers what it likes: an answer the
// sanitiser would not write is refused whole, with its log line, and one it
// would write is taken as it stands.
TEST(HtmlSanitizer, AnAnswerThatIsNotTheSanitisersIsRefused) {
    const std::string reader = std::getenv("RL_MARKUP_READER");
    ::setenv("RL_MARKUP_READER", ECHO_READER, 1);
    rltest::LogCapture log;
    const struct {
        const char* source;
        Context context;
        const char* opening;
        const char* answer;
    } refused[] = {
        {"script", Context::Block, "", "<b>text</b><script>fetch('file:///etc/passwd')</script>"},
        {"event", Context::Block, "", "<img src=http://a.example/p.gif onerror=alert(1)>"},
        {"link", Context::Block, "", "<a href=\" javascript:alert(1)\">x</a>"},
        {"frame", Context::Block, "", "<iframe src=http://a.example/></iframe>"},
        {"open", Context::Block, "", "<table><tr><td><div><span>text"},
        {"closing the cell", Context::Block, "", "</td></tr><b>x</b>"},
        {"cell out of place", Context::Block, "", "<td>x</td>"},
        {"open after", Context::Block, "<table><tr><td>", "</td></tr></table><b>x"},
        {"quote", Context::Block, "", "<span title=\"a\" onclick=\"x\">s</span>"},
        {"comment", Context::TableRows, "", "<tr><td>x<!--</td></tr>--></td></tr>"},
        {"option", Context::Options, "", "<option>a</option><b>x</b>"},
    };
    for (const auto& c : refused) {
        const std::string out = *c.opening ? HtmlSanitizer::sanitizeAfter(c.opening, c.answer, {}, c.source)
                                           : HtmlSanitizer::sanitize(c.answer, c.context, {}, c.source);
        EXPECT_EQ(out, "") << c.source;
        EXPECT_EQ(log.count(std::string(" from ") + c.source + " refused: its reader's answer was not the sanitiser's"),
                  1u)
            << c.source;
    }
    const std::string link = "<b>x</b><a href=\"https://a.example/?q=1&amp;r=2\">&lt;a> &amp;&nbsp;</a>";
    EXPECT_EQ(HtmlSanitizer::sanitize(link), link);
    EXPECT_EQ(HtmlSanitizer::sanitize("<td>a</td></tr><tr><td>b</td></tr>", Context::TableRows),
              "<td>a</td></tr><tr><td>b</td></tr>");
    EXPECT_EQ(HtmlSanitizer::sanitizeAfter("<table><tr>", "<td>a</td></tr></table><img src=pics/a.gif>", "pics/"),
              "<td>a</td></tr></table><img src=pics/a.gif>");
    ::setenv("RL_MARKUP_READER", reader.c_str(), 1);
    EXPECT_EQ(log.count("refused"), std::size(refused));
}

}  // namespace
