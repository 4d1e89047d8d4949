/*
 * Turns page markup into the document tree that the headless browser's objects work on, and
 * answers their questions about it: a node's markup and text, a form's owner, its controls, values
 * and submitted data, and addresses resolved against the page's. parseDocument hands the text to
 * the markup reader, which returns a flat list of nodes with depths. documentFromNodes rebuilds
 * that list as a tree under a Document root, where each node owns its children and points to its
 * parent. Every query walks the tree afresh, so a filled value or a changed attribute shows in the
 * next answer. formData gives the pairs that a submission sends, and encodeFormData turns them
 * into a form-encoded body.
 */
#include "platform/automation/headless/HeadlessDom.h"
#include "platform/automation/Names.h"
#include "platform/system/Ascii.h"
#include "platform/system/MarkupDocument.h"

#include <algorithm>
#include <cstdio>

namespace automation::headless {

namespace {

// What a page read may hold.
constexpr size_t MAX_PAGE_BYTES = 16 << 20;

// Far deeper than any page nests; the walks of the tree below recurse, so
// nothing below this depth is kept.
constexpr size_t MAX_TREE_DEPTH = 1024;

// The reader's flat list of nodes as a tree below root.
void build(std::vector<sys::MarkupNode>& nodes, Node& root) {
    // open[i] is the element at depth i on the path to the current node, with the document root at
    // 0; only elements are pushed, since text and comments never take children.
    std::vector<Node*> open{&root};
    for (sys::MarkupNode& source : nodes) {
        // A node past the cut is dropped, and so is everything below it, because each of those
        // nodes is deeper still.
        if (source.depth > MAX_TREE_DEPTH) continue;
        // The reader's list never skips a level; the deepest kept is the
        // parent of anything below the cut.
        open.resize(std::min<size_t>(source.depth, open.size()));
        auto node = std::make_unique<Node>();
        switch (source.kind) {
            case sys::MarkupNode::Kind::Element:
                node->kind = Node::Kind::Element;
                node->tag = std::move(source.name);
                node->attributes = std::move(source.attributes);
                // A checkbox or radio starts checked when its markup has a checked attribute of
                // any value; formData sends only checked ones.
                if (node->tag == "input") {
                    std::string type = lowerCase(node->attributeOr("type"));
                    node->checked = (type == "checkbox" || type == "radio") && node->attribute("checked") != nullptr;
                }
                break;
            case sys::MarkupNode::Kind::Comment:
                node->kind = Node::Kind::Comment;
                node->text = std::move(source.text);
                break;
            case sys::MarkupNode::Kind::Text:
                node->kind = Node::Kind::Text;
                node->text = std::move(source.text);
                break;
        }
        Node* parent = open.back();
        node->parent = parent;
        Node* added = node.get();
        parent->children.push_back(std::move(node));
        if (added->kind == Node::Kind::Element) open.push_back(added);
    }
}

// Appends every element below node, each before its own descendants, which is document order; node
// itself is not included.
void collect(Node& node, std::vector<Node*>& out) {
    for (auto& child : node.children) {
        if (child->kind != Node::Kind::Element) continue;
        out.push_back(child.get());
        collect(*child, out);
    }
}

// writeMarkup writes these tags with no end tag and without their children.
bool isVoid(const std::string& tag) {
    static const char* const voids[] = {"area", "base", "br", "col", "embed", "frame", "hr", "img", "input",
                                        "link", "meta", "param", "source", "track", "wbr", "basefont", "isindex"};
    return std::any_of(std::begin(voids), std::end(voids), [&](const char* v) { return tag == v; });
}

// Only such values are written without quotes; an empty value fails here, so it is written as "".
bool isPlainWord(const std::string& value) {
    if (value.empty()) return false;
    return std::all_of(value.begin(), value.end(), [](char c) {
        return sys::isAsciiAlnum(c) || c == '-' || c == '_' || c == '.';
    });
}

// Only &, < and > are escaped; quotes are left alone, since this is used for text between tags.
std::string escapeText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

void writeMarkup(const Node& node, std::string& out) {
    switch (node.kind) {
        case Node::Kind::Text: {
            const Node* parent = node.parent;
            // Text inside script and style is written as read, since escaping it would change the
            // script or the style.
            bool raw = parent && (parent->tag == "script" || parent->tag == "style");
            out += raw ? node.text : escapeText(node.text);
            return;
        }
        case Node::Kind::Comment:
            out += "<!--" + node.text + "-->";
            return;
        case Node::Kind::Document:
            for (auto& child : node.children) writeMarkup(*child, out);
            return;
        case Node::Kind::Element:
            break;
    }
    // Tags are written in upper case and attributes in their stored order, for example <INPUT
    // type=text value="a b">.
    const std::string tag = upperCase(node.tag);
    out += "<" + tag;
    for (auto& [name, value] : node.attributes) {
        out += " " + name + "=";
        if (isPlainWord(value)) {
            out += value;
        } else {
            std::string quoted;
            // Inside quotes only the double quote is replaced: a"b becomes "a&quot;b".
            for (char c : value) quoted += c == '"' ? std::string("&quot;") : std::string(1, c);
            out += "\"" + quoted + "\"";
        }
    }
    out += ">";
    if (isVoid(node.tag)) return;
    for (auto& child : node.children) writeMarkup(*child, out);
    out += "</" + tag + ">";
}

// Gathers the text of every descendant text node in document order; comments add nothing.
void writeText(const Node& node, std::string& out) {
    if (node.kind == Node::Kind::Text) out += node.text;
    for (auto& child : node.children) writeText(*child, out);
}

// These are the elements a form lists among its controls; an image input is left out, though it
// can still submit.
bool isListedControl(const Node& n) {
    if (n.kind != Node::Kind::Element) return false;
    if (n.tag == "input") return controlType(n) != "image";
    return n.tag == "button" || n.tag == "select" || n.tag == "textarea" || n.tag == "object" ||
           n.tag == "fieldset" || n.tag == "output";
}

// Uses form encoding: letters, digits and * - . _ stay as they are, a space becomes +, and any
// other byte becomes %XX in upper-case hex, so "a b&c" gives "a+b%26c".
std::string percentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (sys::isAsciiAlnum(static_cast<char>(c)) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// "scheme://authority" of an absolute address; "" when it has none.
std::string origin(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    size_t end = url.find_first_of("/?#", scheme + 3);
    return url.substr(0, end);
}

// Splits on / and drops . and .. segments: /a/b/../c gives ["", a, c] and so /a/c. The leading
// empty segment of an absolute path is never popped, so /.. stays /, and a path ending in . or ..
// keeps a trailing slash, so /a/b/.. gives /a/.
std::string removeDotSegments(const std::string& path) {
    std::vector<std::string> out;
    size_t pos = 0;
    bool trailing = false;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string segment = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        trailing = false;
        if (segment == "..") {
            if (out.size() > 1) out.pop_back();
            trailing = true;
        } else if (segment == ".") {
            trailing = true;
        } else {
            out.push_back(segment);
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    std::string joined;
    for (size_t i = 0; i < out.size(); ++i) joined += (i ? "/" : "") + out[i];
    if (trailing && (joined.empty() || joined.back() != '/')) joined += "/";
    return joined;
}

}  // namespace

// Only the asked name is lowered, so stored names must already be lower case to match. The
// returned pointer points into attributes and stays valid only until that vector grows.
const std::string* Node::attribute(const std::string& name) const {
    const std::string key = lowerCase(name);
    for (auto& [n, v] : attributes) {
        if (n == key) return &v;
    }
    return nullptr;
}

// A match is replaced in place and keeps its position; a new attribute goes last under its
// lower-case name, so markup also writes it last.
void Node::setAttribute(const std::string& name, const std::string& newValue) {
    const std::string key = lowerCase(name);
    for (auto& [n, v] : attributes) {
        if (n == key) {
            v = newValue;
            return;
        }
    }
    attributes.emplace_back(key, newValue);
}

// An attribute that is present but empty gives "", not fallback.
std::string Node::attributeOr(const std::string& name, const std::string& fallback) const {
    const std::string* found = attribute(name);
    return found ? *found : fallback;
}

// Every call walks the whole tree again and returns the elements in document order.
std::vector<Node*> Document::elements() const {
    std::vector<Node*> out;
    if (root) collect(*root, out);
    return out;
}

std::vector<Node*> Document::elementsNamed(const char* tag) const { return elementsNamed(tag, tag); }

// Tags are compared exactly, with no case folding.
std::vector<Node*> Document::elementsNamed(const char* a, const char* b) const {
    std::vector<Node*> out;
    for (Node* n : elements()) {
        if (n->tag == a || n->tag == b) out.push_back(n);
    }
    return out;
}

// Returns the first element child of the root, passing over any comments and text before it, or
// nullptr for an empty document.
Node* Document::documentElement() const {
    if (!root) return nullptr;
    for (auto& child : root->children) {
        if (child->kind == Node::Kind::Element) return child.get();
    }
    return nullptr;
}

// Returns the first body or frameset found anywhere in document order, not only as a child of the
// document element.
Node* Document::body() const {
    for (Node* n : elements()) {
        if (n->tag == "body" || n->tag == "frameset") return n;
    }
    return nullptr;
}

std::shared_ptr<Document> parseDocument(const std::string& html, const std::string& url,
                                        const std::function<bool()>& stopRequested) {
    // A page longer than any read may hold is none, and so is one whose
    // reader did not answer.
    if (html.size() > MAX_PAGE_BYTES) {
        std::fprintf(stderr, "Page of %zu bytes refused: more than %zu\n", html.size(), MAX_PAGE_BYTES);
        // An empty node list gives a document with a bare root, so it has no document element and
        // no body.
        return documentFromNodes({}, url);
    }
    if (html.empty()) {
        // What the parser makes of nothing, without a reader: the browser
        // reads its blank page under its lock.
        std::vector<sys::MarkupNode> blank(3);
        // The html element keeps the node's default fields apart from its name; head and body
        // follow at depth 2, so build places them inside it.
        blank[0].name = "html";
        blank[1] = {2, sys::MarkupNode::Kind::Element, "head", {}, {}};
        blank[2] = {2, sys::MarkupNode::Kind::Element, "body", {}, {}};
        return documentFromNodes(std::move(blank), url);
    }
    sys::DocumentReading reading = sys::readDocument(html, stopRequested);
    if (!reading.nodes) {
        // Only a refusal is reported; a read given up by stopping is not. Both cases give an empty
        // document.
        if (reading.stopped) return documentFromNodes({}, url);
        std::fprintf(stderr, "Page of %zu bytes refused: %s\n", html.size(), reading.refusal.c_str());
        return documentFromNodes({}, url);
    }
    return documentFromNodes(std::move(*reading.nodes), url);
}

// The nodes are taken by value because build moves names, attributes and text out of them.
std::shared_ptr<Document> documentFromNodes(std::vector<sys::MarkupNode> nodes, const std::string& url) {
    auto document = std::make_shared<Document>();
    document->url = url;
    document->root = std::make_unique<Node>();
    document->root->kind = Node::Kind::Document;
    build(nodes, *document->root);
    return document;
}

// Writes only the children, without the node's own tags; outerMarkup includes them.
std::string innerMarkup(const Node& node) {
    std::string out;
    for (auto& child : node.children) writeMarkup(*child, out);
    return out;
}

std::string outerMarkup(const Node& node) {
    std::string out;
    writeMarkup(node, out);
    return out;
}

std::string textContent(const Node& node) {
    std::string out;
    writeText(node, out);
    return out;
}

Node* formOwner(const Document& document, const Node& control) {
    // With a form attribute, the owner is the first form whose id equals it, or nullptr when none
    // does; the enclosing form is then not used.
    if (const std::string* id = control.attribute("form")) {
        for (Node* n : document.elementsNamed("form")) {
            if (n->attributeOr("id") == *id) return n;
        }
        return nullptr;
    }
    for (Node* p = control.parent; p != nullptr; p = p->parent) {
        if (p->isElement("form")) return p;
    }
    return nullptr;
}

// Returns the listed controls owned by form, in document order; the owner of each element is found
// afresh.
std::vector<Node*> formControls(const Document& document, const Node& form) {
    std::vector<Node*> out;
    for (Node* n : document.elements()) {
        if (isListedControl(*n) && formOwner(document, *n) == &form) out.push_back(n);
    }
    return out;
}

std::string controlType(const Node& control) {
    // A button without a type attribute is a submit button.
    if (control.tag == "button") return lowerCase(control.attributeOr("type", "submit"));
    if (control.tag == "select") return control.attribute("multiple") ? "select-multiple" : "select-one";
    if (control.tag == "textarea") return "textarea";
    // For input and any other tag, the type is lowered, and text is used when it is missing or
    // empty.
    std::string type = lowerCase(control.attributeOr("type", "text"));
    return type.empty() ? "text" : type;
}

std::string controlValue(const Node& control) {
    // A value set on the control wins over its markup.
    if (control.valueSet) return control.value;
    if (control.tag == "textarea") return textContent(control);
    if (control.tag == "select") {
        // The selected option, else the first; an option without a value
        // gives its text.
        const Node* first = nullptr;
        const Node* selected = nullptr;
        // The walk is depth-first with children pushed in reverse, so options are met in document
        // order, and it stops at the first selected one.
        std::vector<const Node*> pending{&control};
        while (!pending.empty() && !selected) {
            const Node* n = pending.back();
            pending.pop_back();
            if (n->isElement("option")) {
                if (!first) first = n;
                if (n->attribute("selected")) selected = n;
            }
            for (auto child = n->children.rbegin(); child != n->children.rend(); ++child) pending.push_back(child->get());
        }
        const Node* option = selected ? selected : first;
        return option ? option->attributeOr("value", textContent(*option)) : "";
    }
    std::string type = controlType(control);
    // A checkbox or radio without a value attribute sends "on".
    if (type == "checkbox" || type == "radio") return control.attributeOr("value", "on");
    return control.attributeOr("value");
}

// For example, a text input q with value a b, an unchecked checkbox c and a clicked submit button
// go with value Go give [(q, a b), (go, Go)], which encodeFormData turns into q=a+b&go=Go.
std::vector<std::pair<std::string, std::string>> formData(const Document& document, const Node& form,
                                                         const Node* submitter) {
    std::vector<std::pair<std::string, std::string>> data;
    // Only input, button, select and textarea can send data; object, output and fieldset never do.
    for (Node* n : document.elements()) {
        if (n->kind != Node::Kind::Element) continue;
        bool control = n->tag == "input" || n->tag == "button" || n->tag == "select" || n->tag == "textarea";
        if (!control || formOwner(document, *n) != &form) continue;
        if (n->attribute("disabled")) continue;
        const std::string name = n->attributeOr("name");
        const std::string type = controlType(*n);
        // Buttons count only as the submitter. An image submitter sends name.x=1 and name.y=1, or
        // x and y when unnamed; a submit button falls through and sends its name and value; button
        // and reset types send nothing.
        if (type == "submit" || type == "image" || type == "button" || type == "reset") {
            if (n != submitter) continue;
            if (type == "image") {
                const std::string prefix = name.empty() ? "" : name + ".";
                data.emplace_back(prefix + "x", "1");
                data.emplace_back(prefix + "y", "1");
                continue;
            }
            if (type == "button" || type == "reset") continue;
        }
        if (name.empty()) continue;
        // Unchecked checkboxes and radios send nothing, and neither do file inputs.
        if ((type == "checkbox" || type == "radio") && !n->checked) continue;
        if (type == "file") continue;
        data.emplace_back(name, controlValue(*n));
    }
    return data;
}

// Pairs are joined by &, with name and value each percent-encoded; an empty list gives "".
std::string encodeFormData(const std::vector<std::pair<std::string, std::string>>& data) {
    std::string out;
    for (auto& [name, value] : data) {
        if (!out.empty()) out += "&";
        out += percentEncode(name) + "=" + percentEncode(value);
    }
    return out;
}

std::string resolveUrl(const std::string& base, const std::string& reference) {
    std::string ref = reference;
    // Blanks around an address in markup do not count.
    while (!ref.empty() && sys::isAsciiSpace(ref.front())) ref.erase(0, 1);
    while (!ref.empty() && sys::isAsciiSpace(ref.back())) ref.pop_back();
    size_t colon = ref.find(':');
    // A colon that is not first and comes before any /, ? or # marks an absolute address such as
    // mailto:x, which is returned unchanged.
    if (colon != std::string::npos && ref.find_first_of("/?#") > colon && colon > 0) return ref;
    const std::string root = origin(base);
    // Nothing can be resolved against a base without an origin, so the reference is returned as
    // is.
    if (root.empty()) return ref;
    if (ref.rfind("//", 0) == 0) return base.substr(0, base.find("://") + 1) + ref;
    std::string baseRest = base.substr(root.size());
    std::string basePath = baseRest.substr(0, baseRest.find_first_of("?#"));
    if (basePath.empty()) basePath = "/";
    // Empty and fragment references keep the base's path and query but drop its fragment; a query
    // reference keeps the base path and replaces the query.
    if (ref.empty()) return base.substr(0, base.find('#'));
    if (ref[0] == '#') return base.substr(0, base.find('#')) + ref;
    if (ref[0] == '?') return root + basePath + ref;
    size_t end = ref.find_first_of("?#");
    std::string path = ref.substr(0, end);
    std::string tail = end == std::string::npos ? "" : ref.substr(end);
    if (path.empty() || path[0] != '/') path = basePath.substr(0, basePath.rfind('/') + 1) + path;
    return root + removeDotSegments(path) + tail;
}

}  // namespace automation::headless
