/*
 * Keeps the settings as string pairs in one map under a mutex and stores them in a
 * properties-format file in the working folder, named from the path prefix. A save copies the map
 * under the lock and writes it outside the lock: the copy goes to a locked temporary file, which
 * is flushed and renamed over the settings file. A load builds the path from the working folder
 * and the prefix, and deletes temporary files that no save still holds. It then reads and parses
 * the file. A missing file leads to an offer to import a previous installation's settings; an
 * unreadable one is copied aside and reported. setPersistenceFilePathPrefix must come before load
 * and save, because both build the path from the prefix.
 */
#include "tracker/core/PropertiesPrefPersist.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "foundation/ExceptionUtil.h"
#include "foundation/FileUtil.h"
#include "foundation/Logger.h"
#include "foundation/Messages.h"
#include "foundation/PropertiesFormat.h"
#include "foundation/StrUtil.h"
#include "platform/system/Ascii.h"
#include "platform/system/FileIo.h"
#include "platform/system/NumberText.h"
#include "platform/toolkit/DirectoryDialog.h"
#include "platform/toolkit/Style.h"
#include "tracker/core/SimpleDateFormat.h"
#include "tracker/ui/BaseRLApp.h"
#include "tracker/ui/SWTUtil.h"

using foundation::Logger;
using foundation::Messages;

namespace tracker {

namespace {

// Every entry line ends with this single newline character, whatever the platform.
const char* const LINE_END = "\n";

// English names whatever the locale ("Fri Dec 11 13:19:12 UTC 2026").
std::string currentDateLine() {
    // The current time in milliseconds since the epoch is the value given to format; this line
    // goes into the header comment of each save.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return SimpleDateFormat("EEE MMM dd HH:mm:ss z yyyy")
        .format(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Turns an errno value into a system_error whose message names the action and the path; save and
// load catch it as a std::exception.
std::system_error ioFailure(const std::string& what, const std::string& path, int err) {
    return std::system_error(err, std::generic_category(), what + " " + path);
}

}  // namespace

// ---- The file format ----------------------------------------------------------

void PropertiesPrefPersist::parseProperties(const std::string& latin1, std::map<std::string, std::string>& into) {
    // A throw from the parser passes through to readFile, which keeps whatever the parser had
    // already put into the table.
    foundation::PropertiesFormat::parse(latin1, into);
}

std::string PropertiesPrefPersist::escapeKey(const std::string& utf8) { return foundation::PropertiesFormat::escapeKey(utf8); }

std::string PropertiesPrefPersist::escapeValue(const std::string& utf8) {
    return foundation::PropertiesFormat::escapeValue(utf8);
}

// Builds the whole file text: the header comment, a comment line with the current date, then one
// escaped key=value line per entry. The map is ordered, so the entries come out sorted by key on
// every save.
std::string PropertiesPrefPersist::formatProperties(const std::map<std::string, std::string>& table,
                                                    const std::string& headerComment) {
    std::string out;
    out.reserve(64 + table.size() * 48);
    out += foundation::PropertiesFormat::commentLines(headerComment);
    out += foundation::PropertiesFormat::commentLines(currentDateLine());
    for (const auto& [key, value] : table) {
        out += escapeKey(key);
        out += '=';
        out += escapeValue(value);
        out += LINE_END;
    }
    return out;
}

// ---- Values -----------------------------------------------------------------

void PropertiesPrefPersist::setStringValue(const std::string& key, const std::string& value) {
    // An existing key is overwritten; there is never more than one value per key.
    std::lock_guard<std::mutex> guard(m_lock);
    m_properties[key] = value;
}

void PropertiesPrefPersist::setPersistenceFilePathPrefix(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_persistenceFilePathPrefix = name;
}

void PropertiesPrefPersist::setLongValue(const std::string& key, int64_t value) {
    // Stored as decimal text, so getLongValue can read it back with parseNumber.
    setStringValue(key, std::to_string(value));
}

void PropertiesPrefPersist::setIntValue(const std::string& key, int value) {
    setStringValue(key, std::to_string(value));
}

std::string PropertiesPrefPersist::getStringValue(const std::string& key, const std::string& defaultValue) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_properties.find(key);
    return it == m_properties.end() ? defaultValue : it->second;
}

std::string PropertiesPrefPersist::getStringValue(const std::string& key) const { return getStringValue(key, ""); }

// The text is copied under the lock and parsed outside it. An absent key, or text such as "abc",
// gives defaultValue.
int64_t PropertiesPrefPersist::getLongValue(const std::string& key, int64_t defaultValue) const {
    std::string text;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_properties.find(key);
        if (it == m_properties.end()) return defaultValue;
        text = it->second;
    }
    return sys::parseNumber<int64_t>(text).value_or(defaultValue);
}

int64_t PropertiesPrefPersist::getLongValue(const std::string& key) const { return getLongValue(key, 0); }

int PropertiesPrefPersist::getIntValue(const std::string& key, int defaultValue) const {
    std::string text;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_properties.find(key);
        if (it == m_properties.end()) return defaultValue;
        text = it->second;
    }
    // Parsed in the int32 range, so "3000000000", stored through setLongValue, reads back as
    // defaultValue rather than a cut-down number.
    return sys::parseNumber<int32_t>(text).value_or(defaultValue);
}

int PropertiesPrefPersist::getIntValue(const std::string& key) const { return getIntValue(key, 0); }

// A copy of the keys in sorted order, taken under the lock; later changes do not affect it.
std::vector<std::string> PropertiesPrefPersist::getKeys() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> keys;
    keys.reserve(m_properties.size());
    for (const auto& entry : m_properties) keys.push_back(entry.first);
    return keys;
}

void PropertiesPrefPersist::removeKey(const std::string& key) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_properties.erase(key);
}

// The new key is newPrefix followed by whatever follows the first oldPrefix.size() characters of
// the old key. For example, "P3.name" moved from "P3" to "P2" becomes "P2.name". Which keys match
// is decided by doesKeyBelongToUser.
void PropertiesPrefPersist::renameKeysWithPrefix(const std::string& oldPrefix, const std::string& newPrefix) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::pair<std::string, std::string>> moves;
    for (const auto& entry : m_properties) {
        if (doesKeyBelongToUser(entry.first, oldPrefix)) {
            moves.emplace_back(entry.first, newPrefix + entry.first.substr(oldPrefix.size()));
        }
    }
    // Take every value out first, so a new key that equals another old key
    // of the same move cannot overwrite a value not yet moved.
    std::vector<std::string> values;
    values.reserve(moves.size());
    for (const auto& move : moves) {
        auto it = m_properties.find(move.first);
        values.push_back(std::move(it->second));
        m_properties.erase(it);
    }
    // operator[] overwrites any key outside this move that already has the new name. The log
    // message is built only at verbose level.
    for (size_t i = 0; i < moves.size(); ++i) {
        m_properties[moves[i].second] = std::move(values[i]);
        if (Logger::getLevel() >= Logger::LEVEL_VERBOSE) {
            Logger::verbose("Changing key from " + moves[i].first + " to " + moves[i].second);
        }
    }
}

// The keys are collected first and erased afterwards, because erasing during the loop would
// invalidate the loop's iterator.
void PropertiesPrefPersist::removeKeysWithPrefix(const std::string& prefix) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> doomed;
    for (const auto& entry : m_properties) {
        if (doesKeyBelongToUser(entry.first, prefix)) doomed.push_back(entry.first);
    }
    for (const auto& key : doomed) {
        m_properties.erase(key);
        if (Logger::getLevel() >= Logger::LEVEL_VERBOSE) Logger::verbose("Removing key: " + key);
    }
}

// ---- Paths ------------------------------------------------------------------

void PropertiesPrefPersist::setDefaultFilePath() {
    // When current_path fails, dir stays empty and the path is relative: just the prefix and the
    // extension. The slash is added only when it is missing, so a root folder "/" gets no second
    // slash.
    std::string dir;
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (!ec) dir = cwd.string();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::lock_guard<std::mutex> guard(m_lock);
    m_filePath = dir + m_persistenceFilePathPrefix + SETTINGS_EXTENSION;
}

std::string PropertiesPrefPersist::getFilePath() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_filePath;
}

std::string PropertiesPrefPersist::getPersistenceFilePathPrefix() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_persistenceFilePathPrefix;
}

// The header comment written at the top of every saved file.
std::string PropertiesPrefPersist::headerComment() const {
    return getPersistenceFilePathPrefix() + " " + Messages::get("PropertiesPrefPersist.NoSettingsLoaded3");
}

// ---- Saving -----------------------------------------------------------------

void PropertiesPrefPersist::beforeReplace(const std::string&) {}

void PropertiesPrefPersist::writeFile(const std::map<std::string, std::string>& table) {
    const std::string path = getFilePath();
    const std::string text = formatProperties(table, headerComment());

    // mkostemps replaces the six X's with unique characters and keeps the suffix, whose length it
    // is given. isTemporaryFileName recognises exactly this shape. The temporary file lives in the
    // settings folder, so the rename stays within one filesystem.
    std::string temp = path + TEMP_INFIX + "XXXXXX" + TEMP_SUFFIX;
    int fd = ::mkostemps(temp.data(), static_cast<int>(std::strlen(TEMP_SUFFIX)), O_CLOEXEC);
    if (fd < 0) throw ioFailure("Cannot create a temporary file for", path, errno);
    // Closes and deletes the temporary file before the error is thrown, so a failure before the
    // rename leaves the settings file as it was.
    auto fail = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return ioFailure(what, path, err);
    };
    // Held until the file is renamed: a store that loads meanwhile leaves a
    // temporary file that is being written alone.
    if (::flock(fd, LOCK_EX) != 0) throw fail("Cannot lock the temporary file for", errno);
    // The file is readable and writable by its owner only.
    if (::fchmod(fd, 0600) != 0) throw fail("Cannot set the mode of the temporary file for", errno);
    if (int err = sys::writeAll(fd, text)) throw fail("Cannot write", err);
    // The contents reach the disk before the rename, so the replaced file is never seen empty or
    // partly written.
    if (::fsync(fd) != 0) throw fail("Cannot flush", errno);
    // A hook called with the temporary path just before the rename; this class does nothing in it.
    beforeReplace(temp);
    // rename replaces the old file in one step, so a reader sees either the old contents or the
    // new ones.
    if (::rename(temp.c_str(), path.c_str()) != 0) throw fail("Cannot replace", errno);
    if (::close(fd) != 0) throw ioFailure("Cannot close", path, errno);
    // Make the rename itself durable.
    std::string dir = std::filesystem::path(path).parent_path().string();
    // A failure to open or sync the folder is ignored: the settings are already in place.
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// The snapshot lets other threads keep reading and setting values while the file is written. Any
// std::exception from writeFile is shown to the user and logged, and the method answers false.
bool PropertiesPrefPersist::save() {
    std::map<std::string, std::string> snapshot;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        snapshot = m_properties;
    }
    try {
        writeFile(snapshot);
        return true;
    } catch (const std::exception& failure) {
        const std::string name = getPersistenceFilePathPrefix();
        std::string text = Messages::get("PropertiesPrefPersist.NotSaveSettings1") + name + SETTINGS_EXTENSION +
                           Messages::get("PropertiesPrefPersist.NotSaveSettings2") + ":\r\n\r\n" +
                           foundation::ExceptionUtil::getStackTrace(failure);
        showSaveErrorMessageBox(name, text);
        Logger::error("Preferences file at " + getFilePath() + " could not be saved", failure);
    }
    return false;
}

// ---- Loading ----------------------------------------------------------------

PropertiesPrefPersist::ReadResult PropertiesPrefPersist::readFile() {
    // Only ENOENT is reported as Missing; any other error opening, reading or parsing the file
    // throws.
    const std::string path = getFilePath();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        throw ioFailure("Cannot open", path, errno);
    }
    std::string bytes;
    if (int err = sys::readAll(fd, bytes)) {
        ::close(fd);
        throw ioFailure("Cannot read", path, err);
    }
    ::close(fd);
    // The file is parsed into a fresh table. If the parser throws, whatever it had put in so far
    // still replaces the map before the rethrow.
    std::map<std::string, std::string> table;
    try {
        parseProperties(bytes, table);
    } catch (...) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_properties.swap(table);
        throw;
    }
    // On success the parsed table replaces the whole map.
    std::lock_guard<std::mutex> guard(m_lock);
    m_properties.swap(table);
    return ReadResult::Read;
}

void PropertiesPrefPersist::showSaveErrorMessageBox(const std::string& name, const std::string& text) {
    ui::SWTUtil::showMessageBoxTitleKey(ui::BaseRLApp::getShell(), text, name,
                                        "PropertiesPrefPersist.NotSaveSettings3", tk::ICON_ERROR | tk::OK);
}

void PropertiesPrefPersist::showLoadErrorMessageBox(const std::string& name, const std::exception& failure) {
    const std::string text = Messages::get("PropertiesPrefPersist.NoSettingsLoaded1") + ":\r\n\r\n" +
                             foundation::ExceptionUtil::getStackTrace(failure);
    ui::SWTUtil::showMessageBoxTitleKey(ui::BaseRLApp::getShell(), text, name,
                                        "PropertiesPrefPersist.NoSettingsLoaded2", tk::ICON_ERROR | tk::OK);
}

namespace {

// On error the path is returned as built and failed is set. The flag is shared by all three calls
// and never cleared, so one error is enough to log the failure.
std::string canonicalOrAsBuilt(const std::string& path, bool& failed) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    if (ec) {
        failed = true;
        return path;
    }
    return canonical.string();
}

std::string folderOf(const std::string& file) { return std::filesystem::path(file).parent_path().string(); }

}  // namespace

// Returns at once for the Farhaven app type, or when the user does not answer yes. Otherwise it
// asks for the previous folder, reads its settings, saves them in the working folder and copies
// the history across.
void PropertiesPrefPersist::importPreviousInstallation() {
    if (ui::BaseRLApp::isAppTypeFarhaven()) return;
    const std::string name = getPersistenceFilePathPrefix();
    tk::Shell* shell = ui::BaseRLApp::getShell();
    int answer = ui::SWTUtil::showMessageBoxAllKeys(shell, "PropertiesPrefPersist.PreviousUser1", name,
                                                    "PropertiesPrefPersist.PreviousUser2",
                                                    tk::ICON_QUESTION | tk::YES | tk::NO);
    if (answer != tk::YES) return;

    std::string working;
    {
        std::error_code ec;
        working = std::filesystem::current_path(ec).string();
        if (!working.empty() && working.back() != '/') working += '/';
    }
    const std::string settingsName = name + SETTINGS_EXTENSION;
    bool failed = false;
    // The candidates are sibling folders of the working folder; each is only used to choose where
    // the folder dialog starts.
    const std::string brightwire = canonicalOrAsBuilt(working + "../Brightwire Roamledger/" + settingsName, failed);
    const std::string roamledger = canonicalOrAsBuilt(working + "../Roamledger/" + settingsName, failed);
    const std::string lanternbay = canonicalOrAsBuilt(working + "../Lanternbay/" + settingsName, failed);
    if (failed) Logger::error("Could not determine canonical paths");
    Logger::info("Guessing old Brightwire Roamledger settings would be at: " + brightwire);
    Logger::info("Guessing old Roamledger settings would be at: " + roamledger);
    Logger::info("Guessing old Lanternbay settings would be at: " + lanternbay);

    std::string start;
    auto exists = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    };
    // The first matching branch wins. A branded app prefers the Lanternbay folder and a Lanternbay
    // app prefers the Brightwire one; when that preferred file is absent, the Roamledger candidate
    // is tried.
    if (ui::BaseRLApp::isAppTypeBranded() && exists(lanternbay)) {
        start = folderOf(lanternbay);
        Logger::info("Old Lanternbay directory and settings exist so defaulting selection to: " + start);
    } else if (ui::BaseRLApp::isAppTypeLanternbay() && exists(brightwire)) {
        start = folderOf(brightwire);
        Logger::info("Old Brightwire Roamledger directory and settings exist so defaulting selection to: " + start);
    } else if (exists(roamledger)) {
        start = folderOf(roamledger);
        Logger::info("Old Roamledger directory and settings exist so defaulting selection to: " + start);
    }

    // A throw from the dialog is logged, and the method returns without changing the path.
    std::optional<std::string> chosen;
    try {
        tk::DirectoryDialog chooser(shell);
        chooser.setText(Messages::get("PropertiesPrefPersist.PreviousDirectory1"));
        chooser.setMessage(Messages::get("PropertiesPrefPersist.PreviousDirectory2"));
        if (!start.empty()) chooser.setFilterPath(start);
        chosen = chooser.open();
    } catch (const std::exception& failure) {
        Logger::error("Unable to ask for the previous Roamledger directory", failure);
        return;
    }
    // An empty optional means the dialog was cancelled.
    if (!chosen) return;
    std::string folder = *chosen;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    Logger::info("Previous Roamledger directory specified: " + folder);

    // The path points at the previous file so that readFile reads it. The setDefaultFilePath calls
    // below, or the one at the end of load, point it back at the working folder.
    const std::string previous = folder + "/" + settingsName;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_filePath = previous;
    }
    try {
        // When the previous file is missing the user is told and nothing is saved; m_properties is
        // left empty, as load cleared it.
        if (readFile() == ReadResult::Missing) {
            Logger::info("Previous preferences file at " + previous + " not found");
            const std::string text = Messages::get("PropertiesPrefPersist.NoSettingsFound1") + " " + previous +
                                     Messages::get("PropertiesPrefPersist.NoSettingsFound2") + ".\r\n\r\n" +
                                     Messages::get("PropertiesPrefPersist.NoSettingsFound3");
            ui::SWTUtil::showMessageBoxTitleKey(shell, text, name, "PropertiesPrefPersist.NoSettingsFound4",
                                                tk::ICON_ERROR | tk::OK);
            return;
        }
    } catch (const std::exception& failure) {
        Logger::error("Error loading previous preferences file at " + previous, failure);
        showLoadErrorMessageBox(name, failure);
        return;
    }

    // The imported settings are written into the working folder at once, under the default path.
    setDefaultFilePath();
    save();
    const std::string historyName = name + HISTORY_EXTENSION;
    const std::string history = working + historyName;
    // History points already recorded here are never overwritten by the old copy.
    if (foundation::FileUtil::doesFileExist(history)) {
        // Points recorded here already are worth more than an old copy.
        Logger::info("History file " + history + " exists; previous history file not copied");
        return;
    }
    try {
        // A failed copy is only logged; the imported settings are already saved.
        foundation::FileUtil::copyFile(folder + "/" + historyName, history);
        Logger::info("Copied previous history file");
    } catch (const std::exception& failure) {
        Logger::error("Unable to copy previous history file", failure);
    }
}

// Copies an unparseable file aside before a later save replaces it. Nothing is copied when no
// regular file exists at the path.
void PropertiesPrefPersist::keepUnreadableCopy() {
    const std::string path = getFilePath();
    const std::string copy = path + UNREADABLE_SUFFIX;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    try {
        foundation::FileUtil::copyFile(path, copy);
        Logger::info("Unreadable preferences file copied to " + copy);
    } catch (const std::exception& failure) {
        Logger::error("Unable to keep a copy of the unreadable preferences file at " + copy + ": " + failure.what());
    }
}

// Matches exactly: the settings name, then TEMP_INFIX, then six ASCII letters or digits, then
// TEMP_SUFFIX. Any other length or character rejects the name.
bool PropertiesPrefPersist::isTemporaryFileName(const std::string& name, const std::string& settingsName) {
    const std::string prefix = settingsName + TEMP_INFIX;
    const size_t suffixLength = std::strlen(TEMP_SUFFIX);
    if (name.size() != prefix.size() + 6 + suffixLength || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffixLength, suffixLength, TEMP_SUFFIX) != 0) {
        return false;
    }
    for (size_t i = prefix.size(); i < prefix.size() + 6; ++i) {
        if (!sys::isAsciiAlnum(name[i])) return false;
    }
    return true;
}

// Runs in the settings file's folder, or in "." when the path has none. An error from the folder
// iterator quietly ends the scan.
void PropertiesPrefPersist::removeStaleTemporaryFiles() {
    const std::filesystem::path settings(getFilePath());
    const std::string settingsName = settings.filename().string();
    const std::filesystem::path folder = settings.has_parent_path() ? settings.parent_path() : ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isTemporaryFileName(name, settingsName)) continue;
        const std::string file = it->path().string();
        // Only a plain file that no save holds any more.
        int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // The non-blocking lock succeeds only when no save still holds the file, so a temporary
        // file that is being written is left alone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (::unlink(file.c_str()) == 0) Logger::info("Removed stale temporary preferences file " + file);
        }
        ::close(fd);
    }
}

// The order matters: the path must exist before stale temporary files can be found, and the map is
// cleared so that a missing file yields empty settings. On a read error the failure is logged, the
// file is copied aside and the user is told; the map keeps whatever the parser had read.
void PropertiesPrefPersist::load() {
    setDefaultFilePath();
    removeStaleTemporaryFiles();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_properties.clear();
    }
    const std::string path = getFilePath();
    try {
        if (readFile() == ReadResult::Missing) {
            Logger::info("Preferences file at " + path + " not found");
            importPreviousInstallation();
        }
    } catch (const std::exception& failure) {
        Logger::error("Error loading preferences file at " + path, failure);
        keepUnreadableCopy();
        showLoadErrorMessageBox(getPersistenceFilePathPrefix(), failure);
    }
    // Import may have pointed the path at a previous folder, so it is reset so that later saves go
    // to the working folder.
    setDefaultFilePath();
}

}  // namespace tracker
