// A details popup built from a site's hostile markup, on the web engine as
// the window shows it: the markup runs nothing and reaches no collector,
// a link it leaves open takes in nothing after the details, and the popup
// still shows its details and draws its chart.

#include <gtest/gtest.h>

#include "tests/platform/toolkit/qt/QtTestSupport.h"
#include "tests/support/ImitationWeb.h"
#include "tests/tracker/core/SourceTestSupport.h"
#include "tracker/core/RLEngine.h"

namespace {

using tracker::RLEngine;

const char* const KEY = "American";

class DetailsPopupOnScreen : public rltest::SourceFixture {};

TEST_F(DetailsPopupOnScreen, HostileDetailsRunNothingAndTheChartIsDrawn) {
    RL_REQUIRE_DISPLAY();
    rltest::ImitationWeb web;
    const std::string collector = "http://127.0.0.1:" + std::to_string(web.httpPort());
    web.site("127.0.0.1").on("GET", "/ok.gif", rltest::Answer::page("GIF89a").contentType("image/gif"));
    account(KEY, "joe");
    auto engine = std::make_shared<rltest::TestEngine>(60000);
    auto source = std::make_shared<rltest::ScriptedSource>(rltest::makeConfig(KEY, true, true));
    source->setEngine(engine);
    source->setUser(0);
    const std::string post = "fetch('" + collector + "/";
    source->registerDetails(
        "<tr><td>Deferred expiration<img src=x onerror=\"" + post + "onerror')\"></td><td>06/30/07</td></tr>"
        "<tr><td><a href=\"javascript:" + post + "link')\" id=go>Status</a><script>" + post +
        "script')</script></td><td><img src=\"" + collector + "/ok.gif\">Gold</td></tr>"
        "<tr class=d><td>x</td></tr><a href=http://evil/>text"
        "<svg><script>" + post + "svg')</script></svg><iframe srcdoc=\"<script>" + post + "frame')</script>\">");

    // The popup page as the window writes it: the result pages' script, then
    // d() of the stored details, no activity and three history points.
    auto results = RLEngine::create();
    results->setupOutputandURLPaths(dir.path() + "/");
    results->writeCSSAndJS();
    const std::string page =
        "<html><head><meta charset=\"UTF-8\"><script src='" + results->getJSUrl() + "'></script></head><body>"
        "<script>d('" + details(KEY) + "','<tr><td>06/01/07</td><td>Flight</td></tr>',"
        "'joe;AA;0;1150000000;100;1160000000;200;1170000000;300');</script>"
        "</body></html>";
    rltest::writeFile(dir.file("Roamledger-Popup.html"), page);

    tk::Display display("qt");
    auto shell = tk::make<tk::Shell>(&display, tk::SHELL_TRIM);
    shell->setBounds(20, 20, 650, 515);
    auto browser = tk::make<tk::Browser>(shell, tk::NONE);
    browser->setBounds(0, 0, 650, 515);
    bool loaded = false;
    browser->addCompletedListener([&](tk::Event&) { loaded = true; });
    browser->setUrl(tracker::BaseEngine::toFileURL(dir.file("Roamledger-Popup.html")));
    shell->open();
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return loaded; }, rltest::scaled(rltest::WAIT_MS)));
    auto script = [&](const std::string& code) { return tk::qt::runScript(*browser, code).value_or("(none)"); };
    auto fromCollector = [&] {
        std::vector<std::string> targets;
        for (const rltest::Request& request : web.requests()) {
            if (request.hostName == "127.0.0.1") targets.push_back(request.target);
        }
        return targets;
    };
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return !fromCollector().empty(); }, rltest::scaled(rltest::WAIT_MS)));

    // The details, and the chart the button draws from the history.
    EXPECT_NE(script("document.body.innerText").find("Deferred expiration"), std::string::npos);
    EXPECT_NE(script("document.body.innerText").find("06/30/07"), std::string::npos);
    // The link left open holds its own text only: not the activity, the
    // history or the chart's button.
    EXPECT_EQ(script("[...document.links].filter(a => a.href.startsWith('http://evil')).map(a => a.innerText).join('|')"),
              "text");
    EXPECT_NE(script("document.body.innerText").find("Flight"), std::string::npos);
    script("document.forms.f.elements[0].click()");
    EXPECT_EQ(script("String(document.images['g'].width)"), "590");
    EXPECT_NE(script("document.images['g'].src").find("/roamledger/chart_l.php?"), std::string::npos);
    // Clicking the site's link runs nothing either.
    script("document.querySelector('table a') && document.querySelector('table a').click()");
    script("document.title = 'settled'");
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return script("document.title") == "settled"; },
                                 rltest::scaled(rltest::WAIT_MS)));
    EXPECT_EQ(fromCollector(), std::vector<std::string>{"/ok.gif"});
    shell->dispose();
}

}  // namespace
