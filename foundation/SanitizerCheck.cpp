#include "foundation/SanitizerCheck.h"

#include <string>
#include <vector>

#include "foundation/SanitizerRules.h"
#include "platform/system/Ascii.h"

namespace foundation::SanitizerCheck {

namespace {

using Context = HtmlSanitizer::Context;
using SanitizerRules::Attribute;

// UTF-8 without control characters but tabs and line ends: the parser
// writes every other one as U+FFFD, and a browser would read some of them
// where the check did not (in front of an address).
bool isPlainUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += extra + 1;
    }
    return true;
}

using SanitizerRules::Element;
using SanitizerRules::elementOf;

constexpr Element TABLE = elementOf("table"), TBODY = elementOf("tbody"), THEAD = elementOf("thead"),
                  TFOOT = elementOf("tfoot"), TR = elementOf("tr"), TD = elementOf("td"), TH = elementOf("th"),
                  CAPTION = elementOf("caption"), COLGROUP = elementOf("colgroup"), COL = elementOf("col"),
                  OPTION = elementOf("option"), OPTGROUP = elementOf("optgroup");

bool isTablePart(Element element) { return element == TBODY || element == THEAD || element == TFOOT; }

// Elements in which the browser reads a table's start tag as the end of
// the table they stand in.
bool endsTableAtTable(Element element) {
    return element == TABLE || isTablePart(element) || element == TR || element == COLGROUP;
}

// What is kept of an open element: an answer of 16 MiB may open millions.
struct Open {
    Element element;
    // Opened by the browser, not by a tag: its end tag is optional.
    bool implied;
    // Whether a table may start inside it: in a cell or a caption, or in
    // flow content that is not in a table, its body, a row or a column
    // group (what the browser puts in front of a table still ends it at a
    // table's start).
    bool holdsTable;
};

// Names of elements and attributes are read into this, lower case; a longer
// name is no kept one.
using NameBuffer = char[12];

// Reads markup token by token onto a stack of open elements. The elements
// below the floor are the opening's: the markup may close them, in order,
// but every element it opens itself it closes.
class Reader {
public:
    Reader(Context context, std::string_view localPictures, std::vector<Open>& stack)
        : m_context(context), m_localPictures(localPictures), m_stack(stack), m_floor(stack.size()) {}

    bool read(std::string_view markup) {
        m_rest = markup;
        while (!m_rest.empty()) {
            if (!(m_rest.front() == '<' ? tag() : text())) return false;
        }
        return true;
    }

    // Whether nothing the markup opened is left open (what the browser
    // implied closes with what holds it).
    bool closed() {
        while (m_stack.size() > m_floor && m_stack.back().implied) m_stack.pop_back();
        return m_stack.size() == m_floor;
    }

private:
    // The innermost open element; at the root, what the context's markup
    // sits in (a list box's root is told by an empty stack).
    Element top() const {
        if (!m_stack.empty()) return m_stack.back().element;
        return m_context == Context::TableRows ? TBODY : SanitizerRules::NOT_KEPT;
    }

    bool tableFits() const {
        return m_stack.empty() ? m_context == Context::Block : m_stack.back().holdsTable;
    }

    void push(Element element, bool implied) {
        const bool holdsTable = element == TD || element == TH || element == CAPTION ||
                                (!endsTableAtTable(element) && tableFits());
        m_stack.push_back({element, implied, holdsTable});
    }

    void pop() {
        m_stack.pop_back();
        if (m_stack.size() < m_floor) m_floor = m_stack.size();
    }

    bool text() {
        const size_t end = m_rest.find('<');
        std::string_view run = m_rest.substr(0, end);
        m_rest.remove_prefix(run.size());
        for (size_t amp = run.find('&'); amp != std::string_view::npos; amp = run.find('&', amp + 1)) {
            const std::string_view at = run.substr(amp);
            if (!at.starts_with("&amp;") && !at.starts_with("&lt;") && !at.starts_with("&nbsp;")) return false;
        }
        return true;
    }

    static bool isNameCharacter(char c) { return sys::isAsciiAlnum(c); }

    std::string_view name(NameBuffer& buffer) {
        size_t length = 0;
        while (length < m_rest.size() && isNameCharacter(m_rest[length])) ++length;
        const std::string_view spelled = m_rest.substr(0, length);
        m_rest.remove_prefix(length);
        if (length > sizeof buffer) return {};
        for (size_t i = 0; i < length; ++i) buffer[i] = sys::toAsciiLower(spelled[i]);
        return {buffer, length};
    }

    bool tag() {
        m_rest.remove_prefix(1);
        const bool end = !m_rest.empty() && m_rest.front() == '/';
        if (end) m_rest.remove_prefix(1);
        if (m_rest.empty() || !sys::isAsciiAlpha(m_rest.front())) return false;
        NameBuffer buffer;
        const Element element = elementOf(name(buffer));
        if (!SanitizerRules::isKeptElement(element, m_context)) return false;
        const std::string_view elementName = SanitizerRules::ELEMENTS[element];
        if (end) {
            if (m_rest.empty() || m_rest.front() != '>') return false;
            m_rest.remove_prefix(1);
            return !SanitizerRules::isVoidElement(elementName) && close(element);
        }
        while (!m_rest.empty() && m_rest.front() == ' ') {
            m_rest.remove_prefix(1);
            if (!attribute(elementName)) return false;
        }
        if (m_rest.empty() || m_rest.front() != '>') return false;
        m_rest.remove_prefix(1);
        if (!open(element)) return false;
        if (!SanitizerRules::isVoidElement(elementName)) push(element, false);
        return true;
    }

    bool close(Element element) {
        // What the browser implied ends with the element that holds it, and
        // so do the opening's elements that the markup did not close itself
        // (a row's end closes the opening's cell).
        while (!m_stack.empty() && m_stack.back().element != element &&
               (m_stack.back().implied || m_stack.size() <= m_floor)) {
            pop();
        }
        if (m_stack.empty() || m_stack.back().element != element) return false;
        pop();
        return true;
    }

    // Whether an element the browser implied holds that element.
    static bool holds(Element implied, Element element) {
        if (implied == TR) return element == TD || element == TH;
        if (implied == COLGROUP) return element == COL;
        return element == TR || element == TD || element == TH;  // a table body
    }

    // Whether an element may start here, in its context: the parts of a
    // table only in their own place in one, a table only where the browser
    // keeps it inside what holds it, the options of a list only in it. What
    // the browser implies for it goes on the stack.
    bool open(Element element) {
        while (!m_stack.empty() && m_stack.back().implied && !holds(m_stack.back().element, element)) pop();
        if (element == CAPTION || element == COLGROUP || isTablePart(element)) return top() == TABLE;
        if (element == TR) {
            if (top() == TABLE) push(TBODY, true);
            return isTablePart(top());
        }
        if (element == TD || element == TH) {
            if (top() == TABLE) push(TBODY, true);
            if (isTablePart(top())) push(TR, true);
            return top() == TR;
        }
        if (element == COL) {
            if (top() == TABLE) push(COLGROUP, true);
            return top() == COLGROUP;
        }
        if (element == TABLE) return tableFits();
        if (element == OPTION) return m_stack.empty() || top() == OPTGROUP;
        if (element == OPTGROUP) return m_stack.empty();
        return true;
    }

    // One attribute after its blank: a kept name, bare or with a value,
    // quoted and escaped, or bare where it is plain.
    bool attribute(std::string_view element) {
        if (m_rest.empty() || !sys::isAsciiAlpha(m_rest.front())) return false;
        NameBuffer buffer;
        const Attribute kind = SanitizerRules::attributeKind(element, name(buffer));
        if (kind == Attribute::No) return false;
        std::string value;
        if (m_rest.empty() || m_rest.front() != '=') return kind != Attribute::Address;
        m_rest.remove_prefix(1);
        if (m_rest.empty()) return false;
        const char quote = m_rest.front();
        if (quote == '"' || quote == '\'') {
            m_rest.remove_prefix(1);
            if (!quoted(quote, value)) return false;
        } else {
            size_t length = 0;
            while (length < m_rest.size() && SanitizerRules::isBareValueCharacter(m_rest[length])) ++length;
            if (length == 0) return false;
            value.assign(m_rest.substr(0, length));
            m_rest.remove_prefix(length);
        }
        return kind != Attribute::Address || HtmlSanitizer::isWebAddress(value) ||
               (element == "img" && SanitizerRules::isLocalPicture(value, m_localPictures));
    }

    // A quoted value up to its closing quote, its entities read into value.
    bool quoted(char quote, std::string& value) {
        static constexpr std::pair<std::string_view, char> ENTITIES[] = {
            {"&amp;", '&'}, {"&quot;", '"'}, {"&#x27;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
        while (!m_rest.empty()) {
            const char c = m_rest.front();
            if (c == quote) {
                m_rest.remove_prefix(1);
                return true;
            }
            if (c == '"' || c == '\'' || c == '<' || c == '>') return false;
            if (c != '&') {
                value += c;
                m_rest.remove_prefix(1);
                continue;
            }
            bool known = false;
            for (const auto& [entity, character] : ENTITIES) {
                if (m_rest.starts_with(entity)) {
                    value += character;
                    m_rest.remove_prefix(entity.size());
                    known = true;
                    break;
                }
            }
            if (!known) return false;
        }
        return false;
    }

    const Context m_context;
    const std::string_view m_localPictures;
    std::vector<Open>& m_stack;
    size_t m_floor;
    std::string_view m_rest;
};

}  // namespace

bool accepts(std::string_view answer, Context context, std::string_view opening, std::string_view localPictures) {
    if (!isPlainUtf8(answer)) return false;
    std::vector<Open> stack;
    if (!opening.empty()) {
        // The suite's own markup, which the answer may go on from.
        context = Context::Block;
        if (!Reader(context, localPictures, stack).read(opening)) return false;
    }
    Reader reader(context, localPictures, stack);
    return reader.read(answer) && reader.closed();
}

}  // namespace foundation::SanitizerCheck
