/*
 * Serves the browser's automation calls without a window. Navigate records the request and posts a
 * load to the event queue. The load fetches the page from the PageSource, follows redirects,
 * parses the page and its frames, and raises DocumentComplete for each frame and then the page to
 * the advised sinks; quitting raises OnQuit. The document, window, collection and element objects
 * handed to callers wrap parsed nodes and share the browser's State. That State holds the current
 * page, the records of every property set, navigation, load, event, fill, click, submit, cookie
 * and quit, and a navigation serial that makes a load give up once something newer passes it.
 * HeadlessWeb registers a factory under a program id, keeps every browser it creates, and lets
 * callers inspect them, wait until they are idle, or make the next creation fail.
 */
#include "platform/automation/headless/HeadlessBrowser.h"

#include <algorithm>
#include <atomic>

#include "platform/automation/Automation.h"
#include "platform/automation/AutomationException.h"
#include "platform/automation/Names.h"

namespace automation::headless {

// Every object the browser hands out holds a shared pointer to this State, so a page object kept
// by a caller stays usable after newer loads or after the browser is gone.
struct HeadlessBrowser::State {
    mutable std::recursive_mutex lock;
    PageSource source;
    // Weak, so page objects never keep the browser alive. Clicks and submits made after it is gone
    // go nowhere, because navigateFrom finds no browser.
    std::weak_ptr<HeadlessBrowser> browser;
    std::shared_ptr<Document> document;
    // The only properties put accepts; any other name fails as unsupported.
    std::map<std::string, bool> properties{{"visible", false}, {"silent", false}, {"menubar", true},
                                           {"addressbar", true}};
    std::vector<Record> records;
    // While a sink handles an event, the event's URL (or its name when it has none) and its index
    // label every record made, so a fill can be traced to the page that caused it.
    std::string currentEvent;
    int currentEventIndex = -1;
    int events = 0;
    // Kept in cookie order, which is the order in which the sinks were advised, so delivery
    // follows that order.
    std::map<int, std::shared_ptr<EventSink>> sinks;
    int lastCookie = 0;
    // Held for the whole of each delivery, so unadvise can wait on it until a delivery under way
    // has finished.
    std::recursive_mutex delivering;
    // Read without the lock by a page's reading, which it ends once a newer
    // navigation, the quit or a stop has passed it by.
    std::atomic<uint64_t> navigation{0};
    // Once set, get, put, navigate and quit all fail with "The browser has closed".
    bool quit = false;
    // The "name=value" pairs set through document.cookie, joined by "; "; one string is shared by
    // every page of the browser.
    std::string cookie;

    // Takes the lock itself, so callers outside the lock may record; the recursive mutex lets
    // callers already holding it do so too.
    void record(Record r) {
        std::lock_guard<std::recursive_mutex> guard(lock);
        r.event = currentEvent;
        r.eventIndex = currentEventIndex;
        records.push_back(std::move(r));
    }
};

namespace {

using State = HeadlessBrowser::State;

// Marked noreturn, so the get and call methods that end in it need no return value after it.
[[noreturn]] void unsupported(const std::string& name) {
    throw AutomationException("Object doesn't support this property or method: " + name);
}

// A "tag" entry set from the node overwrites any attribute that happens to be named "tag".
std::map<std::string, std::string> elementInfo(const Node& node) {
    std::map<std::string, std::string> info;
    for (auto& [name, value] : node.attributes) info[name] = value;
    info["tag"] = upperCase(node.tag);
    return info;
}

// The form's position among all the document's forms in document order; -1 when there is no form
// or it is not among them.
int formIndex(const Document& document, const Node* form) {
    if (!form) return -1;
    auto forms = document.elementsNamed("form");
    auto at = std::find(forms.begin(), forms.end(), form);
    return at == forms.end() ? -1 : static_cast<int>(at - forms.begin());
}

// Name first, then id, then the position. For example, the third form with neither attribute is
// labelled "#2". No form gives an empty label.
std::string formLabel(const Document& document, const Node* form) {
    if (!form) return "";
    if (const std::string* name = form->attribute("name"); name && !name->empty()) return *name;
    if (const std::string* id = form->attribute("id"); id && !id->empty()) return *id;
    return "#" + std::to_string(formIndex(document, form));
}

// Exact, case-sensitive match on either the name or the id attribute.
bool isNamed(const Node& n, const std::string& name) {
    const std::string* a = n.attribute("name");
    const std::string* b = n.attribute("id");
    return (a && *a == name) || (b && *b == name);
}

void navigateFrom(const std::shared_ptr<State>& s, const std::string& url, const std::string& method,
                  const std::string& body);

class DocumentObject;
class ElementObject;

DispatchPtr elementObject(std::shared_ptr<State> s, std::shared_ptr<Document> d, Node* n);
DispatchPtr documentObject(std::shared_ptr<State> s, std::shared_ptr<Document> d);

// A list of elements: the document's "All", "Forms", "Images" or the
// elements that share a name.
class CollectionObject : public Dispatch {
public:
    // All, Forms and Images are recomputed from the document on each call, so they follow changes
    // to the page; List is fixed when the collection is built.
    enum class Kind { All, Forms, Images, List };
    CollectionObject(std::shared_ptr<State> s, std::shared_ptr<Document> d, Kind kind, std::vector<Node*> list = {})
        : m_s(std::move(s)), m_d(std::move(d)), m_kind(kind), m_list(std::move(list)) {}

    std::vector<Node*> items() const {
        switch (m_kind) {
            case Kind::All: return m_d->elements();
            case Kind::Forms: return m_d->elementsNamed("form");
            case Kind::Images: return m_d->elementsNamed("img");
            case Kind::List: return m_list;
        }
        return {};
    }

    Variant get(const std::string& name) override {
        std::lock_guard<std::recursive_mutex> guard(m_s->lock);
        if (lowerCase(name) == "length") return Variant(static_cast<int64_t>(items().size()));
        unsupported(name);
    }
    void put(const std::string& name, const Variant&) override { unsupported(name); }
    // A number picks by position, and an index out of range gives null. Text picks the elements
    // whose name or id equals it: none gives null, one gives that element, and several give a List
    // collection. For example, two radio inputs named "card" come back as a collection of length
    // 2.
    Variant call(const std::string& name, const std::vector<Variant>& args) override {
        std::lock_guard<std::recursive_mutex> guard(m_s->lock);
        if (lowerCase(name) != "item" || args.empty()) unsupported(name);
        std::vector<Node*> all = items();
        if (args[0].type() == Variant::Type::Int) {
            int64_t i = args[0].toInt();
            if (i < 0 || i >= static_cast<int64_t>(all.size())) return Variant::null();
            return Variant(elementObject(m_s, m_d, all[static_cast<size_t>(i)]));
        }
        const std::string key = args[0].toString();
        std::vector<Node*> named;
        for (Node* n : all) {
            if (isNamed(*n, key)) named.push_back(n);
        }
        if (named.empty()) return Variant::null();
        if (named.size() == 1) return Variant(elementObject(m_s, m_d, named[0]));
        return Variant(std::make_shared<CollectionObject>(m_s, m_d, Kind::List, named));
    }

private:
    std::shared_ptr<State> m_s;
    std::shared_ptr<Document> m_d;
    Kind m_kind;
    std::vector<Node*> m_list;
};

// A window: the page's own (its "Frames") or a frame's.
class WindowObject : public Dispatch {
public:
    WindowObject(std::shared_ptr<State> s, std::shared_ptr<Document> d, std::string name)
        : m_s(std::move(s)), m_d(std::move(d)), m_name(std::move(name)) {}

    Variant get(const std::string& name) override {
        std::lock_guard<std::recursive_mutex> guard(m_s->lock);
        const std::string key = lowerCase(name);
        if (key == "document") return Variant(documentObject(m_s, m_d));
        // The number of frames in this window's document. The page's own window has an empty name;
        // a frame's window takes its frame element's name attribute.
        if (key == "length") return Variant(static_cast<int64_t>(m_d->frames.size()));
        if (key == "name") return Variant(m_name);
        if (key == "location" || key == "url") return Variant(m_d->url);
        unsupported(name);
    }
    void put(const std::string& name, const Variant&) override { unsupported(name); }
    // Picks a frame by position, or the first whose element has that name or id. The result is a
    // window over that frame's own document, so nested frames are reached by repeating item.
    Variant call(const std::string& name, const std::vector<Variant>& args) override {
        std::lock_guard<std::recursive_mutex> guard(m_s->lock);
        if (lowerCase(name) != "item" || args.empty()) unsupported(name);
        const Frame* frame = nullptr;
        if (args[0].type() == Variant::Type::Int) {
            int64_t i = args[0].toInt();
            if (i >= 0 && i < static_cast<int64_t>(m_d->frames.size())) frame = &m_d->frames[static_cast<size_t>(i)];
        } else {
            for (const Frame& f : m_d->frames) {
                if (isNamed(*f.element, args[0].toString())) {
                    frame = &f;
                    break;
                }
            }
        }
        if (!frame) return Variant::null();
        return Variant(std::make_shared<WindowObject>(m_s, frame->document, frame->element->attributeOr("name")));
    }

private:
    std::shared_ptr<State> m_s;
    std::shared_ptr<Document> m_d;
    std::string m_name;
};

class DocumentObject : public Dispatch {
public:
    DocumentObject(std::shared_ptr<State> s, std::shared_ptr<Document> d) : m_s(std::move(s)), m_d(std::move(d)) {}

    Variant get(const std::string& name) override {
        std::lock_guard<std::recursive_mutex> guard(m_s->lock);
        const std::string key = lowerCase(name);
        using Kind = CollectionObject::Kind;
        if (key == "all") return Variant(std::make_shared<CollectionObject>(m_s, m_d, Kind::All));
        if (key == "forms") return Variant(std::make_shared<CollectionObject>(m_s, m_d, Kind::Forms));
        if (key == "images") return Variant(std::make_shared<CollectionObject>(m_s, m_d, Kind::Images));
        // "Frames" is a window over this same document, which makes the page's frames reachable
        // through its item call.
        if (key == "frames") return Variant(std::make_shared<WindowObject>(m_s, m_d, ""));
        if (key == "documentelement") return Variant(elementObject(m_s, m_d, m_d->documentElement()));
        if (key == "body") return Variant(elementObject(m_s, m_d, m_d->body()));
        if (key == "cookie") return Variant(m_s->cookie);
        if (key == "url") return Variant(m_d->url);
        if (key == "title") {
            auto titles = m_d->elementsNamed("title");
            // The text of the first title element, or empty when the page has none.
            return Variant(titles.empty() ? std::string() : textContent(*titles[0]));
        }
        unsupported(name);
    }
    // Only the part before the first ';' is kept, and it is always appended. For example, setting
    // "a=1; path=/" and then "b=2" gives "a=1; b=2". A second pair with the same name adds to the
    // text instead of replacing the first. The record keeps the full text as it was set.
    void put(const std::string& name, const Variant& value) override {
        std::lock_guard<std::recursive_mutex> guard(m_s->lock);
        if (lowerCase(name) != "cookie") unsupported(name);
        const std::string text = value.toString();
        std::string pair = text.substr(0, text.find(';'));
        m_s->cookie += (m_s->cookie.empty() ? "" : "; ") + pair;
        Record r{Record::Kind::Cookie};
        r.value = text;
        m_s->record(std::move(r));
    }
    Variant call(const std::string& name, const std::vector<Variant>&) override { unsupported(name); }

private:
    std::shared_ptr<State> m_s;
    std::shared_ptr<Document> m_d;
};

// Holds a raw node pointer; the shared Document it carries keeps that node alive.
class ElementObject : public Dispatch {
public:
    ElementObject(std::shared_ptr<State> s, std::shared_ptr<Document> d, Node* n)
        : m_s(std::move(s)), m_d(std::move(d)), m_n(n) {}

    // Form and control properties are checked first. Any other name returns the attribute of that
    // name, or null, instead of failing, so probing an element never throws.
    Variant get(const std::string& name) override {
        std::lock_guard<std::recursive_mutex> guard(m_s->lock);
        const std::string key = lowerCase(name);
        const Node& n = *m_n;
        if (key == "tagname") return Variant(upperCase(n.tag));
        if (key == "innerhtml") return Variant(innerMarkup(n));
        if (key == "outerhtml") return Variant(outerMarkup(n));
        if (key == "innertext") return Variant(textContent(n));
        // Gives null for an element outside any form, because elementObject maps a missing node to
        // null.
        if (key == "form") return Variant(elementObject(m_s, m_d, formOwner(*m_d, n)));
        if (isControl()) {
            if (key == "value") return Variant(controlValue(n));
            if (key == "type") return Variant(controlType(n));
            if (key == "checked") return Variant(n.checked);
        }
        if (n.tag == "form") {
            if (key == "length") return Variant(static_cast<int64_t>(formControls(*m_d, n).size()));
            if (key == "action" || key == "name" || key == "method") return Variant(n.attributeOr(key));
        }
        // src and href come back resolved against the page's URL, or empty when the attribute is
        // missing.
        if ((key == "src" && hasSource()) || (key == "href" && (n.tag == "a" || n.tag == "area" || n.tag == "link"))) {
            const std::string* value = n.attribute(key);
            return Variant(value ? resolveUrl(m_d->url, *value) : std::string());
        }
        if (key == "name" || key == "id") return Variant(n.attributeOr(key));
        if (const std::string* value = n.attribute(key)) return Variant(*value);
        return Variant::null();
    }

    // Setting a control's value marks it as set and becomes a Fill record. Setting checked changes
    // only its state. Anything else is stored as an attribute, and the record stays SetAttribute.
    // A form counts as its own owner, so its records name itself.
    void put(const std::string& name, const Variant& value) override {
        std::lock_guard<std::recursive_mutex> guard(m_s->lock);
        const std::string key = lowerCase(name);
        Node& n = *m_n;
        Record r{Record::Kind::SetAttribute};
        r.element = elementInfo(n);
        const Node* owner = n.tag == "form" ? &n : formOwner(*m_d, n);
        r.form = formLabel(*m_d, owner);
        r.formIndex = formIndex(*m_d, owner);
        r.name = name;
        r.value = value.toString();
        if (isControl() && key == "value") {
            n.valueSet = true;
            n.value = r.value;
            r.kind = Record::Kind::Fill;
        } else if (isControl() && key == "checked") {
            n.checked = value.toBool();
        } else {
            n.setAttribute(key, r.value);
        }
        m_s->record(std::move(r));
    }

    Variant call(const std::string& name, const std::vector<Variant>& args) override {
        std::lock_guard<std::recursive_mutex> guard(m_s->lock);
        const std::string key = lowerCase(name);
        if (key == "click") {
            click();
            return Variant();
        }
        // No submitter, so formData adds no button's field.
        if (m_n->tag == "form" && key == "submit") {
            submit(nullptr);
            return Variant();
        }
        if (m_n->tag == "form" && key == "item" && !args.empty()) {
            std::vector<Node*> controls = formControls(*m_d, *m_n);
            if (args[0].type() == Variant::Type::Int) {
                int64_t i = args[0].toInt();
                if (i < 0 || i >= static_cast<int64_t>(controls.size())) return Variant::null();
                return Variant(elementObject(m_s, m_d, controls[static_cast<size_t>(i)]));
            }
            std::vector<Node*> named;
            for (Node* c : controls) {
                if (isNamed(*c, args[0].toString())) named.push_back(c);
            }
            if (named.empty()) return Variant::null();
            if (named.size() == 1) return Variant(elementObject(m_s, m_d, named[0]));
            return Variant(std::make_shared<CollectionObject>(m_s, m_d, CollectionObject::Kind::List, named));
        }
        unsupported(name);
    }

private:
    bool isControl() const {
        const std::string& t = m_n->tag;
        return t == "input" || t == "textarea" || t == "select" || t == "button";
    }
    bool hasSource() const {
        const std::string& t = m_n->tag;
        return t == "img" || t == "input" || t == "frame" || t == "iframe" || t == "script";
    }

    // Records the click first, then acts on it. Submit and image inputs, and buttons of type
    // submit, submit their form only when they have one. A checkbox toggles. A radio clears every
    // radio input of the same name in the whole document before checking itself. Anything else
    // follows the nearest enclosing link that has an href, with GET. Otherwise nothing happens.
    void click() {
        Node& n = *m_n;
        Record r{Record::Kind::Click};
        r.element = elementInfo(n);
        r.form = formLabel(*m_d, formOwner(*m_d, n));
        r.formIndex = formIndex(*m_d, formOwner(*m_d, n));
        m_s->record(std::move(r));
        const std::string type = isControl() ? controlType(n) : "";
        if ((n.tag == "input" && (type == "submit" || type == "image")) || (n.tag == "button" && type == "submit")) {
            if (formOwner(*m_d, n)) submit(&n);
            return;
        }
        if (n.tag == "input" && type == "checkbox") {
            n.checked = !n.checked;
            return;
        }
        if (n.tag == "input" && type == "radio") {
            for (Node* other : m_d->elementsNamed("input")) {
                if (other->attributeOr("name") == n.attributeOr("name") && controlType(*other) == "radio") {
                    other->checked = false;
                }
            }
            n.checked = true;
            return;
        }
        for (Node* p = &n; p != nullptr; p = p->parent) {
            if (p->isElement("a") && p->attribute("href")) {
                follow(resolveUrl(m_d->url, *p->attribute("href")), "GET", "");
                return;
            }
        }
    }

    // Callers ensure there is a form: call only reaches this for a form element, and click only
    // when formOwner found one.
    void submit(Node* submitter) {
        Node* form = m_n->tag == "form" ? m_n : formOwner(*m_d, *m_n);
        Record r{Record::Kind::Submit};
        r.form = formLabel(*m_d, form);
        r.formIndex = formIndex(*m_d, form);
        if (submitter) r.element = elementInfo(*submitter);
        r.fields = formData(*m_d, *form, submitter);
        const std::string action = form->attributeOr("action");
        // An empty action submits to the page's own URL.
        r.url = resolveUrl(m_d->url, action.empty() ? m_d->url : action);
        // POST only when the method attribute reads POST in any case; any other value, or none,
        // sends GET.
        r.method = upperCase(form->attributeOr("method", "GET")) == "POST" ? "POST" : "GET";
        const std::string encoded = encodeFormData(r.fields);
        std::string target = r.url;
        if (r.method == "GET") {
            target = target.substr(0, target.find_first_of("?#")) + "?" + encoded;
        } else {
            r.body = encoded;
        }
        // Copied before the record is moved away.
        const std::string method = r.method;
        const std::string body = r.body;
        m_s->record(std::move(r));
        follow(target, method, body);
    }

    void follow(const std::string& url, const std::string& method, const std::string& body) {
        // Script links are passed over, compared without regard to case, so they never reach the
        // page source.
        if (lowerCase(url).rfind("javascript:", 0) == 0) return;
        navigateFrom(m_s, url, method, body);
    }

    std::shared_ptr<State> m_s;
    std::shared_ptr<Document> m_d;
    Node* m_n;
};

DispatchPtr elementObject(std::shared_ptr<State> s, std::shared_ptr<Document> d, Node* n) {
    if (!n) return nullptr;
    return std::make_shared<ElementObject>(std::move(s), std::move(d), n);
}

DispatchPtr documentObject(std::shared_ptr<State> s, std::shared_ptr<Document> d) {
    return std::make_shared<DocumentObject>(std::move(s), std::move(d));
}

// Does nothing once the browser has been destroyed.
void navigateFrom(const std::shared_ptr<State>& s, const std::string& url, const std::string& method,
                  const std::string& body) {
    std::shared_ptr<HeadlessBrowser> browser = s->browser.lock();
    if (browser) browser->follow(url, method, body);
}

bool isWebAddress(const std::string& url) {
    std::string l = lowerCase(url);
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

}  // namespace

// The names are indexed by the record's kind, so their order has to match Record::Kind. For
// example, a fill gives "fill value form=login <INPUT name=acct type=text> value=jo (during ...)",
// with the element's attributes in key order after its tag.
std::string describe(const Record& r) {
    static const char* const names[] = {"set",  "navigate", "load",   "event", "fill",
                                        "attr", "click",    "submit", "cookie", "quit"};
    std::string out = names[static_cast<int>(r.kind)];
    if (!r.name.empty()) out += " " + r.name;
    if (!r.form.empty()) out += " form=" + r.form;
    if (!r.element.empty()) {
        out += " <" + r.element.at("tag");
        for (auto& [k, v] : r.element) {
            if (k != "tag") out += " " + k + "=" + v;
        }
        out += ">";
    }
    if (!r.value.empty()) out += " value=" + r.value;
    if (!r.method.empty()) out += " " + r.method;
    if (!r.url.empty()) out += " " + r.url;
    if (!r.body.empty()) out += " body=" + r.body;
    if (!r.event.empty()) out += " (during " + r.event + ")";
    return out;
}

// The state's browser pointer is left empty here; HeadlessWeb sets it after creation. A browser
// made any other way cannot follow its pages' clicks or submits.
HeadlessBrowser::HeadlessBrowser(PageSource source, std::string progId)
    : m_state(std::make_shared<State>()), m_progId(std::move(progId)) {
    m_state->source = std::move(source);
}

HeadlessBrowser::~HeadlessBrowser() { stop(); }

// Stopping the event queue after the serial bump means a load in progress gives up instead of
// holding the queue.
void HeadlessBrowser::stop() {
    // A load under way is no longer current: its reading ends at once.
    ++m_state->navigation;
    m_events.stop();
}

// Property names are matched without regard to case. Asking for the document before any load
// creates an empty about:blank page, so callers always get a document.
Variant HeadlessBrowser::get(const std::string& name) {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    if (m_state->quit) throw AutomationException("The browser has closed");
    const std::string key = lowerCase(name);
    if (auto found = m_state->properties.find(key); found != m_state->properties.end()) return Variant(found->second);
    if (key == "document") {
        if (!m_state->document) m_state->document = parseDocument("", "about:blank");
        return Variant(documentObject(m_state, m_state->document));
    }
    if (key == "locationurl") return Variant(m_state->document ? m_state->document->url : std::string());
    unsupported(name);
}

void HeadlessBrowser::put(const std::string& name, const Variant& value) {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    if (m_state->quit) throw AutomationException("The browser has closed");
    auto found = m_state->properties.find(lowerCase(name));
    if (found == m_state->properties.end()) unsupported(name);
    found->second = value.toBool();
    Record r{Record::Kind::SetProperty};
    r.name = name;
    r.value = value.toString();
    m_state->record(std::move(r));
}

// Navigate's post data is its fourth argument, after flags and target frame; non-empty post data
// makes it a POST. For quit, the closed flag is set later on the event queue, so calls made in
// between still succeed.
Variant HeadlessBrowser::call(const std::string& name, const std::vector<Variant>& args) {
    const std::string key = lowerCase(name);
    if (key == "navigate") {
        if (args.empty()) throw AutomationException("Navigate needs an address");
        const std::string post = args.size() > 3 ? args[3].toString() : "";
        navigate(args[0].toString(), post.empty() ? "GET" : "POST", post, false);
        return Variant();
    }
    if (key == "quit") {
        {
            std::lock_guard<std::recursive_mutex> guard(m_state->lock);
            if (m_state->quit) throw AutomationException("The browser has closed");
            m_state->record(Record{Record::Kind::Quit});
        }
        userCloses();
        return Variant();
    }
    unsupported(name);
}

// Cookies start at 1 and only grow, so a cookie is never reused.
int HeadlessBrowser::advise(std::shared_ptr<EventSink> sink) {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    int cookie = ++m_state->lastCookie;
    m_state->sinks[cookie] = std::move(sink);
    return cookie;
}

// After the sink is removed, taking the delivery lock waits for any event already being handed
// out, since that event may still reach the removed sink. Called from inside a sink, the recursive
// lock returns at once.
void HeadlessBrowser::unadvise(int cookie) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_state->lock);
        m_state->sinks.erase(cookie);
    }
    std::lock_guard<std::recursive_mutex> delivering(m_state->delivering);
}

std::vector<Record> HeadlessBrowser::records() const {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    return m_state->records;
}

// An unknown name throws std::out_of_range from map::at instead of an automation failure.
bool HeadlessBrowser::property(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    return m_state->properties.at(lowerCase(name));
}

size_t HeadlessBrowser::sinkCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    return m_state->sinks.size();
}

std::string HeadlessBrowser::currentUrl() const {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    return m_state->document ? m_state->document->url : "";
}

bool HeadlessBrowser::hasQuit() const {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    return m_state->quit;
}

// Posted, so the close comes after loads already queued. The second check makes repeated closes
// raise OnQuit only once, and the serial bump drops any load still waiting behind it.
void HeadlessBrowser::userCloses() {
    std::weak_ptr<HeadlessBrowser> self = weak_from_this();
    m_events.post([self] {
        auto browser = self.lock();
        if (!browser) return;
        {
            std::lock_guard<std::recursive_mutex> guard(browser->m_state->lock);
            if (browser->m_state->quit) return;
            browser->m_state->quit = true;
            ++browser->m_state->navigation;
        }
        browser->raise("OnQuit", {}, "");
    });
}

// navigate fails only after the browser has closed; a click or submit then simply goes nowhere.
void HeadlessBrowser::follow(const std::string& url, const std::string& method, const std::string& body) {
    try {
        navigate(url, method, body, true);
    } catch (const std::exception&) {
        // The browser has closed: the page goes nowhere.
    }
}

// The serial is taken under the lock together with the record, so records and serials share one
// order. The load runs on the event queue and is skipped if the browser has been destroyed by
// then.
void HeadlessBrowser::navigate(const std::string& url, const std::string& method, const std::string& body,
                               bool byPage) {
    uint64_t serial;
    {
        std::lock_guard<std::recursive_mutex> guard(m_state->lock);
        if (m_state->quit) throw AutomationException("The browser has closed");
        serial = ++m_state->navigation;
        Record r{Record::Kind::Navigate};
        if (byPage) r.name = "follow";
        r.url = url;
        r.method = method;
        r.body = body;
        m_state->record(std::move(r));
    }
    std::weak_ptr<HeadlessBrowser> self = weak_from_this();
    Fetch fetch{method, url, body};
    m_events.post([self, serial, fetch] {
        if (auto browser = self.lock()) browser->load(serial, fetch);
    });
}

void HeadlessBrowser::load(uint64_t serial, Fetch fetch) {
    auto current = [&] {
        std::lock_guard<std::recursive_mutex> guard(m_state->lock);
        return serial == m_state->navigation;
    };
    // A navigation that was superseded before its turn does nothing.
    if (!current()) return;
    // Follows the response's location up to 20 times, each time as a GET with no body. An address
    // that is not http or https gets an empty page without asking the source. After 20 hops, a
    // fixed "Too many redirects" page is given for the last address.
    auto retrieve = [&](Fetch f) {
        for (int hop = 0; hop < 20; ++hop) {
            Response response = isWebAddress(f.url) ? m_state->source(f) : Response::page("");
            if (response.location.empty()) return std::make_pair(f.url, response.html);
            f = Fetch{"GET", resolveUrl(f.url, response.location), ""};
        }
        return std::make_pair(f.url, std::string("<html><body>Too many redirects</body></html>"));
    };
    // Passed to the parser, so reading a page stops once a newer navigation, the quit or a stop
    // has moved the serial.
    const auto passedBy = [this, serial] { return serial != m_state->navigation.load(); };
    auto [url, html] = retrieve(fetch);
    std::shared_ptr<Document> page = parseDocument(html, url, passedBy);
    // A frame's src defaults to about:blank. A web address, an address without ':' such as
    // "menu.html", or one starting with '/' is resolved against the containing document; an
    // address like "about:blank" is kept as it is.
    std::function<void(Document&, int)> loadFrames = [&](Document& document, int depth) {
        for (Node* element : document.frameElements()) {
            std::string src = element->attributeOr("src", "about:blank");
            std::string address = isWebAddress(src) || src.find(':') == std::string::npos || src[0] == '/'
                                      ? resolveUrl(document.url, src)
                                      : src;
            std::shared_ptr<Document> sub;
            if (isWebAddress(address)) {
                auto [frameUrl, frameHtml] = retrieve(Fetch{"GET", address, ""});
                sub = parseDocument(frameHtml, frameUrl, passedBy);
                address = frameUrl;
            } else {
                sub = parseDocument("", address);
            }
            // Frames are fetched down to five levels of nesting; documents at the fifth level get
            // no frames of their own.
            if (depth < 4) loadFrames(*sub, depth + 1);
            // A frame is added only after its own frames are loaded, so the frame tree is complete
            // before the page is published.
            document.frames.push_back(Frame{element, address, sub});
        }
    };
    loadFrames(*page, 0);
    {
        std::lock_guard<std::recursive_mutex> guard(m_state->lock);
        // Checked again under the lock, so a superseded load never replaces the current document.
        if (serial != m_state->navigation) return;
        m_state->document = page;
        Record r{Record::Kind::Load};
        r.url = url;
        m_state->record(std::move(r));
    }
    // Frames complete before the page that holds them, inner ones first.
    std::function<bool(const Document&)> completeFrames = [&](const Document& document) {
        for (const Frame& frame : document.frames) {
            if (!completeFrames(*frame.document) || !current()) return false;
            raise("DocumentComplete", {Variant::null(), Variant(frame.url)}, frame.url);
        }
        return current();
    };
    if (!completeFrames(*page)) return;
    raise("DocumentComplete", {Variant(shared_from_this()), Variant(url)}, url);
}

// The sinks are copied under the state lock but called without it, so a sink may call back into
// the browser, for example to fill and submit. Each sink gets its own copy of the arguments, and
// one sink's failure does not stop the others.
void HeadlessBrowser::raise(const std::string& event, std::vector<Variant> args, const std::string& url) {
    std::lock_guard<std::recursive_mutex> delivering(m_state->delivering);
    std::vector<std::shared_ptr<EventSink>> sinks;
    {
        std::lock_guard<std::recursive_mutex> guard(m_state->lock);
        for (auto& [cookie, sink] : m_state->sinks) sinks.push_back(sink);
        m_state->currentEvent = url.empty() ? event : url;
        m_state->currentEventIndex = m_state->events++;
        Record r{Record::Kind::Event};
        r.name = event;
        r.url = url;
        m_state->record(std::move(r));
    }
    for (auto& sink : sinks) {
        std::vector<Variant> copy = args;
        try {
            sink->invoke(event, copy);
        } catch (...) {
            // A sink's failure is its own; the browser goes on.
        }
    }
    // Clears the event label, so records made after delivery belong to no event.
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    m_state->currentEvent.clear();
    m_state->currentEventIndex = -1;
}

// The registered factory holds this weakly, so a factory call made after HeadlessWeb is gone fails
// instead of creating a browser.
struct HeadlessWeb::Shared {
    std::mutex lock;
    PageSource source;
    std::vector<std::shared_ptr<HeadlessBrowser>> browsers;
    std::string failure;
};

HeadlessWeb::HeadlessWeb(PageSource source, std::string progId)
    : m_shared(std::make_shared<Shared>()), m_progId(std::move(progId)) {
    m_shared->source = std::move(source);
    std::weak_ptr<Shared> weak = m_shared;
    const std::string id = m_progId;
    // A pending failure is consumed by one creation only. Each new browser gets its weak self
    // pointer before it is returned, and it is kept in the list for later inspection.
    registerServer(m_progId, [weak, id]() -> DispatchPtr {
        auto shared = weak.lock();
        if (!shared) throw AutomationException("No automation server is registered for " + id);
        std::lock_guard<std::mutex> guard(shared->lock);
        if (!shared->failure.empty()) {
            std::string reason = std::move(shared->failure);
            shared->failure.clear();
            throw AutomationException(reason);
        }
        auto browser = std::make_shared<HeadlessBrowser>(shared->source, id);
        browser->state()->browser = browser;
        shared->browsers.push_back(browser);
        return browser;
    });
}

// Unregisters first so no new browser appears, then stops the browsers outside the lock, working
// on a list moved out from under it.
HeadlessWeb::~HeadlessWeb() {
    unregisterServer(m_progId);
    std::vector<std::shared_ptr<HeadlessBrowser>> browsers;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        browsers.swap(m_shared->browsers);
    }
    for (auto& b : browsers) b->stop();
}

void HeadlessWeb::failNextCreation(std::string reason) {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    m_shared->failure = std::move(reason);
}

size_t HeadlessWeb::browserCount() const {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return m_shared->browsers.size();
}

// A negative index gives the browser created last; an index past the end gives null.
std::shared_ptr<HeadlessBrowser> HeadlessWeb::browser(int index) const {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    if (m_shared->browsers.empty()) return nullptr;
    if (index < 0) return m_shared->browsers.back();
    if (static_cast<size_t>(index) >= m_shared->browsers.size()) return nullptr;
    return m_shared->browsers[static_cast<size_t>(index)];
}

// Works on a snapshot of the list. Each browser gets the full timeout, so the total wait can reach
// the number of browsers times timeoutMs, and the first browser that does not become idle gives
// false.
bool HeadlessWeb::waitIdle(int timeoutMs) {
    std::vector<std::shared_ptr<HeadlessBrowser>> browsers;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        browsers = m_shared->browsers;
    }
    for (auto& b : browsers) {
        if (!b->waitIdle(timeoutMs)) return false;
    }
    return true;
}

}  // namespace automation::headless
