#include "platform/system/MarkupNesting.h"

#include "platform/system/Ascii.h"

#include <gumbo.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace sys {

namespace {

// What the tree builder's rules need to know of an open element. Where the
// model is unsure it keeps an element open rather than closing it: it may
// count more than the parser holds, never fewer.
enum : unsigned {
    SPECIAL = 1u << 0,     // stops the walk of an unknown end tag
    SCOPE = 1u << 1,       // bounds "in scope"
    FORMATTING = 1u << 2,  // reopened after a misnested end tag
    MARKER = 1u << 3,      // bounds the formatting elements reopened
    FOREIGN = 1u << 4,     // SVG or MathML
    HTML_POINT = 1u << 5,  // foreign element whose content is HTML
    TEXT_POINT = 1u << 6,  // MathML text integration point
    ROOT = 1u << 7,        // the document or the fragment's context
};

constexpr size_t NAME_KEPT = 64;

struct Entry {
    GumboTag tag;
    unsigned flags;
    bool listed;         // among the active formatting elements
    size_t key;          // a formatting element's attributes as written
    GumboTag ns;         // GUMBO_TAG_SVG or GUMBO_TAG_MATH for foreign elements
    std::string name;    // a foreign element's name, lower case
};

bool in(GumboTag tag, std::initializer_list<GumboTag> tags) {
    for (GumboTag t : tags) {
        if (t == tag) return true;
    }
    return false;
}

bool isFormatting(GumboTag t) {
    return in(t, {GUMBO_TAG_A, GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_CODE, GUMBO_TAG_EM, GUMBO_TAG_FONT, GUMBO_TAG_I,
                  GUMBO_TAG_NOBR, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG, GUMBO_TAG_TT,
                  GUMBO_TAG_U});
}

bool isSpecial(GumboTag t) {
    switch (t) {
        case GUMBO_TAG_ADDRESS: case GUMBO_TAG_APPLET: case GUMBO_TAG_AREA: case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_ASIDE: case GUMBO_TAG_BASE: case GUMBO_TAG_BASEFONT: case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_BODY: case GUMBO_TAG_BR: case GUMBO_TAG_BUTTON:
        case GUMBO_TAG_CAPTION: case GUMBO_TAG_CENTER: case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP:
        case GUMBO_TAG_DD: case GUMBO_TAG_DETAILS: case GUMBO_TAG_DIR: case GUMBO_TAG_DIV: case GUMBO_TAG_DL:
        case GUMBO_TAG_DT: case GUMBO_TAG_EMBED: case GUMBO_TAG_FIELDSET: case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_FIGURE: case GUMBO_TAG_FOOTER: case GUMBO_TAG_FORM: case GUMBO_TAG_FRAME:
        case GUMBO_TAG_FRAMESET: case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4:
        case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_HEAD: case GUMBO_TAG_HEADER: case GUMBO_TAG_HGROUP:
        case GUMBO_TAG_HR: case GUMBO_TAG_HTML: case GUMBO_TAG_IFRAME: case GUMBO_TAG_IMG: case GUMBO_TAG_IMAGE:
        case GUMBO_TAG_INPUT: case GUMBO_TAG_ISINDEX: case GUMBO_TAG_KEYGEN: case GUMBO_TAG_LI: case GUMBO_TAG_LINK:
        case GUMBO_TAG_LISTING: case GUMBO_TAG_MAIN: case GUMBO_TAG_MARQUEE: case GUMBO_TAG_MENU:
        case GUMBO_TAG_MENUITEM: case GUMBO_TAG_META: case GUMBO_TAG_NAV: case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_OBJECT: case GUMBO_TAG_OL: case GUMBO_TAG_P:
        case GUMBO_TAG_PARAM: case GUMBO_TAG_PLAINTEXT: case GUMBO_TAG_PRE: case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_SECTION: case GUMBO_TAG_SELECT: case GUMBO_TAG_SOURCE: case GUMBO_TAG_STYLE:
        case GUMBO_TAG_SUMMARY: case GUMBO_TAG_TABLE: case GUMBO_TAG_TBODY: case GUMBO_TAG_TD: case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_TFOOT: case GUMBO_TAG_TH: case GUMBO_TAG_THEAD: case GUMBO_TAG_TITLE:
        case GUMBO_TAG_TR: case GUMBO_TAG_TRACK: case GUMBO_TAG_UL: case GUMBO_TAG_WBR: case GUMBO_TAG_XMP:
            return true;
        default:
            return false;
    }
}

bool isHeading(GumboTag t) {
    return in(t, {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6});
}

// Start tags that close an open paragraph.
bool closesParagraph(GumboTag t) {
    return isHeading(t) ||
           in(t, {GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_CENTER,
                  GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL, GUMBO_TAG_FIELDSET,
                  GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER, GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP,
                  GUMBO_TAG_MENU, GUMBO_TAG_NAV, GUMBO_TAG_OL, GUMBO_TAG_P, GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY,
                  GUMBO_TAG_UL, GUMBO_TAG_PRE, GUMBO_TAG_LISTING, GUMBO_TAG_FORM, GUMBO_TAG_LI, GUMBO_TAG_DD,
                  GUMBO_TAG_DT, GUMBO_TAG_PLAINTEXT, GUMBO_TAG_HR, GUMBO_TAG_XMP, GUMBO_TAG_MAIN});
}

bool isVoid(GumboTag t) {
    return in(t, {GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BR, GUMBO_TAG_COL,
                  GUMBO_TAG_EMBED, GUMBO_TAG_FRAME, GUMBO_TAG_HR, GUMBO_TAG_IMAGE, GUMBO_TAG_IMG, GUMBO_TAG_INPUT,
                  GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK, GUMBO_TAG_MENUITEM, GUMBO_TAG_META, GUMBO_TAG_PARAM,
                  GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK, GUMBO_TAG_WBR});
}

// Elements whose content is text up to their own end tag.
bool isRawText(GumboTag t) {
    return in(t, {GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_XMP, GUMBO_TAG_IFRAME, GUMBO_TAG_NOEMBED,
                  GUMBO_TAG_NOFRAMES, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TITLE});
}

// Start tags that leave SVG or MathML for HTML (font only with some
// attributes).
bool leavesForeign(GumboTag t) {
    return isHeading(t) ||
           in(t, {GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY, GUMBO_TAG_BR, GUMBO_TAG_CENTER,
                  GUMBO_TAG_CODE, GUMBO_TAG_DD, GUMBO_TAG_DIV, GUMBO_TAG_DL, GUMBO_TAG_DT, GUMBO_TAG_EM,
                  GUMBO_TAG_EMBED, GUMBO_TAG_HEAD, GUMBO_TAG_HR, GUMBO_TAG_I, GUMBO_TAG_IMG, GUMBO_TAG_LI,
                  GUMBO_TAG_LISTING, GUMBO_TAG_MENU, GUMBO_TAG_META, GUMBO_TAG_NOBR, GUMBO_TAG_OL, GUMBO_TAG_P,
                  GUMBO_TAG_PRE, GUMBO_TAG_RUBY, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_SPAN, GUMBO_TAG_STRONG,
                  GUMBO_TAG_STRIKE, GUMBO_TAG_SUB, GUMBO_TAG_SUP, GUMBO_TAG_TABLE, GUMBO_TAG_TT, GUMBO_TAG_U,
                  GUMBO_TAG_UL, GUMBO_TAG_VAR});
}

bool isTableContext(GumboTag t) {
    return in(t, {GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_TR});
}

struct Tag {
    bool end = false;
    bool selfClosing = false;
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    std::string name;           // lower case, at most NAME_KEPT characters
    bool longName = false;
    size_t key = 0;             // the attributes as written
    bool fontLeaves = false;    // color, face or size
    bool htmlEncoding = false;  // encoding text/html or application/xhtml+xml
    bool hiddenInput = false;   // type hidden
};

bool isTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

class Model {
public:
    Model(std::string_view markup, size_t maxDepth, std::string_view context)
        : m_in(markup), m_max(maxDepth), m_fragment(!context.empty()) {
        GumboTag root = context.empty() ? GUMBO_TAG_HTML : tagOf(context);
        m_stack.push_back({root, ROOT | SPECIAL | SCOPE, false, 0, GUMBO_TAG_HTML, {}});
    }

    size_t run();

private:
    static GumboTag tagOf(std::string_view name) {
        return gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
    }

    size_t depth() const { return m_stack.size() + m_pending.size(); }
    Entry& top() { return m_stack.back(); }
    bool foreign(const Entry& e) const { return (e.flags & FOREIGN) != 0; }
    bool html(const Entry& e, GumboTag t) const { return !foreign(e) && !(e.flags & ROOT) && e.tag == t; }
    // Only popTo closes markers (cells, captions, objects, templates).
    size_t markers() const { return m_markers; }

    // Index of the nearest open HTML element t in scope, or npos. The
    // extra tags bound the scope as well.
    size_t inScope(GumboTag t, std::initializer_list<GumboTag> extra = {}, bool tableScope = false) const {
        for (size_t i = m_stack.size(); i-- > 0;) {
            const Entry& e = m_stack[i];
            if (e.flags & ROOT) return std::string_view::npos;
            if (html(e, t)) return i;
            if (tableScope) {
                if (!foreign(e) && in(e.tag, {GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE, GUMBO_TAG_HTML})) break;
            } else if ((e.flags & SCOPE) || (!foreign(e) && in(e.tag, extra))) {
                break;
            }
        }
        return std::string_view::npos;
    }

    // Closes the elements from index up: formatting elements above it that
    // no marker closes stay active and come back at the next content.
    void popTo(size_t index) {
        bool marked = (m_stack[index].flags & MARKER) != 0;
        std::vector<Entry> kept;
        for (size_t i = index; i < m_stack.size(); ++i) {
            if (m_stack[i].flags & MARKER) --m_markers;
        }
        for (size_t i = index + 1; i < m_stack.size(); ++i) {
            Entry& e = m_stack[i];
            if (e.flags & MARKER) marked = true;
            if (!marked && e.listed) kept.push_back(std::move(e));
        }
        m_stack.resize(index);
        if (marked) dropPendingAbove(markers());
        const size_t segment = markers();
        for (Entry& e : kept) m_pending.push_back({std::move(e), segment});
    }

    void dropPendingAbove(size_t segment) {
        std::erase_if(m_pending, [&](const Pending& p) { return p.segment > segment; });
    }

    void reconstruct() {
        if (m_pending.empty()) return;
        const size_t segment = markers();
        std::vector<Pending> rest;
        for (Pending& p : m_pending) {
            if (p.segment == segment) {
                ++m_reopened;
                m_stack.push_back(std::move(p.entry));
            } else {
                rest.push_back(std::move(p));
            }
        }
        m_pending = std::move(rest);
    }

    // At most three identical formatting elements stay active after the
    // last marker.
    void noahsArk(const Tag& tag) {
        size_t same = 0;
        size_t first = 0;
        for (size_t i = m_stack.size(); i-- > 0;) {
            Entry& e = m_stack[i];
            if (e.flags & MARKER) break;
            if (e.listed && e.tag == tag.tag && e.key == tag.key) {
                ++same;
                first = i;
            }
        }
        if (same >= 3) m_stack[first].listed = false;
    }

    // The end of a formatting element (also a new link or nobr while one
    // is active).
    void closeFormatting(GumboTag t, bool endTag) {
        const size_t segment = markers();
        for (size_t i = m_pending.size(); i-- > 0;) {
            if (m_pending[i].segment == segment && m_pending[i].entry.tag == t) {
                m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
        for (size_t i = m_stack.size(); i-- > 0;) {
            Entry& e = m_stack[i];
            if (e.flags & (MARKER | ROOT)) break;
            if (!e.listed || !html(e, t)) continue;
            if (inScope(t) != i) return;
            bool blocked = false;
            for (size_t j = i + 1; j < m_stack.size(); ++j) blocked = blocked || (m_stack[j].flags & SPECIAL);
            if (blocked) {
                // The parser moves what follows into a copy of it.
                m_stack.erase(m_stack.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                e.listed = false;
                popTo(i);
            }
            return;
        }
        if (endTag) otherEndTag(t);
    }

    void otherEndTag(GumboTag t) {
        for (size_t i = m_stack.size(); i-- > 0;) {
            const Entry& e = m_stack[i];
            if (e.flags & ROOT) return;
            if (html(e, t)) {
                popTo(i);
                return;
            }
            if (e.flags & SPECIAL) return;
        }
    }

    void closeParagraph() {
        const size_t p = inScope(GUMBO_TAG_P, {GUMBO_TAG_BUTTON});
        if (p != std::string_view::npos) popTo(p);
    }

    bool inSelect() const { return mode() == GUMBO_TAG_SELECT; }

    size_t selectIndex() const {
        for (size_t i = m_stack.size(); i-- > 0;) {
            if (m_stack[i].flags & ROOT) return std::string_view::npos;
            if (html(m_stack[i], GUMBO_TAG_SELECT)) return i;
        }
        return std::string_view::npos;
    }

    bool tableBelow(size_t index) const {
        for (size_t i = index; i-- > 0;) {
            const Entry& e = m_stack[i];
            if (!foreign(e) && in(e.tag, {GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT,
                                          GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_CAPTION})) {
                return true;
            }
            if (e.flags & ROOT) return false;
        }
        return false;
    }

    // Index above which a row, cell or section start tag clears the stack,
    // or npos where the parser ignores it. With through, a cell or row of
    // that kind is closed as well.
    size_t tableClearing(std::initializer_list<GumboTag> closed, std::initializer_list<GumboTag> context) const {
        for (size_t i = m_stack.size(); i-- > 0;) {
            const Entry& e = m_stack[i];
            if (e.flags & ROOT) return in(e.tag, context) ? i + 1 : std::string_view::npos;
            if (foreign(e)) continue;
            if (in(e.tag, closed)) return i;
            if (in(e.tag, context)) return i + 1;
            // A template takes any row or cell.
            if (e.tag == GUMBO_TAG_TEMPLATE) return m_stack.size();
        }
        return std::string_view::npos;
    }

    void push(const Tag& tag, unsigned flags) {
        Entry e{tag.tag, flags, false, tag.key, GUMBO_TAG_HTML, {}};
        if (flags & FOREIGN) e.name = tag.longName ? std::string() : tag.name;
        if (!(flags & FOREIGN)) {
            if (isSpecial(tag.tag)) e.flags |= SPECIAL;
            if (in(tag.tag, {GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TD,
                             GUMBO_TAG_TH, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE})) {
                e.flags |= SCOPE;
            }
            if (in(tag.tag, {GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_MARQUEE,
                             GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE})) {
                e.flags |= MARKER;
            }
            if (isFormatting(tag.tag)) {
                noahsArk(tag);
                e.listed = true;
            }
        }
        if (e.flags & MARKER) ++m_markers;
        m_stack.push_back(std::move(e));
    }

    bool htmlRulesFor(const Tag& tag) const {
        const Entry& current = m_stack.back();
        if (!foreign(current)) return true;
        if ((current.flags & TEXT_POINT) && tag.tag != GUMBO_TAG_MGLYPH && tag.tag != GUMBO_TAG_MALIGNMARK) return true;
        if (current.ns == GUMBO_TAG_MATH && current.tag == GUMBO_TAG_ANNOTATION_XML && tag.tag == GUMBO_TAG_SVG) {
            return true;
        }
        return (current.flags & HTML_POINT) != 0;
    }

    // Past the text of a raw text element, up to its end tag, which closes
    // it. Script text may hold its own end tag inside "<!--<script>".
    void skipRawText(GumboTag t);

    // The entry that decides how the parser reads a tag: the nearest cell,
    // row, table part, table, select or template (elements that a table
    // puts in front of itself stay on the stack above it).
    GumboTag mode() const {
        for (size_t i = m_stack.size(); i-- > 0;) {
            const Entry& e = m_stack[i];
            if (e.flags & ROOT) return e.tag;
            if (!foreign(e) && in(e.tag, {GUMBO_TAG_SELECT, GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_TR, GUMBO_TAG_TBODY,
                                          GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_CAPTION, GUMBO_TAG_COLGROUP,
                                          GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE, GUMBO_TAG_BODY})) {
                return e.tag;
            }
        }
        return GUMBO_TAG_BODY;
    }

    bool templateOpen() const {
        for (const Entry& e : m_stack) {
            if (!foreign(e) && e.tag == GUMBO_TAG_TEMPLATE) return true;
        }
        return false;
    }

    void text(std::string_view text) {
        if (m_inFrameset) return;
        reconstruct();
        for (char c : text) {
            if (!isTagSpace(c) && c != '\0') m_framesetOk = false;
        }
    }

    // Returns false where the markup is cut before this tag.
    bool startTag(const Tag& tag);
    void endTag(const Tag& tag);
    void foreignElement(const Tag& tag, GumboTag ns);

    struct Pending {
        Entry entry;
        size_t segment;
    };

    std::string_view m_in;
    size_t m_max;
    // In a fragment, the parser keeps HTML start tags inside SVG and MathML.
    bool m_fragment;
    // A document's frameset replaces its body while nothing but its head
    // came before; then only framesets nest, and no other element's text
    // is raw.
    bool m_framesetOk = true;
    bool m_inFrameset = false;
    // Templates, and SVG or MathML among a table's rows, put the parser in
    // states this model does not follow. From there on every start tag
    // counts as one more open element, wherever it stands.
    bool m_blind = false;
    std::vector<Entry> m_stack;
    std::vector<Pending> m_pending;
    size_t m_markers = 0;
    size_t m_reopened = 0;
};

void Model::foreignElement(const Tag& tag, GumboTag ns) {
    unsigned flags = FOREIGN;
    if (ns == GUMBO_TAG_SVG) {
        flags |= tag.name == "foreignobject" || tag.name == "desc" || tag.name == "title" ? HTML_POINT | SCOPE | SPECIAL
                                                                                          : 0;
    } else if (tag.name == "mi" || tag.name == "mo" || tag.name == "mn" || tag.name == "ms" || tag.name == "mtext") {
        flags |= TEXT_POINT | SCOPE | SPECIAL;
    } else if (tag.tag == GUMBO_TAG_ANNOTATION_XML) {
        flags |= SCOPE | SPECIAL | (tag.htmlEncoding ? HTML_POINT : 0);
    }
    push(tag, flags);
    m_stack.back().ns = ns;
}

bool Model::startTag(const Tag& tag) {
    const GumboTag t = tag.tag;
    if (t == GUMBO_TAG_TEMPLATE ||
        ((t == GUMBO_TAG_SVG || t == GUMBO_TAG_MATH) &&
         in(mode(), {GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_TR}))) {
        m_blind = true;
        push(tag, 0);
        return depth() <= m_max;
    }
    if (m_inFrameset) {
        if (t == GUMBO_TAG_FRAMESET) push(tag, 0);
        if (t == GUMBO_TAG_NOFRAMES) skipRawText(t);
        return depth() <= m_max;
    }
    if (htmlRulesFor(tag) && t == GUMBO_TAG_FRAMESET) {
        // Elsewhere than at the start of a document the parser ignores it.
        if (m_fragment || !m_framesetOk || templateOpen()) return true;
        m_stack.resize(1);
        m_pending.clear();
        m_markers = 0;
        m_inFrameset = true;
        return startTag(tag);
    }
    if (htmlRulesFor(tag) &&
        (in(t, {GUMBO_TAG_PRE, GUMBO_TAG_LISTING, GUMBO_TAG_LI, GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_BUTTON,
                GUMBO_TAG_APPLET, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TABLE, GUMBO_TAG_AREA, GUMBO_TAG_BR,
                GUMBO_TAG_EMBED, GUMBO_TAG_IMG, GUMBO_TAG_IMAGE, GUMBO_TAG_KEYGEN, GUMBO_TAG_WBR, GUMBO_TAG_HR,
                GUMBO_TAG_ISINDEX, GUMBO_TAG_TEXTAREA, GUMBO_TAG_XMP, GUMBO_TAG_IFRAME, GUMBO_TAG_SELECT,
                GUMBO_TAG_BODY}) ||
         (t == GUMBO_TAG_INPUT && !tag.hiddenInput))) {
        m_framesetOk = false;
    }
    if (!htmlRulesFor(tag)) {
        if (!m_fragment && (t == GUMBO_TAG_FONT ? tag.fontLeaves : leavesForeign(t))) {
            while (foreign(top()) && !(top().flags & (HTML_POINT | TEXT_POINT | ROOT))) m_stack.pop_back();
            return startTag(tag);
        }
        if (tag.selfClosing) return true;
        foreignElement(tag, top().ns);
        return depth() <= m_max;
    }
    if (inSelect()) {
        const size_t select = selectIndex();
        if (t == GUMBO_TAG_OPTION || t == GUMBO_TAG_OPTGROUP) {
            if (html(top(), GUMBO_TAG_OPTION)) m_stack.pop_back();
            if (t == GUMBO_TAG_OPTGROUP && html(top(), GUMBO_TAG_OPTGROUP)) m_stack.pop_back();
            push(tag, 0);
            return depth() <= m_max;
        }
        const bool closes = in(t, {GUMBO_TAG_SELECT, GUMBO_TAG_INPUT, GUMBO_TAG_KEYGEN, GUMBO_TAG_TEXTAREA}) ||
                            (in(t, {GUMBO_TAG_CAPTION, GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT,
                                    GUMBO_TAG_THEAD, GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH}) &&
                             select != std::string_view::npos && tableBelow(select));
        if (closes && select != std::string_view::npos) {
            popTo(select);
            return t == GUMBO_TAG_SELECT ? true : startTag(tag);
        }
        // Script and template are read as elsewhere. The parser ignores the
        // rest; counted all the same, they never close anything.
        if (t == GUMBO_TAG_SCRIPT) {
            skipRawText(t);
            return true;
        }
        if (t != GUMBO_TAG_TEMPLATE) {
            Tag inert = tag;
            inert.tag = GUMBO_TAG_UNKNOWN;
            push(inert, 0);
            return depth() <= m_max;
        }
    }
    if (in(t, {GUMBO_TAG_HTML, GUMBO_TAG_BODY, GUMBO_TAG_HEAD})) return true;
    if (t == GUMBO_TAG_SVG || t == GUMBO_TAG_MATH) {
        reconstruct();
        if (tag.selfClosing) return true;
        foreignElement(tag, t);
        return depth() <= m_max;
    }
    if (isVoid(t)) {
        if (t == GUMBO_TAG_HR) closeParagraph();
        return true;
    }
    // Among a table's rows a form closes at once.
    if (t == GUMBO_TAG_FORM && in(mode(), {GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT,
                                           GUMBO_TAG_TR})) {
        return true;
    }
    if (closesParagraph(t)) {
        if (t == GUMBO_TAG_LI || t == GUMBO_TAG_DD || t == GUMBO_TAG_DT) {
            for (size_t i = m_stack.size(); i-- > 0;) {
                const Entry& e = m_stack[i];
                if (e.flags & ROOT) break;
                const bool same = t == GUMBO_TAG_LI ? html(e, GUMBO_TAG_LI)
                                                    : html(e, GUMBO_TAG_DD) || html(e, GUMBO_TAG_DT);
                if (same) {
                    popTo(i);
                    break;
                }
                if ((e.flags & SPECIAL) && !(!foreign(e) && in(e.tag, {GUMBO_TAG_ADDRESS, GUMBO_TAG_DIV, GUMBO_TAG_P}))) {
                    break;
                }
            }
        }
        closeParagraph();
        if (isHeading(t) && !foreign(top()) && isHeading(top().tag) && !(top().flags & ROOT)) m_stack.pop_back();
        if (t == GUMBO_TAG_XMP) {
            reconstruct();
            skipRawText(t);
            return true;
        }
        push(tag, 0);
        // The rest is text (in a template the parser may ignore it).
        if (t == GUMBO_TAG_PLAINTEXT && !templateOpen()) m_in = m_in.substr(m_in.size());
        return depth() <= m_max;
    }
    if (t == GUMBO_TAG_A || t == GUMBO_TAG_NOBR) closeFormatting(t, false);
    if (t == GUMBO_TAG_BUTTON) {
        const size_t button = inScope(GUMBO_TAG_BUTTON);
        if (button != std::string_view::npos) popTo(button);
    }
    if (t == GUMBO_TAG_TABLE && isTableContext(mode())) {
        // A table in a table's rows ends the table, or is ignored.
        const size_t table = inScope(GUMBO_TAG_TABLE, {}, true);
        if (table == std::string_view::npos) return true;
        popTo(table);
    }
    if (t == GUMBO_TAG_TD || t == GUMBO_TAG_TH) {
        const size_t at = tableClearing({GUMBO_TAG_TD, GUMBO_TAG_TH},
                                        {GUMBO_TAG_TR, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT,
                                         GUMBO_TAG_TABLE});
        if (at == std::string_view::npos) return true;
        if (at < m_stack.size()) popTo(at);
    } else if (t == GUMBO_TAG_TR) {
        const size_t at = tableClearing({GUMBO_TAG_TR}, {GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT,
                                                         GUMBO_TAG_TABLE});
        if (at == std::string_view::npos) return true;
        if (at < m_stack.size()) popTo(at);
    } else if (in(t, {GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_CAPTION, GUMBO_TAG_COLGROUP})) {
        const size_t at = tableClearing({}, {GUMBO_TAG_TABLE});
        if (at == std::string_view::npos) {
            // Among the rows of a fragment the cells and rows close; the
            // tag itself is ignored.
            const size_t row = tableClearing({GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH}, {});
            if (isTableContext(m_stack.front().tag) && row != std::string_view::npos) popTo(row);
            return true;
        }
        if (at < m_stack.size()) popTo(at);
    } else if (t == GUMBO_TAG_OPTION || t == GUMBO_TAG_OPTGROUP) {
        if (html(top(), GUMBO_TAG_OPTION)) m_stack.pop_back();
        reconstruct();
    } else if (!in(t, {GUMBO_TAG_TABLE, GUMBO_TAG_FRAMESET, GUMBO_TAG_TEMPLATE, GUMBO_TAG_NOSCRIPT}) &&
               !isRawText(t)) {
        reconstruct();
    }
    if (isRawText(t)) {
        skipRawText(t);
        return true;
    }
    push(tag, 0);
    return depth() <= m_max;
}

namespace {

// Whether text at i is "</" + name (any case) followed by a blank, "/" or
// ">" (or the end).
bool endTagAt(std::string_view in, size_t i, std::string_view name) {
    if (i + 2 + name.size() > in.size() || in[i] != '<' || in[i + 1] != '/') return false;
    if (!equalsIgnoreAsciiCase(in.substr(i + 2, name.size()), name)) return false;
    const size_t after = i + 2 + name.size();
    return after == in.size() || isTagSpace(in[after]) || in[after] == '/' || in[after] == '>';
}

// Whether text at i is "<script" (any case) followed by a blank, "/" or ">".
bool scriptOpenAt(std::string_view in, size_t i) {
    if (i + 7 >= in.size() || in[i] != '<' || !equalsIgnoreAsciiCase(in.substr(i + 1, 6), "script")) return false;
    return isTagSpace(in[i + 7]) || in[i + 7] == '/' || in[i + 7] == '>';
}

// Script text as the tokenizer reads it: its end tag counts, except inside
// "<!--" where a nested "<script" begins text that only its own end tag or
// "-->" ends.
size_t scriptEnd(std::string_view in) {
    enum { Data, Escaped, Dash, DashDash, Double, DoubleDash, DoubleDashDash } state = Data;
    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        switch (state) {
            case Data:
                if (endTagAt(in, i, "script")) return i;
                if (in.substr(i).starts_with("<!--")) {
                    state = DashDash;
                    i += 4;
                    continue;
                }
                break;
            case Escaped:
            case Dash:
            case DashDash:
                if (c == '<') {
                    if (endTagAt(in, i, "script")) return i;
                    if (scriptOpenAt(in, i)) {
                        state = Double;
                        i += 7;
                        continue;
                    }
                    state = Escaped;
                } else if (c == '-') {
                    state = state == Escaped ? Dash : DashDash;
                } else {
                    state = c == '>' && state == DashDash ? Data : Escaped;
                }
                break;
            default:
                if (c == '<') {
                    if (endTagAt(in, i, "script")) {
                        state = Escaped;
                        i += 8;
                        continue;
                    }
                    state = Double;
                } else if (c == '-') {
                    state = state == Double ? DoubleDash : DoubleDashDash;
                } else {
                    state = c == '>' && state == DoubleDashDash ? Data : Double;
                }
                break;
        }
        ++i;
    }
    return in.size();
}

}  // namespace

void Model::skipRawText(GumboTag t) {
    if (t == GUMBO_TAG_SCRIPT) {
        m_in = m_in.substr(scriptEnd(m_in));
        return;
    }
    const std::string_view name = gumbo_normalized_tagname(t);
    for (size_t at = m_in.find("</"); at != std::string_view::npos; at = m_in.find("</", at + 2)) {
        if (endTagAt(m_in, at, name)) {
            m_in = m_in.substr(at);
            return;
        }
    }
    m_in = m_in.substr(m_in.size());
}

void Model::endTag(const Tag& tag) {
    const GumboTag t = tag.tag;
    if (m_inFrameset) {
        if (t == GUMBO_TAG_FRAMESET && !(top().flags & ROOT)) m_stack.pop_back();
        return;
    }
    if (foreign(top()) && !(top().flags & ROOT)) {
        for (size_t i = m_stack.size(); i-- > 0;) {
            const Entry& e = m_stack[i];
            if (!foreign(e) || (e.flags & ROOT)) break;
            if (!tag.longName && !e.name.empty() && e.name == tag.name) {
                m_stack.resize(i);
                return;
            }
        }
        // An HTML element below: the end tag is read by the HTML rules.
    }
    if (inSelect()) {
        const size_t select = selectIndex();
        if (t == GUMBO_TAG_OPTION && html(top(), GUMBO_TAG_OPTION)) m_stack.pop_back();
        if (t == GUMBO_TAG_OPTGROUP) {
            if (html(top(), GUMBO_TAG_OPTION) && m_stack.size() > 1 &&
                html(m_stack[m_stack.size() - 2], GUMBO_TAG_OPTGROUP)) {
                m_stack.pop_back();
            }
            if (html(top(), GUMBO_TAG_OPTGROUP)) m_stack.pop_back();
        }
        const bool tableEnd = in(t, {GUMBO_TAG_CAPTION, GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT,
                                     GUMBO_TAG_THEAD, GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH});
        if (select != std::string_view::npos &&
            (t == GUMBO_TAG_SELECT || (tableEnd && tableBelow(select) && inScope(t, {}, true) != std::string_view::npos))) {
            popTo(select);
            if (t != GUMBO_TAG_SELECT) endTag(tag);
        }
        return;
    }
    if (isFormatting(t)) {
        closeFormatting(t, true);
        return;
    }
    size_t at = std::string_view::npos;
    switch (t) {
        case GUMBO_TAG_BODY: case GUMBO_TAG_HTML: case GUMBO_TAG_BR: case GUMBO_TAG_COL:
            return;
        case GUMBO_TAG_P: at = inScope(t, {GUMBO_TAG_BUTTON}); break;
        case GUMBO_TAG_LI: at = inScope(t, {GUMBO_TAG_OL, GUMBO_TAG_UL}); break;
        case GUMBO_TAG_TD: case GUMBO_TAG_TH: case GUMBO_TAG_TR: case GUMBO_TAG_TBODY: case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TFOOT: case GUMBO_TAG_TABLE: case GUMBO_TAG_CAPTION: case GUMBO_TAG_APPLET:
        case GUMBO_TAG_MARQUEE: case GUMBO_TAG_OBJECT:
            at = inScope(t, {}, true);
            break;
        case GUMBO_TAG_COLGROUP:
            if (html(top(), t)) m_stack.pop_back();
            return;
        case GUMBO_TAG_TEMPLATE:
            for (size_t i = m_stack.size(); i-- > 0 && !(m_stack[i].flags & ROOT);) {
                if (html(m_stack[i], t)) {
                    at = i;
                    break;
                }
            }
            break;
        case GUMBO_TAG_FORM:
            // Only the form itself closes.
            at = inScope(t);
            if (at != std::string_view::npos) m_stack.erase(m_stack.begin() + static_cast<std::ptrdiff_t>(at));
            return;
        default:
            if (isHeading(t)) {
                for (size_t i = m_stack.size(); i-- > 0;) {
                    const Entry& e = m_stack[i];
                    if (e.flags & ROOT) break;
                    if (!foreign(e) && isHeading(e.tag)) {
                        at = i;
                        break;
                    }
                    if (e.flags & SCOPE) break;
                }
            } else if (in(t, {GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE,
                              GUMBO_TAG_BUTTON, GUMBO_TAG_CENTER, GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV,
                              GUMBO_TAG_DL, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE,
                              GUMBO_TAG_FOOTER, GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_LISTING,
                              GUMBO_TAG_MENU, GUMBO_TAG_NAV, GUMBO_TAG_OL, GUMBO_TAG_PRE, GUMBO_TAG_SECTION,
                              GUMBO_TAG_SUMMARY, GUMBO_TAG_UL, GUMBO_TAG_DD, GUMBO_TAG_DT})) {
                at = inScope(t);
            } else {
                otherEndTag(t);
                return;
            }
            break;
    }
    if (at != std::string_view::npos) popTo(at);
}

size_t Model::run() {
    const std::string_view whole = m_in;
    auto offset = [&] { return static_cast<size_t>(m_in.data() - whole.data()); };
    // Each piece of text opens again the formatting elements that a
    // misnested end tag closed: markup may make many of them for every tag.
    // Far more than real pages do ends it.
    auto reopenedTooOften = [&] { return m_reopened > 1024 + offset() / 4; };
    while (!m_in.empty()) {
        if (m_blind) {
            size_t depth = this->depth();
            for (size_t i = 0; i + 1 < m_in.size(); ++i) {
                if (m_in[i] == '<' && isAsciiAlpha(m_in[i + 1]) && ++depth > m_max) return offset() + i;
            }
            break;
        }
        const size_t lt = m_in.find('<');
        if (lt == std::string_view::npos) {
            text(m_in);
            break;
        }
        if (lt > 0) text(m_in.substr(0, std::min(lt, m_in.size())));
        if (reopenedTooOften()) return offset();
        m_in = m_in.substr(lt);
        const size_t start = offset();
        if (m_in.size() < 2) break;
        const char c = m_in[1];
        if (m_in.starts_with("<!--")) {
            // A comment ends at "-->" or "--!>"; "<!-->" and "<!--->" are
            // whole comments.
            size_t end = std::string_view::npos;
            if (m_in.size() > 4 && m_in[4] == '>') {
                end = 5;
            } else if (m_in.size() > 5 && m_in[4] == '-' && m_in[5] == '>') {
                end = 6;
            } else {
                for (size_t i = 4; i + 2 < m_in.size(); ++i) {
                    if (m_in[i] != '-' || m_in[i + 1] != '-') continue;
                    if (m_in[i + 2] == '>') {
                        end = i + 3;
                        break;
                    }
                    if (m_in[i + 2] == '!' && i + 3 < m_in.size() && m_in[i + 3] == '>') {
                        end = i + 4;
                        break;
                    }
                }
            }
            if (end == std::string_view::npos) break;
            m_in = m_in.substr(end);
            continue;
        }
        if (foreign(top()) && !(top().flags & ROOT) && m_in.starts_with("<![CDATA[")) {
            m_blind = true;
            continue;
        }
        const bool end = c == '/';
        if (c == '!' || c == '?' || (end && m_in.size() > 2 && !isAsciiAlpha(m_in[2]) && m_in[2] != '>')) {
            // Markup declarations and broken end tags are comments to ">".
            const size_t close = m_in.find('>', 2);
            if (close == std::string_view::npos) break;
            m_in = m_in.substr(close + 1);
            continue;
        }
        if (end && m_in.size() > 2 && m_in[2] == '>') {
            m_in = m_in.substr(3);
            continue;
        }
        if (!isAsciiAlpha(end ? (m_in.size() > 2 ? m_in[2] : ' ') : c)) {
            text(m_in.substr(0, 1));
            m_in = m_in.substr(1);
            continue;
        }
        // The tag: its name, then its attributes, quoted values holding
        // any ">".
        Tag tag;
        tag.end = end;
        size_t i = end ? 2 : 1;
        const size_t nameStart = i;
        while (i < m_in.size() && !isTagSpace(m_in[i]) && m_in[i] != '/' && m_in[i] != '>') ++i;
        const std::string_view name = m_in.substr(nameStart, i - nameStart);
        tag.longName = name.size() > NAME_KEPT;
        tag.name = asciiLower(name.substr(0, NAME_KEPT));
        tag.tag = tag.longName ? GUMBO_TAG_UNKNOWN : tagOf(tag.name);
        const size_t attributesStart = i;
        bool closed = false;
        while (i < m_in.size()) {
            const char d = m_in[i];
            if (isTagSpace(d)) {
                ++i;
            } else if (d == '>') {
                closed = true;
                break;
            } else if (d == '/') {
                ++i;
                if (i < m_in.size() && m_in[i] == '>') {
                    tag.selfClosing = true;
                    closed = true;
                    break;
                }
            } else {
                const size_t attrStart = i;
                ++i;  // a first "=" belongs to the name
                while (i < m_in.size() && !isTagSpace(m_in[i]) && m_in[i] != '/' && m_in[i] != '>' && m_in[i] != '=') {
                    ++i;
                }
                const std::string attr = asciiLower(m_in.substr(attrStart, i - attrStart));
                tag.fontLeaves = tag.fontLeaves || attr == "color" || attr == "face" || attr == "size";
                size_t j = i;
                while (j < m_in.size() && isTagSpace(m_in[j])) ++j;
                if (j >= m_in.size() || m_in[j] != '=') {
                    i = j;
                    continue;
                }
                ++j;
                while (j < m_in.size() && isTagSpace(m_in[j])) ++j;
                if (j >= m_in.size()) {
                    i = j;
                    break;
                }
                size_t valueStart = j;
                size_t valueEnd;
                if (m_in[j] == '"' || m_in[j] == '\'') {
                    const size_t q = m_in.find(m_in[j], j + 1);
                    if (q == std::string_view::npos) {
                        i = m_in.size();
                        break;
                    }
                    valueStart = j + 1;
                    valueEnd = q;
                    i = q + 1;
                } else if (m_in[j] == '>') {
                    valueEnd = j;
                    i = j;
                } else {
                    while (j < m_in.size() && !isTagSpace(m_in[j]) && m_in[j] != '>') ++j;
                    valueEnd = j;
                    i = j;
                }
                if (attr == "encoding" || attr == "type") {
                    const std::string value = asciiLower(m_in.substr(valueStart, valueEnd - valueStart));
                    if (attr == "encoding") tag.htmlEncoding = value == "text/html" || value == "application/xhtml+xml";
                    if (attr == "type") tag.hiddenInput = value == "hidden";
                }
            }
        }
        // A tag that the markup's end cuts short is no tag.
        if (!closed) break;
        tag.key = std::hash<std::string_view>{}(m_in.substr(attributesStart, i - attributesStart));
        m_in = m_in.substr(i + 1);
        if (end) {
            endTag(tag);
        } else if (!startTag(tag) || reopenedTooOften()) {
            return start;
        }
    }
    return whole.size();
}

}  // namespace

size_t markupNestingCut(std::string_view markup, size_t maxDepth, std::string_view context) {
    return Model(markup, maxDepth, context).run();
}

std::string withoutCdata(std::string_view markup) {
    std::string out(markup);
    for (size_t at = out.find("<![CDATA["); at != std::string::npos; at = out.find("<![CDATA[", at + 9)) out[at + 8] = '-';
    return out;
}

GumboTree::GumboTree(const GumboOptions& options, std::string_view markup) {
    GumboOptions tracked = options;
    tracked.allocator = &GumboTree::allocate;
    tracked.deallocator = &GumboTree::deallocate;
    tracked.userdata = this;
    m_output = gumbo_parse_with_options(&tracked, markup.data(), markup.size());
}

GumboTree::~GumboTree() {
    for (void* block : m_blocks) std::free(block);
}

void* GumboTree::allocate(void* self, size_t size) {
    // No exception may cross the parser's C frames.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) std::abort();
    static_cast<GumboTree*>(self)->m_blocks.insert(block);
    return block;
}

void GumboTree::deallocate(void* self, void* block) {
    if (block == nullptr) return;
    static_cast<GumboTree*>(self)->m_blocks.erase(block);
    std::free(block);
}

}  // namespace sys
