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

bool isTablePart(std::string_view name) { return name == "tbody" || name == "thead" || name == "tfoot"; }

struct Open {
    std::string name;  // lower case
    // Opened by the browser, not by a tag: its end tag is optional.
    bool implied = false;
};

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
    // The name of the innermost open element; at the root, what the
    // context's markup sits in.
    std::string_view top() const {
        if (!m_stack.empty()) return m_stack.back().name;
        switch (m_context) {
            case Context::TableRows: return "tbody";
            case Context::Options: return "select";
            default: return {};
        }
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

    std::string name() {
        size_t length = 0;
        while (length < m_rest.size() && isNameCharacter(m_rest[length])) ++length;
        std::string out = sys::asciiLower(m_rest.substr(0, length));
        m_rest.remove_prefix(length);
        return out;
    }

    bool tag() {
        m_rest.remove_prefix(1);
        const bool end = !m_rest.empty() && m_rest.front() == '/';
        if (end) m_rest.remove_prefix(1);
        if (m_rest.empty() || !sys::isAsciiAlpha(m_rest.front())) return false;
        const std::string element = name();
        if (!SanitizerRules::isKeptElement(element, m_context)) return false;
        if (end) {
            if (m_rest.empty() || m_rest.front() != '>') return false;
            m_rest.remove_prefix(1);
            return close(element);
        }
        while (!m_rest.empty() && m_rest.front() == ' ') {
            m_rest.remove_prefix(1);
            if (!attribute(element)) return false;
        }
        if (m_rest.empty() || m_rest.front() != '>') return false;
        m_rest.remove_prefix(1);
        return open(element);
    }

    bool close(const std::string& element) {
        if (SanitizerRules::isVoidElement(element)) return false;
        // What the browser implied ends with the element that holds it, and
        // so do the opening's elements that the markup did not close itself
        // (a row's end closes the opening's cell).
        while (!m_stack.empty() && m_stack.back().name != element &&
               (m_stack.back().implied || m_stack.size() <= m_floor)) {
            pop();
        }
        if (m_stack.empty() || m_stack.back().name != element) return false;
        pop();
        return true;
    }

    // Whether an element the browser implied holds that element.
    static bool holds(std::string_view implied, std::string_view element) {
        if (implied == "tr") return element == "td" || element == "th";
        if (implied == "colgroup") return element == "col";
        return element == "tr" || element == "td" || element == "th";  // a table body
    }

    void imply(std::string_view element) { m_stack.push_back({std::string(element), true}); }

    // Places an element where its context allows it: the parts of a table
    // only in their own place in one, the options of a list only in it.
    bool open(const std::string& element) {
        while (!m_stack.empty() && m_stack.back().implied && !holds(m_stack.back().name, element)) pop();
        bool placed = true;
        if (element == "caption" || element == "colgroup" || isTablePart(element)) {
            placed = top() == "table";
        } else if (element == "tr") {
            if (top() == "table") imply("tbody");
            placed = isTablePart(top());
        } else if (element == "td" || element == "th") {
            if (top() == "table") imply("tbody");
            if (isTablePart(top())) imply("tr");
            placed = top() == "tr";
        } else if (element == "col") {
            if (top() == "table") imply("colgroup");
            placed = top() == "colgroup";
        } else if (element == "option") {
            placed = top() == "select" || top() == "optgroup";
        } else if (element == "optgroup") {
            placed = top() == "select";
        }
        if (!placed) return false;
        if (!SanitizerRules::isVoidElement(element)) m_stack.push_back({element, false});
        return true;
    }

    // One attribute after its blank: a kept name, bare or with a value,
    // quoted and escaped, or bare where it is plain.
    bool attribute(const std::string& element) {
        if (m_rest.empty() || !sys::isAsciiAlpha(m_rest.front())) return false;
        const Attribute kind = SanitizerRules::attributeKind(element, name());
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
