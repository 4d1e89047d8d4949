/*
 * Checks a product server for newer versions of the installed parts, asks the user whether to take
 * them, downloads them, then starts a separate finisher program with the download folder and
 * version tables and ends the process. go() runs the whole cycle: it renames a finisher left by an
 * earlier upgrade, clears the download folder, asks the server through an UpgradeChecker, reads
 * the reply in takeOffers(), asks the user, downloads in parallel and writes the new versions
 * table before handing over. Each worker runs under a ThreadController that is given this object
 * as its starter. waitForThreads() polls m_areThreadsCompleted, which threadsCompleted() sets.
 * When an end of the program is requested, the workers are stopped and EndRequested unwinds the
 * cycle without handing anything over. The uuid, the download folder and the progress window are
 * static, so every Upgrader in the process shares them.
 */
#include "tracker/ui/Upgrader.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include "foundation/AsynchURL.h"
#include "foundation/EnvUtil.h"
#include "foundation/ExceptionUtil.h"
#include "foundation/FileUtil.h"
#include "foundation/HostTable.h"
#include "foundation/LogText.h"
#include "foundation/Logger.h"
#include "foundation/Messages.h"
#include "foundation/ProcessUtil.h"
#include "foundation/PropertiesFormat.h"
#include "foundation/QuietEnd.h"
#include "foundation/RLConstants.h"
#include "foundation/RegistryKey.h"
#include "foundation/StrUtil.h"
#include "foundation/ThreadController.h"
#include "platform/toolkit/Toolkit.h"
#include "tracker/core/PropertiesPrefPersist.h"
#include "tracker/core/RLPreferences.h"
#include "tracker/ui/BaseRLApp.h"
#include "tracker/ui/ICleanable.h"
#include "tracker/ui/SWTUtil.h"
#include "tracker/ui/UpgradeChecker.h"
#include "tracker/ui/UpgradeDownloader.h"

using foundation::ExceptionUtil;
using foundation::FileUtil;
using foundation::Logger;
using foundation::LogText;
using foundation::Messages;
using foundation::StrUtil;
using foundation::ThreadController;

namespace tracker::ui {

namespace {

// How long a worker that was stopped may take to leave its body.
constexpr int64_t JOIN_LIMIT_MS = 10000;

// The program was asked to end (a signal, the end of the session) while a
// cycle waited: the cycle stops where it is, and nothing is handed over.
struct EndRequested {};

std::string workingFolder() { return foundation::EnvUtil::getWorkingDirectory(false); }

// The reply's tokens: cut at "=", CR and LF, empty pieces dropped.
std::vector<std::string> tokensOf(const std::string& details) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : details) {
        if (c == '=' || c == '\r' || c == '\n') {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // A last piece that has no separator after it is kept as well.
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

// No address holds control characters; they would only reach log lines
// and failures.
const std::string CONTROL_CHARACTERS = [] {
    // The 32 codes below space, with DEL added after them. The result is used as a set for
    // find_first_of.
    std::string chars;
    for (int c = 0; c < 0x20; ++c) chars += static_cast<char>(c);
    return chars + '\x7F';
}();

bool isWebAddress(const std::string& text) {
    return StrUtil::startsWithIgnoreCase(text, "http://") || StrUtil::startsWithIgnoreCase(text, "https://");
}

}  // namespace

// Each constructor overwrites m_uuid and m_downloadDir, so the Upgrader built last decides what
// getUUID() returns.
std::string Upgrader::m_uuid;
std::string Upgrader::m_downloadDir;
std::atomic<bool> Upgrader::m_wasAnyCheckSuccessful{false};
tk::Display* Upgrader::m_display = nullptr;
std::shared_ptr<tk::Shell> Upgrader::m_shell;
std::shared_ptr<tk::Label> Upgrader::m_status;
std::shared_ptr<tk::ProgressBar> Upgrader::m_progressBar;
tk::Cursor Upgrader::m_cursor;

// Both versions file names come from productName. For example, "Lanternbay" gives "Lanternbay" +
// VERSIONS_SUFFIX for the installed table.
Upgrader::Upgrader(ICleanable* cleanable, const std::string& uuid, const std::string& upgradeCheckURL,
                   const std::string& productName, const std::string& exeName, const std::string& registryPath,
                   const std::string& registryKeyPrefix)
    : m_cleanable(cleanable),
      m_upgradeCheckURL(upgradeCheckURL),
      m_productName(productName),
      m_exeName(exeName),
      m_registryPath(registryPath),
      m_registryKeyPrefix(registryKeyPrefix),
      m_versionsRelativePath(productName + VERSIONS_SUFFIX),
      m_versionsTempRelativePath(productName + VERSIONS_TEMP_SUFFIX) {
    m_uuid = uuid;
    m_downloadDir = downloadDirectory();
}

Upgrader::~Upgrader() = default;

// The empty registry prefix makes the override value's name REG_KEY_SUFFIX_UPGRADE_CHECK_URL
// alone.
std::shared_ptr<Upgrader> Upgrader::createForPortal(ICleanable* cleanable, const std::string& guid) {
    return std::make_shared<Upgrader>(cleanable, guid,
                                      foundation::HostTable::url("ProductServer.site", "/lanternbay/upgrade.php"),
                                      "Lanternbay", "Lanternbay", "Software\\Lanternbay", "");
}

// The prefix "BRTW" keeps this edition's override value apart from the others under the same
// registry key.
std::shared_ptr<Upgrader> Upgrader::createForBrightwire(ICleanable* cleanable) {
    return std::make_shared<Upgrader>(
        cleanable, tracker::RLPreferences::getUUID(),
        foundation::HostTable::url("ProductServer.site", "/roamledger/brtw/upgrade.php"),
        foundation::RLConstants::ProductNameInternal(), "BRTWRL", "Software\\Roamledger", "BRTW");
}

std::string Upgrader::getUUID() { return m_uuid; }

tk::Shell* Upgrader::getProgressShell() { return m_shell.get(); }

std::string Upgrader::downloadDirectory() { return workingFolder() + "/" + DOWNLOAD_DIRECTORY; }

void Upgrader::threadsCompleted() {
    Logger::info("Upgrader completed");
    // The release store pairs with the acquire load in waitForThreads(), so whatever the workers
    // wrote before finishing is visible to the waiting thread.
    m_areThreadsCompleted.store(true, std::memory_order_release);
}

void Upgrader::go() {
    // Once any cycle in this process has found offers, later calls return at once, even when the
    // user declined.
    if (m_wasAnyCheckSuccessful.load()) return;
    // The finisher is put in place before anything could need to start it.
    renameVantrellUpgrade();

    m_downloadDir = downloadDirectory();
    // Leftovers of an earlier cycle are removed, so only this cycle's downloads are handed over. A
    // failed delete is logged and the cycle goes on.
    if (FileUtil::doesFileExist(m_downloadDir)) {
        try {
            FileUtil::forceDelete(m_downloadDir);
        } catch (const std::exception& failure) {
            Logger::error("Unable to delete: " + m_downloadDir, failure);
        }
    }

    // This flag records whether the question has been shown. On failure, it decides between
    // quietly giving up and starting the finisher anyway.
    bool asked = false;
    try {
        m_necessaryUpgrades.clear();
        checkForUpgrades();
        if (m_necessaryUpgrades.empty()) {
            Logger::info("No newer versions available");
            return;
        }
        // The flag is set before asking, so a declined offer is not asked again in this process.
        m_wasAnyCheckSuccessful.store(true);
        buildGUI();
        asked = true;
        int answer = askWhileNotEnding();
        // The watch in askWhileNotEnding() may have closed the box, so an end request is checked
        // before the answer is trusted.
        if (foundation::QuietEnd::isRequested()) throw EndRequested{};
        if (answer == tk::NO) {
            Logger::info("User chose not to download and install upgrades");
            disposeGUI();
            return;
        }
        Logger::info("User chose to download and install upgrades");
        // The window opens only after a yes. It then carries the status lines and the progress
        // bar.
        m_shell->open();
        downloadUpgrades();
        saveTempVersions();
        // On success this call ends the process, so control comes back only when the finisher
        // could not be started.
        cleanUpExitAndLaunchVantrell();
    } catch (const EndRequested&) {
        stopForEnd();
        return;
    } catch (const std::exception& failure) {
        Logger::error(failure);
        if (!asked) {
            // Nothing was offered yet: restarting would only meet the same
            // failure again.
            disposeGUI();
            return;
        }
        // A program told to end does not come back by the finisher.
        if (foundation::QuietEnd::isRequested()) {
            stopForEnd();
            return;
        }
        // Once the question has been shown, a failure is reported and the downloads are deleted,
        // but the finisher is still started.
        SWTUtil::showMessageBoxAllKeys(m_shell.get(), "Upgrader.UpgradeError1", m_productName,
                                       "Upgrader.UpgradeError2", tk::ICON_ERROR | tk::OK);
        foundation::AsynchURL::reportNonRLSourceError(ExceptionUtil::getExceptionText(failure), getUUID(),
                                                      BUILD_VERSION, "-", "Upgrader", &failure,
                                                      BaseRLApp::getAppType());
        deleteUpgrades();
        cleanUpExitAndLaunchVantrell();
    }
    // Back here only when the finisher could not be started (or a test
    // records the end of the process).
    disposeGUI();
}

void Upgrader::stopForEnd() {
    // This path deletes any partial downloads and closes the window, without starting the
    // finisher.
    Logger::info("Upgrade stopped: the program is ending");
    // What a download left behind is of no use to the next start.
    deleteUpgrades();
    disposeGUI();
}

// The finisher in use becomes VANTRELL_OLD and the delivered VANTRELL_NEW takes its name. Nothing
// happens when no VANTRELL_NEW exists.
void Upgrader::renameVantrellUpgrade() {
    std::string folder = workingFolder() + "/";
    std::string current = folder + VANTRELL;
    std::string delivered = folder + VANTRELL_NEW;
    std::string retired = folder + VANTRELL_OLD;
    if (!FileUtil::doesFileExist(delivered)) return;
    Logger::info(std::string("A new Vantrell exists.  Renaming ") + VANTRELL + " to " + VANTRELL_OLD + " and " +
                 VANTRELL_NEW + " to " + VANTRELL);
    if (FileUtil::doesFileExist(retired)) {
        Logger::info("An old Vantrell already existed so deleting it first");
        try {
            FileUtil::forceDelete(retired);
        } catch (const std::exception&) {
            // The renames below tell whether it mattered.
        }
    }
    struct stat st;
    // These are only the permission bits of the finisher now in use, or 0 when there is none.
    mode_t running = ::stat(current.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    // The result is not checked: when no current finisher exists, this rename fails and the
    // delivered one is still moved in.
    std::rename(current.c_str(), retired.c_str());
    if (std::rename(delivered.c_str(), current.c_str()) != 0) return;
    // An archive made where files carry no modes delivers the finisher as a
    // plain file; it must stay a program, or no later upgrade can start.
    if (::stat(current.c_str(), &st) != 0 || (st.st_mode & S_IXUSR)) return;
    mode_t plain = st.st_mode & 0777;
    ::chmod(current.c_str(), (running & S_IXUSR) ? running : plain | ((plain & 0444) >> 2));
}

void Upgrader::checkForUpgrades() {
    std::string address = m_upgradeCheckURL;
    try {
        // A registry value overrides the built-in address. Any failure while reading it is only
        // logged, and the built-in address stays.
        if (!foundation::RegistryKey::isInitialized()) foundation::RegistryKey::initialize();
        foundation::RegistryKey key(m_registryPath);
        std::string name = m_registryKeyPrefix + REG_KEY_SUFFIX_UPGRADE_CHECK_URL;
        if (key.hasValue(name)) address = key.getValue(name).getStringValue();
    } catch (const std::exception& failure) {
        Logger::error("Error getting registry key " + m_registryPath, failure);
    }
    // The running build's version is sent as a query parameter, so the server can answer for this
    // build.
    m_upgradeCheckURL = address + "?" + UPGRADE_CHECK_URL_VERSION_PARAM + "=" + BUILD_VERSION;
    Logger::verbose("UpgradeCheckURL: " + LogText::escape(m_upgradeCheckURL));
    // Whoever can change an upgrade's bytes on their way runs code here:
    // only an https server is asked.
    if (!UpgradeChecker::isSecureAddress(m_upgradeCheckURL)) {
        Logger::error("Upgrades are checked over https only: not asking " + LogText::escape(m_upgradeCheckURL));
        return;
    }

    auto checker = std::make_shared<UpgradeChecker>();
    // An unreadable or malformed versions file throws here. Since nothing has been asked yet, go()
    // then only closes its window.
    loadVersions(m_versionsRelativePath);
    checker->setUpgradeURL(m_upgradeCheckURL);
    checker->setVersions(m_oldVersions);

    auto controller = std::make_shared<ThreadController>();
    controller->setStarter(this);
    controller->setSource(checker);
    controller->setParameters(1, POLL_DURATION_IN_MILLISECONDS_FOR_CHECK, 30000, 30000, false);
    // Cleared before the start: the controller may finish at once.
    m_areThreadsCompleted.store(false, std::memory_order_release);
    controller->start();
    // The check comes before any window exists, so events are not pumped while waiting.
    const bool completed = waitForThreads(*controller, POLL_DURATION_IN_MILLISECONDS_FOR_CHECK, false, {});
    joinController(controller);
    // Both the controller and the checker are joined before the reply is read, so no worker is
    // still writing it.
    checker->join(JOIN_LIMIT_MS);
    if (!completed) throw EndRequested{};

    std::string details = checker->getUpgradeDetails();
    // destroy() is called only once, on a checker not yet destroyed.
    if (!checker->isDestroyed()) checker->destroy();
    takeOffers(details);
}

void Upgrader::takeOffers(const std::string& details) {
    std::vector<std::string> tokens = tokensOf(details);
    // Fewer than four tokens hold no complete triple, so there is nothing to offer.
    if (tokens.size() < 4) return;
    const std::string& base = tokens[0];
    if (!isWebAddress(base)) {
        throw std::runtime_error("Malformed upgrade details: \"" + LogText::escape(base) + "\" is no download address");
    }
    if (!UpgradeChecker::isSecureAddress(base)) {
        throw std::runtime_error("Upgrades are downloaded over https only: the download address " +
                                 LogText::escape(base) + " is refused");
    }
    // One or two trailing tokens that do not make up a full triple are ignored.
    for (size_t i = 1; i + 2 < tokens.size(); i += 3) {
        const std::string& name = tokens[i];
        const std::string shownName = LogText::escape(name);
        auto offered = StrUtil::parseInt(tokens[i + 1]);
        if (!offered) {
            throw std::runtime_error("Malformed upgrade details: the version \"" + LogText::escape(tokens[i + 1]) +
                                     "\" offered for " + shownName + " is not a whole number");
        }
        // The path is appended to the base exactly as sent; no "/" is added between them.
        std::string address = base + tokens[i + 2];
        std::string shownAddress = LogText::escape(address);
        if (address.find_first_of(CONTROL_CHARACTERS) != std::string::npos) {
            throw std::runtime_error("Malformed upgrade details: " + shownAddress + " is no download address");
        }
        // The table stores the decimal text of the parsed number rather than the token itself.
        std::string newVersion = std::to_string(*offered);
        auto installed = m_versionsProps.find(name);
        if (installed != m_versionsProps.end()) {
            // Every installed version was checked when the file was loaded.
            int32_t old = StrUtil::parseInt(installed->second).value_or(0);
            // An equal or lower version is not offered, and the table keeps the installed value.
            if (*offered > old) {
                m_necessaryUpgrades.push_back(address);
                Logger::info("New " + shownName + " - old " + std::to_string(old) + " - new " + newVersion +
                             " - available at " + shownAddress);
                // The table is updated so that the versions file handed to the finisher records
                // what will be installed.
                m_versionsProps[name] = newVersion;
            }
        } else if (*offered == 0) {
            Logger::info("New " + shownName + " - no old - new is 0 so ignoring");
        } else {
            m_necessaryUpgrades.push_back(address);
            Logger::info("New " + shownName + " - there was no old version - new version is " + newVersion +
                         " - available at " + shownAddress);
            m_versionsProps[name] = newVersion;
        }
    }

    // Every download lands in the upgrades folder under its own name, next
    // to the new versions table.
    std::set<std::string> taken = {m_versionsTempRelativePath};
    for (const auto& address : m_necessaryUpgrades) {
        std::string fileName = UpgradeDownloader::fileNameOf(address);
        if (!UpgradeDownloader::isUsableFileName(fileName)) {
            throw std::runtime_error("Malformed upgrade details: " + LogText::escape(address) +
                                     " names no file that can be saved");
        }
        // insert() fails when two addresses give the same file name, or when a file name equals
        // the versions table's name. Such downloads would overwrite each other in the folder.
        if (!taken.insert(fileName).second) {
            throw std::runtime_error("Malformed upgrade details: two offers are saved as " + LogText::escape(fileName));
        }
    }
}

// Every value must parse before anything is stored, so a bad file leaves m_versionsProps and
// m_oldVersions as they were. The query is built in the map's key order: {ui=3, core=10} gives
// "core=10&ui=3".
void Upgrader::loadVersions(const std::string& path) {
    try {
        std::map<std::string, std::string> table;
        foundation::PropertiesFormat::parse(FileUtil::readFileIntoStringWithThrow(path), table);
        std::string oldVersions;
        for (const auto& [name, value] : table) {
            auto version = StrUtil::parseInt(value);
            if (!version) throw std::invalid_argument("The version of " + name + " is not a whole number: " + value);
            if (!oldVersions.empty()) oldVersions += "&";
            oldVersions += name + "=" + std::to_string(*version);
        }
        m_versionsProps = std::move(table);
        m_oldVersions = oldVersions;
        Logger::info("Installed versions: " + m_oldVersions);
    } catch (const std::exception& failure) {
        // Any failure, parse or read, is rethrown with the file's path.
        throw std::runtime_error("Error loading versions file at " + path + "\r\n\r\n" +
                                 ExceptionUtil::getExceptionText(failure));
    }
}

void Upgrader::downloadUpgrades() {
    displayStatus(Messages::get("Upgrader.DownloadCount1") + " " + std::to_string(m_necessaryUpgrades.size()) + " " +
                  Messages::get("Upgrader.DownloadCount2"));
    if (!FileUtil::doesFileExist(m_downloadDir)) {
        ::mkdir(m_downloadDir.c_str(), 0700);
    }

    auto controller = std::make_shared<ThreadController>();
    std::vector<std::shared_ptr<UpgradeDownloader>> downloaders;
    std::vector<std::shared_ptr<foundation::BaseNetThread>> workers;
    for (const auto& address : m_necessaryUpgrades) {
        auto downloader = std::make_shared<UpgradeDownloader>();
        downloader->setURL(address);
        downloader->setDownloadDir(m_downloadDir);
        downloader->setThreadController(controller);
        downloaders.push_back(downloader);
        workers.push_back(downloader);
    }
    // The bar runs from 0 to the number of downloads. Each poll sets it to how many have succeeded
    // so far.
    int count = static_cast<int>(downloaders.size());
    m_progressBar->setMinimum(0);
    m_progressBar->setMaximum(count);
    m_progressBar->setSelection(0);

    controller->setParameters(3, 500, 3000000, 3000000, false);
    controller->setStarter(this);
    controller->setSources(workers);
    m_areThreadsCompleted.store(false, std::memory_order_release);
    controller->start();
    // Events are pumped here, so the progress window keeps painting during the downloads.
    const bool completed = waitForThreads(*controller, POLL_DURATION_IN_MILLISECONDS_FOR_DOWNLOADS, true, [&] {
        int done = 0;
        for (const auto& downloader : downloaders) done += downloader->isSuccess() ? 1 : 0;
        if (m_progressBar && !m_progressBar->isDisposed()) m_progressBar->setSelection(done);
    });
    joinController(controller);
    // A stopped download may still be leaving its body; nothing may land in
    // the folder after this.
    for (const auto& downloader : downloaders) downloader->join(JOIN_LIMIT_MS);
    if (!completed) throw EndRequested{};

    for (const auto& downloader : downloaders) {
        // A single failed download fails the whole cycle, and go() then deletes the folder.
        if (!downloader->isSuccess()) {
            throw std::runtime_error("Upgrade download of " + downloader->getURL() + " to " +
                                     downloader->getDownloadDir() + " was unsuccessful");
        }
        if (!downloader->isDestroyed()) downloader->destroy();
    }
    // The bar is shown full once every download has succeeded.
    m_progressBar->setSelection(count);
    displayStatus(Messages::get("Upgrader.DownloadComplete"));
}

// Returns true once the completion flag is set, or false after forcing the workers to end because
// the program is to end. Each round pumps pending events when allowed, sleeps pollMs, then calls
// eachPoll.
bool Upgrader::waitForThreads(ThreadController& controller, int pollMs, bool pump,
                              const std::function<void()>& eachPoll) {
    // The progress window stays painted while downloads run; the check,
    // which comes before any window, only waits.
    bool canPump = pump && m_display && !m_display->isDisposed() && m_display->isUserInterfaceThread();
    while (!m_areThreadsCompleted.load(std::memory_order_acquire)) {
        // Nobody waits for a network that is slow or silent once the
        // program is to end: its workers are stopped at once.
        if (foundation::QuietEnd::isRequested()) {
            controller.forceThreadsToEnd();
            return false;
        }
        if (canPump && !m_display->isDisposed()) {
            // Every pending event is dispatched until none is left, then the loop sleeps.
            while (!m_display->isDisposed() && m_display->readAndDispatch()) {
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        if (eachPoll) eachPoll();
    }
    return true;
}

int Upgrader::askWhileNotEnding() {
    // The question closes when the program is asked to end, as the
    // program's own boxes do with its window.
    std::shared_ptr<tk::Runnable> watch;
    if (foundation::QuietEnd::isWatched()) {
        // The timer re-arms itself every CHECK_MS until an end is requested. Then it disposes the
        // shell, which closes the message box parented to it.
        watch = tk::runnable([this, &watch] {
            if (!foundation::QuietEnd::isRequested()) {
                m_display->timerExec(foundation::QuietEnd::CHECK_MS, watch);
            } else if (m_shell && !m_shell->isDisposed()) {
                m_shell->dispose();
            }
        });
        m_display->timerExec(foundation::QuietEnd::CHECK_MS, watch);
    }
    int answer = SWTUtil::showMessageBoxAllKeys(m_shell.get(), "Upgrader.UpgradeAvailable1", m_productName,
                                                "Upgrader.UpgradeAvailable2", tk::ICON_QUESTION | tk::YES | tk::NO);
    // The lambda refers to the local watch, so the timer is cancelled (-1) before this function
    // returns.
    if (watch && !m_display->isDisposed()) m_display->timerExec(-1, watch);
    return answer;
}

void Upgrader::joinController(const std::shared_ptr<ThreadController>& controller) {
    // The controller gets at most JOIN_LIMIT_MS to end. One that does not end is only logged.
    if (!controller->join(JOIN_LIMIT_MS)) Logger::error("Upgrader: the thread controller did not end");
}

void Upgrader::saveTempVersions() {
    std::string path = m_downloadDir + "/" + m_versionsTempRelativePath;
    std::string text = tracker::PropertiesPrefPersist::formatProperties(m_versionsProps, VERSIONS_COMMENT);
    // A failed write is only logged, and the hand-over goes ahead.
    if (!Logger::writeFileChecked(path, text)) Logger::error("Error saving temporary versions file at " + path);
}

void Upgrader::buildGUI() {
    // Any earlier window is disposed first, so building again replaces it rather than adding a
    // second one.
    disposeGUI();
    m_display = tk::Display::getCurrent();
    if (!m_display) m_display = tk::Display::getDefault();
    m_cursor = m_display->getSystemCursor(tk::CURSOR_WAIT);
    m_shell = tk::make<tk::Shell>(m_display, tk::APPLICATION_MODAL | tk::TOOL | tk::TITLE);
    m_shell->setText(m_productName + " - " + Messages::get("Upgrader.Title"));
    m_shell->setCursor(m_cursor);
    m_status = tk::make<tk::Label>(m_shell, tk::WRAP | tk::BORDER);
    m_status->setBounds(10, 10, 400, 70);
    m_progressBar = tk::make<tk::ProgressBar>(m_shell, tk::HORIZONTAL);
    m_progressBar->setBounds(10, 90, 400, 16);
    m_progressBar->setMinimum(0);
    m_progressBar->setMaximum(1);
    m_progressBar->setSelection(0);
    m_shell->pack();
    tk::Point size = m_shell->getSize();
    // Ten pixels are added to the packed size as a margin, and the window is then centred on the
    // display.
    m_shell->setSize(size.x + 10, size.y + 10);
    m_shell->setLocation(SWTUtil::calculateCenter(m_shell->getSize(), m_display->getBounds()));
}

void Upgrader::disposeGUI() {
    if (m_shell && !m_shell->isDisposed()) m_shell->dispose();
    // The handles are reset, so the checks in displayStatus() and the progress callback find no
    // window.
    m_progressBar.reset();
    m_status.reset();
    m_shell.reset();
}

void Upgrader::displayStatus(const std::string& text) {
    if (!m_status || m_status->isDisposed()) return;
    std::string old = m_status->getText();
    // Each status is appended as a new line under the ones already shown.
    m_status->setText(old.empty() ? text : old + "\n" + text);
}

void Upgrader::deleteUpgrades() {
    // When no cycle has set the folder yet, it is derived from the working folder.
    std::string folder = m_downloadDir.empty() ? downloadDirectory() : m_downloadDir;
    if (!FileUtil::doesFileExist(folder)) return;
    try {
        FileUtil::forceDelete(folder);
    } catch (const std::exception& failure) {
        Logger::error("Unable to delete: " + folder, failure);
    }
}

bool Upgrader::cleanUpExitAndLaunchVantrell() {
    disposeGUI();
    std::string folder = workingFolder();
    // The finisher receives, in order: the download folder, the working folder, the executable
    // name, the new versions table and the installed versions table.
    std::vector<std::string> command = {folder + "/" + VANTRELL,
                                        m_downloadDir,
                                        folder,
                                        m_exeName,
                                        m_downloadDir + "/" + m_versionsTempRelativePath,
                                        folder + "/" + m_versionsRelativePath};
    try {
        foundation::ProcessUtil::spawnSeparateProcess(command);
    } catch (const std::exception& failure) {
        // Without the finisher the program stays: ending it now would leave
        // the user with nothing running.
        Logger::error(std::string("Unable to launch ") + VANTRELL, failure);
        // When the spawn fails, the function returns false and go() closes the window while the
        // program keeps running.
        return false;
    }
    // The finisher runs: whatever the clean-up does, the process ends, so
    // that no second cycle can start another finisher.
    try {
        // Other app types do no clean-up here. The process ends below in every case.
        int type = BaseRLApp::getAppType();
        if (type == BaseRLApp::APP_TYPE_LANTERNBAY || type == BaseRLApp::APP_TYPE_BRTW ||
            type == BaseRLApp::APP_TYPE_ROAMBAY) {
            if (m_cleanable) m_cleanable->cleanUp();
        } else if (type == BaseRLApp::APP_TYPE_FARHAVEN) {
            // The tracker's own window is the application; its clean-up
            // ends the process itself.
            BaseRLApp::staticCleanUp(false);
        }
    } catch (const std::exception& failure) {
        Logger::error("Unable to clean up before the upgrade", failure);
    } catch (...) {
        Logger::error("Unable to clean up before the upgrade");
    }
    // The process ends even when the clean-up threw.
    BaseRLApp::endProcess(0);
    return true;
}

}  // namespace tracker::ui
