// Every site navigator, run against login pages generated from what the
// site must do (sites.txt): the right fields filled in the right form, the
// right button pressed or form submitted, the right pages asked for and
// the right finish. The pages hold decoys that a wrong rule would take: a
// form of the same fields before a named form, buttons that almost match
// before the one to press.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "foundation/HostTable.h"
#include "foundation/StrUtil.h"
#include "navigator/RLNavigator.h"
#include "navigator/impl/Sites.h"
#include "platform/automation/Automation.h"
#include "platform/automation/headless/HeadlessBrowser.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempWorkDir.h"

namespace {

using automation::headless::Fetch;
using automation::headless::HeadlessWeb;
using automation::headless::Record;
using automation::headless::Response;

// One "press" line: kind selects the markup pageMarkup generates and the test pressMatches
// applies. arg and arg2 are empty when the line has fewer words.
struct Press {
    std::string kind, arg, arg2;
};

// form holds a form name, "#N" for the form at position N (see formMatches), or "" when the field
// may be anywhere on the page.
struct Fill {
    std::string form;  // "" when looked up anywhere
    std::string name, value;
};

// One "page" or "frame" line together with the expectation lines after it. A frame's expectations
// are built into the markup of the next page, because pageMarkup folds in the frames just before
// it. end holds the finish word from the "end" line, or stays empty.
struct Event {
    bool frame = false;
    std::string url;
    std::string title;
    std::vector<std::string> html;
    std::vector<Fill> fills;
    std::vector<std::pair<std::string, std::string>> actions;
    std::vector<Press> presses;
    std::vector<std::string> submits;
    std::vector<std::string> navigates;
    std::string end;
};

struct Case {
    std::string site, name;
    int line = 0;
    std::string user = "Kb7 20&1";
    std::string password = "Se cret&9%";
    std::optional<std::string> second = std::string("Smith");
    std::string start;
    bool quiet = false;
    std::vector<Event> events;
    std::vector<std::string> logs;
};

// Works byte by byte through unsigned char, so bytes above 0x7F are never passed to tolower as
// negative values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Blank-separated words; double quotes keep blanks, anywhere in a word,
// and so do braces ("{host ROLE}").
std::vector<std::string> words(const std::string& line) {
    // Quotes are dropped, but braces stay in the word. For example, form "log in" a=b gives [form,
    // log in, a=b], and {host ROLE}/x y gives [{host ROLE}/x, y]. An empty pair of quotes still
    // makes an empty word because it sets any.
    std::vector<std::string> out;
    std::string current;
    bool quoted = false, any = false;
    int braces = 0;
    for (char c : line) {
        if (c == '{') ++braces;
        if (c == '}' && braces > 0) --braces;
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && braces == 0 && (c == ' ' || c == '\t')) {
            if (any) out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out.push_back(current);
    return out;
}

// The raw text after the keyword and the one separator that follows it, so inner blanks and quotes
// are kept. For example, "log URL: x" with "log" gives "URL: x". A keyword that ends the line
// gives "".
std::string restOf(const std::string& line, const std::string& keyword) {
    std::string rest = line.substr(line.find(keyword) + keyword.size());
    return rest.empty() ? rest : rest.substr(1);
}

// Blank lines and "#" lines are skipped. "site" starts that site's "main" case and sets the site
// for the "case" lines after it. Settings lines apply to the latest case, and expectation lines to
// its latest page or frame. Any other keyword throws with its line number.
std::vector<Case> loadCases() {
    std::vector<Case> cases;
    std::ifstream in(rltest::sourceDir() + "/tests/navigator/sites.txt");
    std::string raw;
    int number = 0;
    std::string site;
    Case* current = nullptr;
    // Expectation lines need a preceding "page" or "frame" line; otherwise loading throws.
    auto event = [&]() -> Event& {
        if (current->events.empty()) throw std::runtime_error("expectation before any page at line " + std::to_string(number));
        return current->events.back();
    };
    while (std::getline(in, raw)) {
        ++number;
        size_t b = raw.find_first_not_of(" \t");
        if (b == std::string::npos || raw[b] == '#') continue;
        std::string line = raw.substr(b);
        std::vector<std::string> w = words(line);
        const std::string& k = w[0];
        if (k == "site" || k == "case") {
            if (k == "site") site = w[1];
            cases.push_back(Case{});
            // Taken right after push_back, so it never points into storage the vector has moved
            // away from.
            current = &cases.back();
            current->site = site;
            current->name = k == "site" ? "main" : restOf(line, "case");
            current->line = number;
        } else if (k == "user") {
            current->user = restOf(line, "user");
        } else if (k == "password") {
            current->password = restOf(line, "password");
        } else if (k == "second") {
            current->second = restOf(line, "second");
        } else if (k == "nosecond") {
            current->second.reset();
        } else if (k == "start") {
            current->start = w[1];
        } else if (k == "quiet") {
            current->quiet = true;
        } else if (k == "log") {
            current->logs.push_back(restOf(line, "log"));
        } else if (k == "page" || k == "frame") {
            Event e;
            e.frame = k == "frame";
            // The word "start" stands for the case's start address, so the "start" line must come
            // before it.
            e.url = w[1] == "start" ? current->start : w[1];
            current->events.push_back(e);
        } else if (k == "title") {
            event().title = restOf(line, "title");
        } else if (k == "html") {
            event().html.push_back(restOf(line, "html"));
        } else if (k == "fields" || k == "form") {
            // "form NAME a=b ..." fills inside NAME, and "fields a=b ..." fills anywhere. Each
            // word is split at its first "=".
            size_t first = k == "form" ? 2 : 1;
            for (size_t i = first; i < w.size(); ++i) {
                size_t eq = w[i].find('=');
                event().fills.push_back(Fill{k == "form" ? w[1] : "", w[i].substr(0, eq), w[i].substr(eq + 1)});
            }
        } else if (k == "action") {
            event().actions.emplace_back(w[1], w[2]);
        } else if (k == "press") {
            event().presses.push_back(Press{w[1], w.size() > 2 ? w[2] : "", w.size() > 3 ? w[3] : ""});
        } else if (k == "submit") {
            event().submits.push_back(w[1]);
        } else if (k == "navigate") {
            event().navigates.push_back(w[1]);
        } else if (k == "end") {
            event().end = w[1];
        } else {
            throw std::runtime_error("unknown line " + std::to_string(number) + ": " + line);
        }
    }
    return cases;
}

// Parsed once and shared by the parameterized suite and SiteTable.
const std::vector<Case>& allCases() {
    static const std::vector<Case> cases = loadCases();
    return cases;
}

std::string authority(const std::string& role) {
    std::string value = foundation::HostTable::get(role);
    size_t scheme = value.find("://");
    return scheme == std::string::npos ? value : value.substr(scheme + 3);
}

// {host} and {host ROLE} filled in.
std::string expand(const Case& c, const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = text.find("{host", pos);
        if (open == std::string::npos) {
            out += text.substr(pos);
            break;
        }
        size_t close = text.find('}', open);
        if (close == std::string::npos) throw std::runtime_error("unclosed {host in " + text);
        out += text.substr(pos, open - pos);
        std::string inside = text.substr(open + 1, close - open - 1);
        out += inside == "host" ? authority("Navigator." + c.site) : authority(inside.substr(5));
        pos = close + 1;
    }
    return out;
}

std::string value(const Case& c, const std::string& v) {
    if (v == "@user") return c.user;
    if (v == "@password") return c.password;
    if (v == "@second") return c.second.value_or("");
    if (v == "@lower-user") return lower(c.user);
    if (v == "@lower-password") return lower(c.password);
    return v;
}

// "&" is replaced first, so the "&" inside "&quot;" is not escaped again.
std::string escape(const std::string& text) {
    return foundation::StrUtil::replace(foundation::StrUtil::replace(text, "&", "&amp;"), "\"", "&quot;");
}

// The generated attribute of a press target (what the rule must find).
std::string srcOf(const std::string& fragment) {
    // The page carries the target under /ASSETS in upper case, and pressMatches expects exactly
    // this string. For example, "img/go.gif" becomes "/ASSETS/IMG/GO.GIF", and "/go.gif" becomes
    // "/ASSETS/GO.GIF".
    return "/ASSETS" + std::string(fragment[0] == '/' ? "" : "/") + upper(fragment);
}

// Whether the literal "html" lines already declare this name, quoted or not. Such a form is then
// not generated a second time.
bool htmlHas(const std::vector<std::string>& html, const std::string& name) {
    for (const std::string& h : html) {
        if (h.find("name=" + name) != std::string::npos || h.find("name=\"" + name + "\"") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The markup of a page: what its own event and the frames completing
// before it expect to find.
std::string pageMarkup(const Case& c, size_t index) {
    // Walks back over the frame events just before this page, so their fills, presses and submits
    // join the page's own.
    std::vector<const Event*> parts;
    size_t first = index;
    while (first > 0 && c.events[first - 1].frame) --first;
    for (size_t i = first; i <= index; ++i) parts.push_back(&c.events[i]);

    std::vector<std::string> formOrder;
    std::map<std::string, std::vector<std::string>> formFields, formExtras;
    std::vector<std::string> pageFields, pageExtras, bodyExtras, before;
    std::map<std::string, std::set<std::string>> seen;  // by form ("" for the page's own)
    std::vector<std::string> html;
    std::string title = "Generated";
    // Set by any fill that names no form; it keeps the decoy form out of the page.
    bool anywhere = false;
    for (const Event* e : parts) {
        html.insert(html.end(), e->html.begin(), e->html.end());
        if (!e->title.empty()) title = e->title;
        for (const Fill& f : e->fills) {
            if (f.form.empty()) anywhere = true;
        }
    }
    auto addForm = [&](const std::string& form) {
        if (std::find(formOrder.begin(), formOrder.end(), form) == formOrder.end()) formOrder.push_back(form);
    };
    for (const Event* e : parts) {
        // Named-form fields first, so that a field also filled through
        // "All" is made once, in its form.
        for (const Fill& f : e->fills) {
            // Fields of forms from the "html" lines are not generated. seen makes each field once
            // per form, and a field whose value resolves to the case's password becomes a password
            // input.
            if (f.form.empty() || htmlHas(html, f.form)) continue;
            addForm(f.form);
            if (!seen[f.form].insert(f.name).second) continue;
            std::string type = value(c, f.value) == c.password ? "password" : "text";
            formFields[f.form].push_back("<input type=" + type + " name=\"" + escape(f.name) + "\">");
        }
    }
    for (const Event* e : parts) {
        for (const Fill& f : e->fills) {
            if (!f.form.empty()) continue;
            // A field also filled in its form is that form's.
            bool inForm = std::any_of(seen.begin(), seen.end(), [&](const auto& s) { return s.second.count(f.name); });
            if (inForm || !seen[""].insert(f.name).second) continue;
            std::string type = value(c, f.value) == c.password ? "password" : "text";
            pageFields.push_back("<input type=" + type + " name=\"" + escape(f.name) + "\">");
        }
        // A form that is only given an action or submitted is still generated, even with no
        // fields. A submit of "#0" makes no form and takes whatever form the page has first.
        for (const auto& [form, url] : e->actions) addForm(form);
        for (const std::string& form : e->submits) {
            if (!htmlHas(html, form) && form != "#0") addForm(form);
        }
        // Most kinds put a decoy before the target, where a wrong rule would hit first. For "src",
        // an image input comes first. For "image", an img comes first. For "input-name", a span
        // with the same name comes first. For "value", a button with the upper-cased value comes
        // first when that differs. For "submit", a Help button comes first. For "value-in", a
        // submit with the same value stands outside, before the forms. "name" and "item" get no
        // decoy.
        for (const Press& p : e->presses) {
            const std::string a = escape(p.arg);
            if (p.kind == "src") {
                pageExtras.push_back("<input type=image name=decoy-src src=\"/assets/decoy.gif\">");
                pageExtras.push_back("<input type=image name=press-src src=\"" + escape(srcOf(p.arg)) + "\">");
            } else if (p.kind == "image") {
                bodyExtras.push_back("<img src=\"/assets/decoy.gif\">");
                bodyExtras.push_back("<img src=\"" + escape(srcOf(p.arg)) + "\">");
            } else if (p.kind == "name") {
                pageExtras.push_back("<input type=submit name=\"" + a + "\" value=Go>");
            } else if (p.kind == "input-name") {
                pageExtras.push_back("<span name=\"" + a + "\">decoy</span>");
                pageExtras.push_back("<input type=submit name=\"" + a + "\" value=Go>");
            } else if (p.kind == "value") {
                if (upper(p.arg) != p.arg) pageExtras.push_back("<input type=button value=\"" + escape(upper(p.arg)) + "\">");
                pageExtras.push_back("<input type=submit value=\"" + a + "\">");
            } else if (p.kind == "submit") {
                pageExtras.push_back("<input type=button value=Help>");
                pageExtras.push_back("<input type=submit value=\"Sign in\">");
            } else if (p.kind == "item") {
                addForm(p.arg);
                formExtras[p.arg].push_back("<input type=submit name=\"" + escape(p.arg2) + "\" value=Go>");
            } else if (p.kind == "value-in") {
                before.push_back("<input type=submit value=\"" + escape(p.arg2) + "\">");
                addForm(p.arg);
                formExtras[p.arg].push_back("<input type=submit value=\"" + escape(p.arg2) + "\">");
            }
        }
    }
    std::string out = "<html><head><title>" + title + "</title></head><body>\n";
    for (const std::string& h : html) out += h + "\n";
    // Frames that completed before this page appear as iframes at their expanded addresses.
    for (size_t i = first; i < index; ++i) out += "<iframe src=\"" + escape(expand(c, c.events[i].url)) + "\"></iframe>\n";
    for (const std::string& b : before) out += b + "\n";
    // True when any form goes by name; only then, and only without page-wide fills, is the decoy
    // added.
    bool named = std::any_of(formOrder.begin(), formOrder.end(), [](const std::string& f) { return f[0] != '#'; });
    if (named && !anywhere) {
        // The same fields in another form first: a rule must take its form by name.
        out += "<form name=decoy method=post action=\"/decoy\">";
        for (const std::string& f : formOrder) {
            for (const std::string& field : formFields[f]) out += field;
        }
        out += "</form>\n";
    }
    // A form by position comes first of all.
    std::stable_sort(formOrder.begin(), formOrder.end(),
                     [](const std::string& a, const std::string& b) { return a[0] == '#' && b[0] != '#'; });
    for (const std::string& f : formOrder) {
        // A positional form gets no name, so only its index can pick it. Every generated form
        // posts to /posted, which Pages answers with the next page.
        out += f[0] == '#' ? "<form method=post action=\"/posted\">" : "<form name=\"" + escape(f) + "\" method=post action=\"/posted\">";
        for (const std::string& field : formFields[f]) out += field;
        for (const std::string& extra : formExtras[f]) out += extra;
        out += "</form>\n";
    }
    // The form named "page" holds the page-wide fields and the press targets that belong to no
    // form.
    if (!pageFields.empty() || !pageExtras.empty()) {
        out += "<form name=page method=post action=\"/posted\">";
        for (const std::string& field : pageFields) out += field;
        for (const std::string& extra : pageExtras) out += extra;
        out += "</form>\n";
    }
    for (const std::string& b : bodyExtras) out += b + "\n";
    return out + "</body></html>";
}

// Serves the case's pages in order: a page's own address gets it, any
// other address leads to the next page not yet served.
class Pages {
public:
    // Frames are recognised by address and get a fixed body. Pages keep the order of their events.
    explicit Pages(const Case& c) {
        for (size_t i = 0; i < c.events.size(); ++i) {
            if (c.events[i].frame) {
                m_frames.insert(expand(c, c.events[i].url));
            } else {
                m_pages.emplace_back(expand(c, c.events[i].url), pageMarkup(c, i));
            }
        }
    }
    // The lock guards m_next against fetches that arrive at the same time.
    Response operator()(const Fetch& f) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_frames.count(f.url)) return Response::page("<html><body>frame</body></html>");
        // Only the exact next page advances the position.
        if (m_next < m_pages.size() && m_pages[m_next].first == f.url) return Response::page(m_pages[m_next++].second);
        // Runs from m_next - 1 down to 0, so a page already served is served again without
        // advancing. For example, with m_next 2 it checks pages 1 and then 0.
        for (size_t i = m_next; i-- > 0;) {
            if (m_pages[i].first == f.url) return Response::page(m_pages[i].second);
        }
        // Any other address, such as a post to /posted, redirects to the next unserved page. Once
        // every page is served, a plain closing page follows.
        if (m_next < m_pages.size()) return Response::redirect(m_pages[m_next].first);
        return Response::page("<html><body>Thank you</body></html>");
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<std::string, std::string>> m_pages;
    std::set<std::string> m_frames;
    size_t m_next = 0;
};

// An empty expectation matches any record. "#2" matches the record with formIndex 2; anything else
// must equal the record's form name.
bool formMatches(const Record& r, const std::string& form) {
    if (form.empty()) return true;
    if (form[0] == '#') return r.formIndex == std::stoi(form.substr(1));
    return r.form == form;
}

bool pressMatches(const Record& r, const Press& p) {
    auto attr = [&](const std::string& name) {
        auto found = r.element.find(name);
        return found == r.element.end() ? std::string("<none>") : found->second;
    };
    if (p.kind == "src") return attr("tag") == "INPUT" && attr("src") == srcOf(p.arg);
    if (p.kind == "image") return attr("tag") == "IMG" && attr("src") == srcOf(p.arg);
    if (p.kind == "name") return attr("name") == p.arg;
    if (p.kind == "input-name") return attr("tag") == "INPUT" && attr("name") == p.arg;
    if (p.kind == "value") return attr("tag") == "INPUT" && attr("type") == "submit" && attr("value") == p.arg;
    if (p.kind == "submit") return attr("tag") == "INPUT" && attr("type") == "submit" && attr("value") == "Sign in";
    if (p.kind == "item") return attr("name") == p.arg2 && formMatches(r, p.arg);
    if (p.kind == "value-in") return attr("tag") == "INPUT" && attr("value") == p.arg2 && formMatches(r, p.arg);
    return false;
}

std::string listing(const std::vector<Record>& records) {
    std::string out;
    for (const Record& r : records) out += "  " + automation::headless::describe(r) + "\n";
    return out;
}

// Lets gtest show a parameter as "site / name" instead of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.site << " / " << c.name; }

class SiteRows : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { automation::shutdown(); }
};

TEST_P(SiteRows, DoesWhatItsSiteNeeds) {
    const Case& c = GetParam();
    SCOPED_TRACE("sites.txt line " + std::to_string(c.line) + ": " + c.site + " / " + c.name);
    rltest::TempWorkDir dir;
    rltest::LogCapture log(foundation::Logger::LEVEL_VERBOSE);
    // The lambda holds a shared pointer, so every copy of it serves from the same Pages and
    // position.
    auto pages = std::make_shared<Pages>(c);
    HeadlessWeb web([pages](const Fetch& f) { return (*pages)(f); });
    bool done = false;
    size_t sinks = 0;
    bool visible = false, silent = false;
    auto browser = [&web] { return web.browser(); };
    {
        std::unique_ptr<navigator::RLNavigator> nav = navigator::impl::navigatorClass(c.site).create();
        nav->setUsername(c.user);
        nav->setPassword(c.password);
        nav->setPassword2(c.second);
        nav->go();
        ASSERT_TRUE(web.waitIdle(20000));
        done = nav->isDone();
        // Whether the navigator let the browser go, while it still could hold it.
        sinks = browser()->sinkCount();
        visible = browser()->property("Visible");
        silent = browser()->property("Silent");
    }
    const std::vector<Record> records = browser()->records();
    SCOPED_TRACE("records:\n" + listing(records));

    // Shown, quiet and without address bar from the start; quiet off
    // before the first page for the sites that want their dialogs.
    std::vector<std::string> settings;
    std::vector<std::string> asked;
    // Only settings made before the first navigation count. Redirects the browser followed on its
    // own ("follow") are not counted as addresses asked for.
    for (const Record& r : records) {
        if (r.kind == Record::Kind::SetProperty && asked.empty()) settings.push_back(r.name + "=" + r.value);
        if (r.kind == Record::Kind::Navigate && r.name != "follow") asked.push_back(r.url);
    }
    std::vector<std::string> expectedSettings{"Visible=true", "Silent=true", "AddressBar=false"};
    if (c.quiet) expectedSettings.push_back("Silent=false");
    EXPECT_EQ(settings, expectedSettings);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], expand(c, c.start));

    // Every DocumentComplete in order, frames included; expectations are paired with them by
    // position.
    std::vector<const Record*> events;
    for (const Record& r : records) {
        if (r.kind == Record::Kind::Event && r.name == "DocumentComplete") events.push_back(&r);
    }
    // The events the navigator takes: a page whose frame finished the
    // navigation completes unheeded, if at all.
    std::vector<const Event*> expected;
    // An "unhandled" event is not expected to be processed.
    for (const Event& e : c.events) {
        if (e.end != "unhandled") expected.push_back(&e);
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        const Event& e = *expected[i];
        SCOPED_TRACE("event " + std::to_string(i) + " " + e.url);
        ASSERT_LT(i, events.size());
        EXPECT_EQ(events[i]->url, expand(c, e.url));
        const int index = events[i]->eventIndex;
        std::vector<const Record*> fills, clicks, submits, navigates, actions;
        // A record belongs to an event through its eventIndex. Only a submit without an element is
        // a form submitted directly rather than through a click.
        for (const Record& r : records) {
            if (r.eventIndex != index || r.kind == Record::Kind::Event) continue;
            if (r.kind == Record::Kind::Fill) fills.push_back(&r);
            if (r.kind == Record::Kind::Click) clicks.push_back(&r);
            if (r.kind == Record::Kind::Submit && r.element.empty()) submits.push_back(&r);
            if (r.kind == Record::Kind::Navigate && r.name != "follow") navigates.push_back(&r);
            if (r.kind == Record::Kind::SetAttribute) actions.push_back(&r);
        }
        EXPECT_EQ(fills.size(), e.fills.size());
        // Each expected fill removes the record it matched, so two equal expectations need two
        // fills. Together with the size check, this makes the pairing one to one.
        for (const Fill& f : e.fills) {
            const std::string v = value(c, f.value);
            auto hit = std::find_if(fills.begin(), fills.end(), [&](const Record* r) {
                return r->element.count("name") && r->element.at("name") == f.name && r->value == v && formMatches(*r, f.form);
            });
            EXPECT_NE(hit, fills.end()) << "not filled: " << f.name << "=" << v << " in " << f.form;
            if (hit != fills.end()) fills.erase(hit);
        }
        EXPECT_EQ(clicks.size(), e.presses.size());
        for (const Press& p : e.presses) {
            auto hit = std::find_if(clicks.begin(), clicks.end(), [&](const Record* r) { return pressMatches(*r, p); });
            EXPECT_NE(hit, clicks.end()) << "not pressed: " << p.kind << " " << p.arg << " " << p.arg2;
            if (hit != clicks.end()) clicks.erase(hit);
        }
        // Asserted rather than expected, because the loops below index both lists in order.
        ASSERT_EQ(submits.size(), e.submits.size());
        for (size_t s = 0; s < submits.size(); ++s) EXPECT_TRUE(formMatches(*submits[s], e.submits[s])) << e.submits[s];
        ASSERT_EQ(navigates.size(), e.navigates.size());
        for (size_t n = 0; n < navigates.size(); ++n) EXPECT_EQ(navigates[n]->url, expand(c, e.navigates[n]));
        ASSERT_EQ(actions.size(), e.actions.size());
        for (size_t a = 0; a < actions.size(); ++a) {
            EXPECT_EQ(lower(actions[a]->name), "action");
            EXPECT_TRUE(formMatches(*actions[a], e.actions[a].first));
            EXPECT_EQ(actions[a]->value, expand(c, e.actions[a].second));
        }
    }
    // The finish word of the last processed event, or "" when no event is processed.
    std::string end = expected.empty() ? "" : expected.back()->end;
    const bool finished = end == "finish" || end == "notify" || end == "fails";
    // Once finished, nothing is done on any later page.
    for (size_t i = expected.size(); finished && i < events.size(); ++i) {
        for (const Record& r : records) {
            if (r.eventIndex == events[i]->eventIndex) {
                EXPECT_TRUE(r.kind == Record::Kind::Event || r.kind == Record::Kind::Load ||
                            (r.kind == Record::Kind::Navigate && r.name == "follow"))
                    << automation::headless::describe(r);
            }
        }
    }
    if (finished) {
        // One "URL:" line for each processed event and no more.
        EXPECT_EQ(log.count("URL: "), expected.size()) << log.text();
    }

    // The finish.
    if (end == "finish") {
        EXPECT_TRUE(done);
        EXPECT_EQ(sinks, 0u) << "released";
        EXPECT_TRUE(visible);
        EXPECT_FALSE(silent);
    } else if (end == "notify") {
        EXPECT_TRUE(done);
        EXPECT_EQ(sinks, 1u) << "not released";
        EXPECT_TRUE(visible);
        EXPECT_FALSE(silent);
    } else if (end == "fails") {
        EXPECT_TRUE(done);
        EXPECT_EQ(sinks, 1u);
        EXPECT_EQ(silent, !c.quiet);
        EXPECT_EQ(log.count("Unable to finish navigation: "), 1u) << log.text();
    } else {
        // Without a finish word, the navigator must still be waiting for a page.
        EXPECT_FALSE(done) << "still waiting for a page";
    }
    EXPECT_FALSE(log.contains("Unable to finish navigation") && end != "fails") << log.text();
    // Each expected log line is expanded and must appear exactly once.
    for (const std::string& entry : c.logs) EXPECT_EQ(log.count(expand(c, entry)), 1u) << log.text();

    // No password reaches the log, as typed or as an address carries it.
    for (const std::string& secret : {c.password, c.second.value_or("")}) {
        if (secret.size() < 4) continue;
        EXPECT_FALSE(log.contains(secret)) << log.text();
        EXPECT_FALSE(log.contains(foundation::StrUtil::encodeFormValue(secret))) << log.text();
    }
}

// Characters other than letters and digits become "_" to form the test name. For example, site X
// with case "log in" gives "X_log_in".
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.site + "_";
    for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Sites, SiteRows, ::testing::ValuesIn(allCases()), caseName);

// Every navigator class must have a case. Equal counts then mean that no case names a site outside
// the class list.
TEST(SiteTable, EveryNavigatorClassHasItsPages) {
    std::set<std::string> tested;
    for (const Case& c : allCases()) tested.insert(c.site);
    for (const std::string& name : navigator::impl::navigatorClassNames()) {
        EXPECT_TRUE(tested.count(name)) << name << " has no pages in sites.txt";
    }
    EXPECT_EQ(tested.size(), navigator::impl::navigatorClassNames().size());
}

}  // namespace
