#include "portal/retriever/BloombergInner.h"

#include "foundation/HostTable.h"
#include "foundation/StrUtil.h"
#include "portal/retriever/BloombergHeader.h"
#include "tracker/adapters/AdapterKit.h"

namespace portal::retriever {

using tracker::adapters::betweenFrom;
using tracker::adapters::positionOf;

namespace {

// The template closes the rates' last row itself, after the piece. A piece
// is closed within itself, so that end goes into the piece, where it still
// closes the row the piece leaves open.
const std::string RATES_END = "*Quarterly rate</span></td></tr>";

}  // namespace

void BloombergInner::retrieve() {
    std::optional<std::string> pattern = updateFromTemplate(getName(), getName());
    if (!pattern) return;

    const std::string page = fetch(BloombergHeader::marketsPageURL());
    const std::string images = BloombergHeader::imageFolder() + "/";
    const int snapshot = positionOf(page, "<img usemap=\"#snapshot\"");
    const int from = snapshot < 0 ? -1 : snapshot + 1;
    std::string rates = betweenFrom(
        page, from, "<table width=\"100%\" border=\"0\" cellspacing=\"5\" cellpadding=\"1\">", "*Quarterly rate</span>");
    std::string indices = betweenFrom(page, from, "<table width=\"300\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">",
                                      "<img src=\"" + images + "arrow_nospace.gif\" border=\"0\">");
    indices = foundation::StrUtil::replace(indices, images, "images/bloomberg/");

    if (updatedWithin(INTERVAL_MS, "Bloomberg currency", false)) {
        // The script was fetched with a page of this day already.
    } else {
        downloadCurrencyDataScript();
    }

    if (!rates.empty() && pattern->find("{0}" + RATES_END) != std::string::npos) {
        *pattern = foundation::StrUtil::replace(*pattern, "{0}" + RATES_END, "{0}");
        rates += RATES_END;
    }
    const std::string filled =
        fillPlaceholders(*pattern, {pageMarkup(rates, "<table>"), pageMarkup(indices, "<table>", "images/bloomberg/")});
    if (writePage(outputPath(), filled)) {
        markUpdated(false);
    }
}

void BloombergInner::downloadCurrencyDataScript() {
    download(foundation::HostTable::url("Bloomberg.site", "/jscommon/calculators/currdata.js"), CURRENCY_SCRIPT, false);
}

}  // namespace portal::retriever
