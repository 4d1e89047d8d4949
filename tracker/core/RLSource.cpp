/*
 * Gives an account source the shared machinery to load a user's credentials, own a text-browser
 * client, and record balance, details and transaction rows into the preferences. Every recording
 * path takes the recursive m_recordLock and asks mayRecord, so once a stop is requested only the
 * engine's own time-out recording, flagged by m_engineRecording, still gets through. Page helpers
 * find markers in scraped markup and turn them into display statuses, detail rows or a rebuilt
 * transaction table, with alternating row classes. timeOut and cancel claim completion once,
 * request the stop, and then take the record lock so a recording already under way finishes first.
 * Text helpers repair non-UTF-8 input, escape quotes, format floats and mask both passwords in log
 * lines.
 */
#include "tracker/core/RLSource.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/ExceptionUtil.h"
#include "foundation/HtmlSanitizer.h"
#include "foundation/LogText.h"
#include "foundation/Logger.h"
#include "foundation/MathUtil.h"
#include "foundation/Messages.h"
#include "foundation/StrUtil.h"
#include "foundation/TextBrowser.h"
#include "foundation/TextBrowserException.h"
#include "platform/system/NumberText.h"
#include "tracker/core/BaseEngine.h"
#include "tracker/core/RLPreferences.h"
#include "tracker/core/SourceConfig.h"
#include "tracker/ui/BaseRLApp.h"

namespace tracker {

using foundation::ExceptionUtil;
using foundation::HtmlSanitizer;
using foundation::LogText;
using foundation::Logger;
using foundation::StrUtil;

namespace {

// Characters (UTF-8 sequences or single bytes) in a text.
size_t charCount(std::string_view text) {
    // Steps through the text by the byte length StrUtil::charAt reports for each character; a
    // reported length of zero ends the loop, so the count never stalls and stops at that point.
    size_t count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = 0;
        StrUtil::charAt(text, pos, length);
        if (length == 0) break;
        pos += length;
        ++count;
    }
    return count;
}

// The position of marker at or after from; -1 when missing or from is out
// of the page.
int findFrom(std::string_view page, std::string_view marker, int from) {
    // A negative start is clamped to the top of the page, while a start equal to the page size is
    // still searched, so an empty marker there yields the page length rather than -1.
    if (from < 0) from = 0;
    if (static_cast<size_t>(from) > page.size()) return -1;
    const size_t pos = page.find(marker, static_cast<size_t>(from));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// A number as the platform's float parser takes it: optional sign, digits
// with at most one point, at least one digit.
bool parseFloatText(const std::string& text, float& value) {
    // The hand check runs before the platform parser, so "1e5", " 1", "1.2.3", "-" or "." are
    // refused whatever parseNumber would make of them; "-12.50" and "+.5" pass on to it.
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool digits = false;
    bool point = false;
    for (size_t j = i; j < text.size(); ++j) {
        const char c = text[j];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    const std::optional<float> number = sys::parseNumber<float>(text);
    if (!number) return false;
    value = *number;
    return true;
}

// Returns a copy of text with every occurrence of c dropped; it is used to strip CR and LF from
// detail values.
std::string removeChars(std::string text, char c) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch != c) out += ch;
    }
    return out;
}

}  // namespace

RLSource::RLSource() = default;
RLSource::~RLSource() = default;

// --- thread and account --------------------------------------------------

void RLSource::update() { registerAllZero(); }

void RLSource::logTextBrowserException(const foundation::TextBrowserException& failure) {
    // The failure alone, as an entry without a message shows it: its report
    // text once.
    Logger::error(maskSecrets(ExceptionUtil::getStackTrace(failure)));
    const bool networkRelated = failure.isExceptionNetworkRelated();
    // Network-related failures pass noUnknownReport as true, so they store the unknown display
    // without raising the "Unknown balance" error report; -1 asks for no subtraction.
    registerBalance(RLPreferences::DISPLAY_UNKNOWN, false, networkRelated, -1);
}

void RLSource::init() {
    BaseSource::init();
    // setUser has to run before init for the client's name and secrets to carry this account's
    // username and passwords.
    auto client = std::make_shared<foundation::TextBrowser>(RLPreferences::getPersistDownloads(),
                                                            RLPreferences::getNiceLevel());
    client->setName(getKey() + "-" + m_username);
    // The client gets the same two passwords that maskSecrets hides in this class's own log lines.
    client->setSecrets(secrets());
    // The client is built outside the lock, and the lock covers only the swap into m_tb.
    std::lock_guard<std::mutex> lock(m_tbLock);
    m_tb = std::move(client);
}

void RLSource::validateLoginLengths(int usernameExact, int usernameMin, int usernameMax, int passwordExact,
                                    int passwordMin, int passwordMax, int password2Exact, int password2Min,
                                    int password2Max) {
    // The display name is fetched once and captured by reference, for the log messages only.
    const std::string display = getDisplay();
    // One rule set: exact, then minimum, then maximum; the first broken one
    // is logged. A length that passes the exact rule still faces the other two.
    auto check = [&display](const char* what, size_t lengthValue, int exact, int min, int max) {
        const int length = static_cast<int>(lengthValue);
        const std::string head = std::string("Possible invalid ") + what + " length for " + display + ": ";
        if (exact > 0 && length != exact) {
            Logger::error(head + std::to_string(exact) + " != " + std::to_string(length));
            return false;
        } else if (min > 0 && length < min) {
            Logger::error(head + std::to_string(length) + " < " + std::to_string(min));
            return false;
        } else if (max > 0 && length > max) {
            Logger::error(head + std::to_string(length) + " > " + std::to_string(max));
            return false;
        }
        return true;
    };
    // A limit of zero turns its rule off. A username failure only sets the flag, but a password
    // failure returns at once, so password2 is then not checked; for example passwordExact 4 with
    // a five-character password logs "4 != 5" and skips password2.
    if (!check("username", charCount(m_username), usernameExact, usernameMin, usernameMax)) {
        // These flags are only ever set here; isInvalidLogin reads them to show a login-length
        // status instead of an invalid login.
        usernameLengthMayBeInvalid = true;
    }
    if (!check("password", charCount(m_password), passwordExact, passwordMin, passwordMax)) {
        passwordLengthMayBeInvalid = true;
        return;
    }
    if (!check("password2", charCount(m_password2), password2Exact, password2Min, password2Max)) {
        passwordLengthMayBeInvalid = true;
    }
}

void RLSource::validateLoginLengths(int usernameExact, int usernameMin, int usernameMax, int passwordExact,
                                    int passwordMin, int passwordMax) {
    // Zero for all three password2 limits disables every password2 rule.
    validateLoginLengths(usernameExact, usernameMin, usernameMax, passwordExact, passwordMin, passwordMax, 0, 0,
                         0);
}

void RLSource::setUser(int user) {
    m_user = user;
    const std::string key = getKey();
    // Only the username is trimmed; spaces in either password are kept as entered.
    m_username = StrUtil::trim(RLPreferences::getUsername(user, key));
    m_password = RLPreferences::getPassword(user, key);
    m_password2 = RLPreferences::getPassword2(user, key);
}

void RLSource::handleBodyFailure(const std::exception* failure) {
    BaseSource::handleBodyFailure(failure);
    // A null failure still produces a report, with generic text.
    if (failure) {
        reportError(*failure);
    } else {
        reportError(std::string("Unknown failure"));
    }
    // An earlier balance is kept; the unknown display is stored only when nothing was recorded
    // before the failure.
    if (!isBalanceRecorded()) registerBalance(RLPreferences::DISPLAY_UNKNOWN, false);
}

void RLSource::afterUpdate() {
    if (isBalanceRecorded()) return;
    // A path through the adapter that recorded nothing would leave the
    // account pending for ever.
    Logger::error("No balance recorded for " + getKey());
    registerBalance(RLPreferences::DISPLAY_UNKNOWN, false);
}

// --- recording -------------------------------------------------------------

bool RLSource::mayRecord() const { return m_engineRecording || !isStopRequested(); }

void RLSource::markDataUpdated() {
    // The data-updated flag is set only when lockEngine yields an engine; with no engine the
    // stored value stays in the preferences unflagged.
    if (std::shared_ptr<BaseEngine> engine = lockEngine()) engine->setDataUpdated(true);
}

void RLSource::storeBalance(const std::string& value) {
    RLPreferences::setCurrentBalance(m_user, getKey(), value);
    // Written with release order after the preference write, and set for every stored value, the
    // unknown display included.
    m_balanceRecorded.store(true, std::memory_order_release);
    markDataUpdated();
}

void RLSource::storeDetails(const std::string& html) {
    RLPreferences::setDetails(m_user, getKey(), html);
    markDataUpdated();
}

void RLSource::storeTransactions(const std::string& html) {
    RLPreferences::setTransactions(m_user, getKey(), html);
    markDataUpdated();
}

void RLSource::registerZeroBalance() { registerBalance("0", false); }

void RLSource::registerTransactionsNotTracked() {
    // The mutex is recursive because registerBalance calls this while it already holds the lock.
    std::lock_guard<std::recursive_mutex> lock(m_recordLock);
    if (!mayRecord()) return;
    Logger::verbose("registerTransactions: not tracked");
    storeTransactions("<tr class=d><td>&nbsp;" + foundation::Messages::get("RLSource.TransactionsNotTracked") +
                      "</td></tr>");
}

void RLSource::registerNoRecentTransactions() {
    std::lock_guard<std::recursive_mutex> lock(m_recordLock);
    if (!mayRecord()) return;
    Logger::verbose("registerTransactions: no recent");
    storeTransactions("<tr class=d><td>&nbsp;" + foundation::Messages::get("RLSource.NoRecentTransactions") +
                      "</td></tr>");
}

void RLSource::registerDetailsNotTracked() {
    std::lock_guard<std::recursive_mutex> lock(m_recordLock);
    if (!mayRecord()) return;
    Logger::verbose("registerDetails: not tracked");
    storeDetails("<tr class=d><td colspan=2>&nbsp;" + foundation::Messages::get("RLSource.DetailsNotTracked") +
                 "</td></tr>");
}

void RLSource::registerTransactions(const std::string& rows) {
    recordRows("registerTransactions", rows, &RLSource::storeTransactions);
}

void RLSource::registerDetails(const std::string& rows) { recordRows("registerDetails", rows, &RLSource::storeDetails); }

void RLSource::recordRows(std::string_view name, const std::string& rows, void (RLSource::*store)(const std::string&)) {
    // For the Farhaven app type no detail or transaction rows are recorded at all.
    if (ui::BaseRLApp::isAppTypeFarhaven()) return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordLock);
        // This first check avoids the sanitizing work when a stop is already in place.
        if (!mayRecord()) return;
    }
    const std::string text = toRecordedText(rows);
    // The logged count is the byte length of the raw rows, before any re-encoding.
    Logger::verbose(LogText::escape(maskSecrets(std::string(name) + ": " + std::to_string(rows.size()) + ": " + text)));
    // Read without the lock: a reading may take seconds, and a stop or a
    // time-out, which take the lock, would wait for it.
    const std::string sanitized =
        foldQuotes(HtmlSanitizer::sanitize(text, HtmlSanitizer::Context::TableRows, {}, getKey()));
    // A stop may have arrived while the lock was released for sanitizing, so mayRecord is asked
    // again before storing.
    std::lock_guard<std::recursive_mutex> lock(m_recordLock);
    // The member pointer picks storeTransactions or storeDetails, so both callers share one
    // locking and sanitizing path.
    if (mayRecord()) (this->*store)(sanitized);
}

void RLSource::registerProviderProblem() { registerBalance(RLPreferences::DISPLAY_PROVIDER_PROBLEM, false); }

void RLSource::registerLoginLength() { registerBalance(RLPreferences::DISPLAY_LOGIN_LENGTH, false); }

void RLSource::registerBlankTransactions() { registerTransactions(""); }

void RLSource::registerBlankDetails() { registerDetails(""); }

bool RLSource::registerBalance(const std::string& value, bool isNumber, bool noUnknownReport, int subtractFrom) {
    std::lock_guard<std::recursive_mutex> lock(m_recordLock);
    // A refused record returns false and leaves the stored balance, details and transactions
    // unchanged.
    if (!mayRecord()) return false;
    Logger::verbose(LogText::escape(maskSecrets("registerBalance: " + toRecordedText(value))));

    std::string stored;
    bool result = true;
    if (isNumber) {
        std::string v = StrUtil::trim(value);
        while (v.size() > 1 && v[0] == '0') v.erase(0, 1);

        std::string w;
        std::string logLine;
        std::string reportText;
        float number = 0;
        const size_t vLength = charCount(v);
        // The limit counts characters, not bytes, so up to 12 multi-byte characters still pass
        // this step.
        if (v.empty() || vLength > 12) {
            const std::string shown = toRecordedText(v);
            logLine = "registerBalance: '" + shown + "' - no or too many trimmed characters";
            reportText = "Unknown balance (a - no or too many trimmed characters) - " + shown;
        } else {
            // Only '.', '-' and the characters isDecimalDigit accepts are kept, so "1,234 pts"
            // becomes "1234"; non-ASCII digits kept here are later refused by parseFloatText's
            // byte check.
            size_t pos = 0;
            while (pos < v.size()) {
                size_t length = 0;
                const char32_t c = StrUtil::charAt(v, pos, length);
                if (length == 0) break;
                if (c == U'.' || c == U'-' || StrUtil::isDecimalDigit(c)) w.append(v, pos, length);
                pos += length;
            }
            const size_t wLength = charCount(w);
            // More than 9 kept characters fails, for example "1234567890" from a ten-digit
            // balance.
            if (w.empty() || wLength > 9) {
                logLine = "registerBalance: '" + w + "' - no or too many numeric characters";
                reportText = "Unknown balance (b - no or too many trimmed characters) - " + w;
            } else if (!parseFloatText(w, number)) {
                logLine = "registerBalance: '" + w + "' - still non-numeric after stripping characters";
                reportText = "Unknown balance (c - still non-numeric after stripping characters) - " + w;
            }
        }
        // Every failure still stores the unknown display, so the account does not stay pending,
        // and the false result tells the caller the value was refused.
        if (!logLine.empty()) {
            Logger::error(LogText::escape(maskSecrets(logLine)));
            reportError(reportText);
            stored = RLPreferences::DISPLAY_UNKNOWN;
            result = false;
        } else if (subtractFrom > 0) {
            // Shows the amount left: subtractFrom 1000 with w "250" stores floatToText(750.0f),
            // which is "750.0".
            stored = floatToText(static_cast<float>(subtractFrom) - number);
        } else {
            // The filtered text is stored, not the parsed number, so "1,234" is stored as "1234"
            // and ".5" as ".5".
            stored = w;
        }
    } else {
        if (!noUnknownReport && value == RLPreferences::DISPLAY_UNKNOWN) {
            reportError(std::string("Unknown balance (d - unknown)"));
        }
        // Status strings and other non-numeric values are stored as given, after UTF-8 repair.
        stored = toRecordedText(value);
    }

    storeBalance(stored);
    // Sources that track neither details nor transactions get their placeholder rows along with
    // each balance; the recursive lock lets these calls re-enter.
    if (!areDetailsTracked()) registerDetailsNotTracked();
    if (!areTransactionsTracked()) registerTransactionsNotTracked();
    return result;
}

bool RLSource::registerBalance(const std::string& value, bool isNumber) {
    return registerBalance(value, isNumber, false, -1);
}

bool RLSource::registerBalance(const std::string& value) { return registerBalance(value, true, false, -1); }

void RLSource::registerAllZero() {
    registerZeroBalance();
    // The empty details still pass through recordRows and the sanitizer, and are stored as its
    // output.
    registerDetails("");
    registerBlankTransactions();
}

void RLSource::registerAllUnknown() {
    registerBalance(RLPreferences::DISPLAY_UNKNOWN, false);
    registerDetails("");
    registerBlankTransactions();
}

std::string RLSource::rebuildTable(std::string_view html, const std::vector<std::string>& headings,
                                   const std::vector<std::string>& alignments, int firstCell,
                                   bool stripLineBreaks) {
    // Zero for both leftover limits means any cells that do not fill a whole row raise a report.
    return rebuildTable(html, headings, alignments, firstCell, stripLineBreaks, 0, 0);
}

std::string RLSource::rebuildTable(std::string_view html, const std::vector<std::string>& headings,
                                   const std::vector<std::string>& alignments, int firstCell,
                                   bool stripLineBreaks, int minLeftoverCells, int maxLeftoverCells) {
    std::string out;
    if (ui::BaseRLApp::isAppTypeFarhaven()) return out;
    if (headings.empty()) {
        Logger::error("rebuildTable: no headings for " + getKey());
        return out;
    }
    if (firstCell < 0) {
        Logger::error("rebuildTable: first cell " + std::to_string(firstCell) + " for " + getKey());
        return out;
    }
    try {
        const std::vector<std::string> cells = StrUtil::parseOutHTMLTags(html, stripLineBreaks);
        const size_t columns = headings.size();
        const size_t first = static_cast<size_t>(firstCell);
        // A first cell at or beyond the cell count returns an empty string, without even the
        // heading row.
        if (first >= cells.size()) return out;

        if (Logger::getLevel() >= Logger::LEVEL_VERBOSE) {
            for (size_t i = 0; i < cells.size(); ++i) {
                Logger::verbose(LogText::escape(maskSecrets("transaction cell " + std::to_string(i + 1) + ": " +
                                            toRecordedText(cells[i]))));
                // Row ends here are counted from the very first cell, not from firstCell.
                if ((i + 1) % columns == 0) Logger::verbose("transaction end row");
            }
        }

        // With 3 headings, firstCell 2 and 12 cells: usable 10, leftover 1, rows 3; leftover 1
        // lies outside [0,0], so a report is raised, three full rows are still built, and the last
        // cell is dropped.
        const size_t usable = cells.size() - first;
        const size_t leftover = usable % columns;
        if (leftover != 0 && (static_cast<long long>(leftover) < minLeftoverCells ||
                              static_cast<long long>(leftover) > maxLeftoverCells)) {
            reportError("Unable to parse transaction cells: " + std::to_string(cells.size()) + " cells (skipping " +
                        std::to_string(firstCell) + ") for " + std::to_string(columns) + " columns");
        }
        const size_t rows = usable / columns;

        // The heading row is written before alignments are checked, so a short alignments list
        // returns the headings alone.
        out += "<tr>";
        for (const std::string& heading : headings) out += "<th>" + heading + "</th>";
        out += "</tr>";

        if (alignments.size() < columns) {
            Logger::error("rebuildTable: " + std::to_string(alignments.size()) + " alignments for " +
                          std::to_string(columns) + " columns of " + getKey());
            Logger::error(LogText::escape(maskSecrets("Produced before exception: " + toRecordedText(out))));
            return out;
        }

        size_t next = first;
        for (size_t r = 1; r <= rows; ++r) {
            // Row classes come from the row number, d for row 1 and then alternating, independent
            // of m_rowCount used by the details rows.
            std::string row = "<tr class=" + rowClassForIndex(static_cast<int>(r)) + ">";
            for (size_t c = 0; c < columns; ++c) {
                const std::string& alignment = alignments[c];
                // An alignment of "l" gives a plain cell; any other value is written out as the
                // cell's class.
                row += alignment == "l" ? std::string("<td>") : "<td class=" + alignment + ">";
                row += cells[next++];
                row += "</td>";
            }
            row += "</tr>";
            out += row;
        }
    } catch (const std::exception& failure) {
        Logger::error(failure);
        Logger::error(LogText::escape(maskSecrets("Produced before exception: " + toRecordedText(out))));
    }
    return out;
}

// The counter is shared by every details row built on this source and is not reset here, so the
// first row gets d, then l, then d again.
std::string RLSource::nextRowClass() {
    ++m_rowCount;
    return (m_rowCount % 2 == 1) ? "d" : "l";
}

std::string RLSource::rowClassForIndex(int n) { return (n % 2 != 0) ? "d" : "l"; }

bool RLSource::isProviderProblem(std::string_view page, std::string_view marker) {
    return isBadLogin(page, marker, RLPreferences::DISPLAY_PROVIDER_PROBLEM);
}

bool RLSource::isMaintenance(std::string_view page, std::string_view marker) {
    return isBadLogin(page, marker, RLPreferences::DISPLAY_MAINTENANCE);
}

bool RLSource::isInvalidLogin(std::string_view page, std::string_view marker) {
    // If validateLoginLengths flagged a length, a login rejection is shown as a possible length
    // problem instead.
    const bool lengthSuspect = usernameLengthMayBeInvalid || passwordLengthMayBeInvalid;
    return isBadLogin(page, marker,
                      lengthSuspect ? RLPreferences::DISPLAY_LOGIN_LENGTH : RLPreferences::DISPLAY_INVALID_LOGIN);
}

bool RLSource::isInteractionRequired(std::string_view page, std::string_view marker) {
    return isBadLogin(page, marker, RLPreferences::DISPLAY_INTERACTION_REQUIRED);
}

bool RLSource::isBlockedLogin(std::string_view page, std::string_view marker) {
    return isBadLogin(page, marker, RLPreferences::DISPLAY_BLOCKED_LOGIN);
}

// Any occurrence of the marker registers the status and returns true; an empty marker is found at
// position 0, so it always matches.
bool RLSource::isBadLogin(std::string_view page, std::string_view marker, const std::string& status) {
    if (page.find(marker) == std::string_view::npos) return false;
    registerBalance(status, false);
    return true;
}

std::string RLSource::getDisplay() const { return getSourceConfig().getDisplay(); }

std::string RLSource::blobCheck(std::string_view value, int minLength, int maxLength) {
    const std::string trimmed = StrUtil::trim(value);
    // An empty or blank value becomes a bare non-breaking space, with no unknown marker.
    if (trimmed.empty()) return "&nbsp;";
    // Length is counted in bytes of the trimmed text. With min 1 and max 20, a 25-byte value gives
    // the space followed by the unknown display.
    const long long length = static_cast<long long>(trimmed.size());
    if (length < minLength || length > maxLength) return "&nbsp;" + RLPreferences::DISPLAY_UNKNOWN;
    return trimmed;
}

void RLSource::appendInputImage(std::string& body, std::string_view name, int xMax, int yMax) {
    // With the name "go" this appends "&go.x=…&go.y=…"; an empty name gives bare x and y fields.
    // Values come from MathUtil::rand(1, xMax) and MathUtil::rand(1, yMax).
    const std::string prefix = name.empty() ? std::string() : std::string(name) + ".";
    body += "&" + prefix + "x=" + std::to_string(foundation::MathUtil::rand(1, xMax));
    body += "&" + prefix + "y=" + std::to_string(foundation::MathUtil::rand(1, yMax));
}

int RLSource::addDetailsRowB2(std::string& rows, std::string_view label, std::string_view marker, int minLength,
                              int maxLength, int fromIndex, std::string_view page, std::string_view before,
                              std::string_view after) {
    // A single marker, with no line-break stripping.
    return addDetailsRowB1(rows, label, marker, std::string_view(), minLength, maxLength, fromIndex, page, before,
                           after, false);
}

int RLSource::addDetailsRowB1(std::string& rows, std::string_view label, std::string_view marker1,
                              std::string_view marker2, int minLength, int maxLength, int fromIndex,
                              std::string_view page, std::string_view before, std::string_view after,
                              bool stripLineBreaks) {
    // The row is opened before the search, so a missing label still yields a row, holding the
    // blank placeholder.
    rows += "<tr class=" + nextRowClass() + "><td>&nbsp;" + std::string(label) + "</td><td class=r>&nbsp;";
    // The search goes on after the previous label; after the largest index
    // there is nothing left to find.
    const int from = fromIndex < 0 ? 0 : (fromIndex == std::numeric_limits<int>::max() ? fromIndex : fromIndex + 1);
    int p = findFrom(page, marker1, from);
    // The second marker is looked for only after the first one's position, narrowing the spot to
    // the label that follows it.
    if (p >= 0 && !marker2.empty()) p = findFrom(page, marker2, p + 1);

    // A label that is missing gives no value: a value found from the top of
    // the page would belong to some other label.
    std::string value;
    if (p >= 0) {
        // With page "Name: <b>Ann</b>", marker "Name", before "<b>" and after "</b>", the value is
        // "Ann"; a missing before or after leaves it empty.
        const int b = findFrom(page, before, p + 1);
        if (b >= 0) {
            const size_t start = static_cast<size_t>(b) + before.size();
            const int e = findFrom(page, after, static_cast<int>(start));
            if (e >= 0) value = std::string(page.substr(start, static_cast<size_t>(e) - start));
        }
    }
    value = blobCheck(value, minLength, maxLength);
    // Line breaks are stripped after the length check, so they count toward the byte limits.
    if (stripLineBreaks) value = removeChars(removeChars(value, '\r'), '\n');
    rows += value + "</td></tr>";
    // Returns the label's position (the second marker's when given), or -1 when missing, which
    // callers can pass back as fromIndex; -1 then restarts the next search from the top.
    return p;
}

int RLSource::addDetailsRowB1(std::string& rows, std::string_view label, std::string_view marker1,
                              std::string_view marker2, int minLength, int maxLength, int fromIndex,
                              std::string_view page, std::string_view before, std::string_view after) {
    return addDetailsRowB1(rows, label, marker1, marker2, minLength, maxLength, fromIndex, page, before, after,
                           false);
}

int RLSource::addDetailsRowA(std::string& rows, std::string_view label, std::string_view marker1,
                             std::string_view marker2, std::string_view before, std::string_view after,
                             int minLength, int maxLength, int fromIndex, std::string_view page) {
    // Same row as addDetailsRowB1, with before and after given ahead of the length limits.
    return addDetailsRowB1(rows, label, marker1, marker2, minLength, maxLength, fromIndex, page, before, after,
                           false);
}

void RLSource::addDetailsRow(std::string& rows, std::string_view label, std::string_view value) {
    // The value is inserted as given, with no trimming, length check or escaping.
    rows += "<tr class=" + nextRowClass() + "><td>&nbsp;" + std::string(label) + "</td><td class=r>&nbsp;" +
            std::string(value) + "</td></tr>";
}

// --- getters -----------------------------------------------------------------

bool RLSource::isSourcingAllowed() const { return getSourceConfig().isSourcingAllowed(); }
bool RLSource::isNavigationAllowed() const { return getSourceConfig().isNavigationAllowed(); }
std::string RLSource::getUsernameLabel() const { return getSourceConfig().getUsernameLabel(); }
std::string RLSource::getPasswordLabel() const { return getSourceConfig().getPasswordLabel(); }
std::string RLSource::getPassword2Label() const { return getSourceConfig().getPassword2Label(); }
float RLSource::getNormalizeFactor() const { return getSourceConfig().getNormalizeFactor(); }
int RLSource::getMinDecimals() const { return getSourceConfig().getMinDecimals(); }
int RLSource::getMaxDecimals() const { return getSourceConfig().getMaxDecimals(); }
std::string RLSource::getITYTURL() const { return getSourceConfig().getITYTURL(); }
std::string RLSource::getFlyerTalkURL() const { return getSourceConfig().getFlyerTalkURL(); }
std::string RLSource::getAbbreviation() const { return getSourceConfig().getAbbreviation(); }
bool RLSource::areTransactionsTracked() const { return getSourceConfig().areTransactionsTracked(); }
bool RLSource::areDetailsTracked() const { return getSourceConfig().areDetailsTracked(); }

// --- engine side -------------------------------------------------------------

void RLSource::timeOut() {
    // The one count is claimed before the stop is requested: a body that
    // ends right after the request drops its engine and leaves the count
    // to whoever stopped it.
    std::shared_ptr<BaseEngine> engine = lockEngine();
    // first is true when this call wins the completion claim, from the engine when one is alive,
    // otherwise from the source itself.
    const bool first = engine ? engine->countCompletedOnce(*this) : claimCompletion();
    // Asked before the lock is taken: a body that holds it while it reads
    // markup sees the stop there and lets go at once.
    setRunning(false);
    requestStop();
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordLock);
        // A body that ended and counted itself first keeps its outcome.
        if (first) {
            // Setting this lets registerBalance pass mayRecord although a stop is now requested;
            // the catch keeps a failing record from skipping the reset.
            m_engineRecording = true;
            try {
                registerBalance(RLPreferences::DISPLAY_TIMEOUT, false);
            } catch (const std::exception& failure) {
                Logger::error("Cannot record the time-out of " + getKey(), failure);
            }
            m_engineRecording = false;
        }
    }
    // The engine hears of the finished thread only from whoever won the claim, and only when the
    // engine still exists.
    if (first && engine) engine->threadDone();
}

void RLSource::cancel() {
    std::shared_ptr<BaseEngine> engine = lockEngine();
    // The claim works as in timeOut, but a cancel records no status of its own.
    const bool first = engine ? engine->countCompletedOnce(*this) : claimCompletion();
    setRunning(false);
    requestStop();
    {
        // Whatever the body was recording is whole before this returns.
        std::lock_guard<std::recursive_mutex> lock(m_recordLock);
    }
    if (first && engine) engine->threadDone();
}

// --- shared helpers ----------------------------------------------------------

std::string RLSource::encodeFormValue(std::string_view value) { return StrUtil::encodeFormValue(value); }

std::string RLSource::toRecordedText(std::string_view text) {
    // Valid UTF-8 (plain ASCII included) is taken as it is.
    bool valid = true;
    for (size_t i = 0; i < text.size() && valid;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
        } else {
            valid = false;
            break;
        }
        // The lead byte needs all its continuation bytes inside the text; a sequence cut off at
        // the end makes the whole text invalid.
        if (i + extra >= text.size()) {
            valid = false;
            break;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) valid = false;
        }
        if (valid && extra == 2) {
            const unsigned char d = static_cast<unsigned char>(text[i + 1]);
            // Refuses overlong three-byte forms (E0 followed by less than A0) and the surrogate
            // range (ED followed by more than 9F).
            if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F)) valid = false;
        }
        if (valid && extra == 3) {
            const unsigned char d = static_cast<unsigned char>(text[i + 1]);
            // Refuses overlong four-byte forms (F0 followed by less than 90) and code points above
            // U+10FFFF (F4 followed by more than 8F).
            if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F)) valid = false;
        }
        i += extra + 1;
    }
    if (valid) return std::string(text);
    std::string out;
    // Room for a quarter more bytes, since each byte at or above 0x80 grows to two.
    out.reserve(text.size() + text.size() / 4);
    // Invalid text is read byte by byte as Latin-1: 0xE9 becomes C3 A9. Every high byte is
    // converted, including ones that had formed valid sequences.
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string RLSource::foldQuotes(std::string_view text) {
    // Backslashes are doubled first, so the backslashes added by the later replacements are not
    // doubled again.
    std::string out = StrUtil::replace(text, "\\", "\\\\");
    out = StrUtil::replace(out, "'", "\\'");
    out = StrUtil::replace(out, "&#39;", "\\'");
    // Double quotes, plain or as entities, become escaped single quotes too, so only one quote
    // kind remains.
    out = StrUtil::replace(out, "\"", "\\'");
    out = StrUtil::replace(out, "&#34;", "\\'");
    out = StrUtil::replace(out, "\r", "\\r");
    out = StrUtil::replace(out, "\n", "\\n");
    // The result holds no "</" sequence and no raw CR or LF.
    out = StrUtil::replace(out, "</", "<\\/");
    return out;
}

std::string RLSource::floatToText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Zero keeps its sign: negative zero gives "-0.0".
    if (value == 0.0f) return std::signbit(value) ? "-0.0" : "0.0";

    char buffer[64];
    // The scientific form is the shortest one that reads back as the same float, which gives the
    // digits and exponent to lay out below; the exponent falls back to 0 if it cannot be parsed.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    const std::string sci(buffer, result.ptr);
    const size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    const int exponent = sys::parseNumber<int>(std::string_view(sci).substr(e + 1)).value_or(0);
    std::string sign;
    if (!mantissa.empty() && mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits += c;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const float magnitude = std::fabs(value);
    // Magnitudes from 1e-3 up to 1e7 are written out plainly, the rest in D.DDDE form; for example
    // 1.5e7 gives "1.5E7".
    if (magnitude >= 1e-3f && magnitude < 1e7f) {
        std::string out;
        if (exponent >= 0) {
            const size_t intLength = static_cast<size_t>(exponent) + 1;
            std::string intPart = digits.substr(0, std::min(intLength, digits.size()));
            while (intPart.size() < intLength) intPart += '0';
            // Digits "75" with exponent 2 give intPart "750" and fraction "0", hence "750.0";
            // digits "125" with exponent 1 give "12.5".
            std::string fraction = digits.size() > intLength ? digits.substr(intLength) : std::string("0");
            out = intPart + "." + fraction;
        } else {
            // Digits "125" with exponent -3 give "0." followed by two zeros and "125", that is
            // "0.00125".
            out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
        return sign + out;
    }
    const std::string fraction = digits.size() > 1 ? digits.substr(1) : std::string("0");
    return sign + digits.substr(0, 1) + "." + fraction + "E" + std::to_string(exponent);
}

// Both passwords are always listed, whether or not the source uses a second one.
std::vector<std::string> RLSource::secrets() const { return {m_password, m_password2}; }

// Every log line that could carry page text or input goes through this before it is written, so
// neither password reaches the log.
std::string RLSource::maskSecrets(const std::string& text) const { return StrUtil::maskSecrets(text, secrets()); }

}  // namespace tracker
