/*
 * Builds a modal settings dialog with Display, General and Advanced tabs over a shell that also
 * holds a note and OK, Cancel and restore buttons. The constructor creates and places every
 * control, then setInitialValues loads the stored preferences into them. Each scale's listener
 * rewrites its fixed-size value label through showValue. Colours are edited in optional RGB fields
 * that stay empty when the stored text cannot be parsed. Restore changes only the controls, while
 * OK writes every control through RLPreferences, saves, asks the owning app to rebuild and closes.
 */
#include "tracker/ui/OptionsDialog.h"

#include <stdexcept>

#include "foundation/Logger.h"
#include "foundation/Messages.h"
#include "foundation/RLConstants.h"
#include "platform/toolkit/Toolkit.h"
#include "tracker/core/IEConfig.h"
#include "tracker/core/RLPreferences.h"
#include "tracker/ui/BaseRLApp.h"
#include "tracker/ui/SWTUtil.h"
#include "tracker/ui/Spinner.h"

namespace tracker::ui {

using foundation::Logger;
using foundation::Messages;
using tracker::BasePreferences;
using tracker::RLPreferences;

namespace {

constexpr int WIDTH = 594;
constexpr int HEIGHT = 584;
constexpr int BUTTON_HEIGHT = 24;
// Top of the three shell buttons. The tab folder ends above it, at 4 + 456 = 460.
constexpr int BUTTON_Y = 516;
// A scale stands this far left of its value label.
constexpr int SCALE_INDENT = 8;
// Value labels get a fixed size because rows are placed from their bottoms while building, before
// showValue fills in any text. Thread labels are taller than the time ones.
constexpr int THREAD_LABEL_HEIGHT = 68;
constexpr int TIME_LABEL_HEIGHT = 52;
constexpr int VALUE_LABEL_WIDTH = 264;
// Extra room above the cell spacing and hide navigator rows.
constexpr int ROW_GAP = 8;

// Bottom edge in the parent's coordinates. For example, y 20 with height 24 gives 44. Each layout
// helper starts its next row from this value.
int bottomOf(const tk::Control& control) {
    const tk::Rectangle bounds = control.getBounds();
    return bounds.y + bounds.height;
}

// A stored colour as RGB; nothing when the text is not six hexadecimal
// digits (the settings file may have been edited by hand).
std::optional<tk::RGB> storedColor(const std::string& key, const std::string& text) {
    // Only std::invalid_argument from hexToRGB is caught here; any other exception propagates out
    // to setInitialValues.
    try {
        return SWTUtil::hexToRGB(text);
    } catch (const std::invalid_argument&) {
        // The unreadable text stays in the settings, because colorText writes it back on OK unless
        // a colour is chosen.
        Logger::error("Unreadable colour in " + key + ": \"" + text + "\"; it is kept until another is chosen");
        return std::nullopt;
    }
}

// What OK stores for a colour: the one being edited, else the stored text
// as it is.
std::string colorText(const std::optional<tk::RGB>& color, const std::string& stored) {
    // An empty optional means the stored text could not be parsed and no colour was picked, so
    // that text is written back as it was, not replaced by a default.
    return color ? SWTUtil::rgbToHexString(*color) : stored;
}

}  // namespace

// Each accessor loads its catalogue text into a function-local static on the first call and
// returns that same string afterwards. A later change to the catalogue is not seen.
#define RL_CATALOGUE_TEXT(name, key)                             \
    const std::string& OptionsDialog::name() {                   \
        static const std::string text = Messages::get(key);      \
        return text;                                             \
    }
// Prefix and suffix pairs that showValue places around a scale's number.
RL_CATALOGUE_TEXT(PREFIX_MAX_THREADS_HIGH, "OptionsDialog.MaxThreadsHigh1")
RL_CATALOGUE_TEXT(SUFFIX_MAX_THREADS_HIGH, "OptionsDialog.MaxThreadsHigh2")
RL_CATALOGUE_TEXT(PREFIX_MAX_THREADS_LOW, "OptionsDialog.MaxThreadsLow1")
RL_CATALOGUE_TEXT(SUFFIX_MAX_THREADS_LOW, "OptionsDialog.MaxThreadsLow2")
RL_CATALOGUE_TEXT(PREFIX_NICE_LEVEL, "OptionsDialog.NiceLevel1")
RL_CATALOGUE_TEXT(SUFFIX_NICE_LEVEL, "OptionsDialog.NiceLevel2")
RL_CATALOGUE_TEXT(PREFIX_PAGE_TIMEOUT, "OptionsDialog.PageTimeout1")
RL_CATALOGUE_TEXT(SUFFIX_PAGE_TIMEOUT, "OptionsDialog.PageTimeout2")
RL_CATALOGUE_TEXT(PREFIX_OVERALL_TIMEOUT, "OptionsDialog.OverallTimeout1")
RL_CATALOGUE_TEXT(SUFFIX_OVERALL_TIMEOUT, "OptionsDialog.OverallTimeout2")
RL_CATALOGUE_TEXT(PREFIX_THREAD_POLL, "OptionsDialog.ThreadPoll1")
RL_CATALOGUE_TEXT(SUFFIX_THREAD_POLL, "OptionsDialog.ThreadPoll2")
#undef RL_CATALOGUE_TEXT

OptionsDialog::OptionsDialog(tk::Shell* parentShell, BaseRLApp* rl) {
    // The shell must exist before anything is added to it.
    m_parentShell = parentShell;
    m_rl = rl;
    m_shell = tk::make<tk::Shell>(parentShell, tk::DIALOG_TRIM | tk::APPLICATION_MODAL);
    m_shell->setSize(WIDTH, HEIGHT);
    m_shell->setText(foundation::RLConstants::ProductNameDisplay() + " - " + Messages::get("OptionsDialog.SettingsTitle"));
    setIconOnShell();
    centerDialog();

    m_lblNote = addLabel(m_shell.get(), Messages::get("OptionsDialog.RestartForMostChanges"), 300, 32, 144, 476);
    SWTUtil::setFixedForeground(*m_lblNote, SWTUtil::getColor(tk::COLOR_RED));
    SWTUtil::boldFontOnControl(*m_lblNote);
    // The three buttons sit on the shell, not in a tab, so they show on every tab. Each runs its
    // handler through runGuarded with a text naming the action.
    m_btnCancel = makeButton(m_shell.get(), "OptionsDialog.Cancel", 72, 136, BUTTON_Y, "cancel the options",
                             &OptionsDialog::event_btnCancelSelection);
    m_btnRestore = makeButton(m_shell.get(), "OptionsDialog.RestoreAllDefaults", 156, 216, BUTTON_Y,
                              "restore the default options", &OptionsDialog::event_btnRestoreSelection);
    m_btnOK = makeButton(m_shell.get(), "OptionsDialog.OK", 72, 380, BUTTON_Y, "save the options",
                         &OptionsDialog::event_btnOKSelection);

    m_tabFolder = tk::make<tk::TabFolder>(m_shell, tk::NONE);
    m_tabFolder->setBounds(4, 4, 580, 456);
    SWTUtil::boldFontOnControl(*m_tabFolder);
    std::shared_ptr<tk::Composite> tabs[3];
    const char* const titles[3] = {"OptionsDialog.Display", "OptionsDialog.General", "OptionsDialog.Advanced"};
    // Each item is linked to its composite with setControl. The create calls below depend on this
    // index order: 0 Display, 1 General, 2 Advanced.
    for (int i = 0; i < 3; ++i) {
        auto item = tk::make<tk::TabItem>(m_tabFolder, tk::NONE);
        item->setText(Messages::get(titles[i]));
        tabs[i] = tk::make<tk::Composite>(m_tabFolder, tk::NONE);
        // Only the tab texts are bold; some window systems would hand the
        // folder's font down to what the tabs hold.
        tabs[i]->setFont(m_shell->getFont());
        item->setControl(tabs[i].get());
    }
    // The dialog opens on the Display tab.
    m_tabFolder->setSelection(0);

    // All three tabs must be built before setInitialValues, which dereferences every control
    // field. The General tab is tabs[1].
    createNetworkTab(tabs[1].get());
    createDisplayTab(tabs[0].get());
    createAdvancedTab(tabs[2].get());
    setInitialValues();
}

// The listener captures this, so the dialog must outlive events on the button. what is captured by
// value, so a temporary string from the caller stays valid for later clicks.
std::shared_ptr<tk::Button> OptionsDialog::makeButton(tk::Composite* parent, const std::string& textKey, int width,
                                                      int x, int y, const std::string& what,
                                                      void (OptionsDialog::*handler)()) {
    auto button = addButton(parent, Messages::get(textKey), width, BUTTON_HEIGHT, x, y);
    // The inner lambda lives only for the runGuarded call, so capturing by reference stays within
    // its lifetime.
    button->addSelectionListener([this, what, handler](tk::Event&) { runGuarded(what, [&] { (this->*handler)(); }); });
    return button;
}

std::shared_ptr<tk::Scale> OptionsDialog::makeScale(tk::Composite* tab, int minimum, int maximum, int pageIncrement,
                                                    void (OptionsDialog::*handler)()) {
    // Like makeButton; each scale's handler redraws only its own value label.
    auto scale = addScale(tab, minimum, maximum, pageIncrement);
    scale->addSelectionListener(
        [this, handler](tk::Event&) { runGuarded("show a scale's value", [&] { (this->*handler)(); }); });
    return scale;
}

void OptionsDialog::createNetworkTab(tk::Composite* tab) {
    // The arguments are minimum, maximum and page increment. For example, the page timeout scale
    // runs from 5000 to 180000 in steps of 5000.
    m_sclMaxThreadsHigh = makeScale(tab, 1, 15, 1, &OptionsDialog::event_sclMaxThreadsHighSelection);
    m_sclMaxThreadsLow = makeScale(tab, 1, 4, 1, &OptionsDialog::event_sclMaxThreadsLowSelection);
    // The low thread scale is laid out and loaded but never enabled; OK still saves its value.
    m_sclMaxThreadsLow->setEnabled(false);
    m_sclNiceLevel = makeScale(tab, 0, 10000, 250, &OptionsDialog::event_sclNiceLevelSelection);
    m_sclPageTimeout = makeScale(tab, 5000, 180000, 5000, &OptionsDialog::event_sclPageTimeoutSelection);
    m_sclOverallTimeout = makeScale(tab, 20000, 720000, 10000, &OptionsDialog::event_sclOverallTimeoutSelection);
    m_sclThreadPoll = makeScale(tab, 500, 10000, 250, &OptionsDialog::event_sclThreadPollSelection);

    // Labels start empty; setInitialValues fills them through triggerScaleEvents.
    m_lblMaxThreadsHigh = addLabel(tab, "", VALUE_LABEL_WIDTH, THREAD_LABEL_HEIGHT);
    m_lblMaxThreadsLow = addLabel(tab, "", VALUE_LABEL_WIDTH, THREAD_LABEL_HEIGHT);
    m_lblNiceLevel = addLabel(tab, "", VALUE_LABEL_WIDTH, TIME_LABEL_HEIGHT);
    m_lblPageTimeout = addLabel(tab, "", VALUE_LABEL_WIDTH, TIME_LABEL_HEIGHT);
    m_lblOverallTimeout = addLabel(tab, "", VALUE_LABEL_WIDTH, TIME_LABEL_HEIGHT);
    m_lblThreadPoll = addLabel(tab, "", VALUE_LABEL_WIDTH, TIME_LABEL_HEIGHT);

    // Two columns share each row's top. The column 2 call returns the bottom of its scale, and
    // that bottom becomes the next row's top.
    const int top = -4;
    addControlsToCol(*m_sclMaxThreadsHigh, *m_lblMaxThreadsHigh, tab, 1, top);
    const int firstRow = addControlsToCol(*m_sclMaxThreadsLow, *m_lblMaxThreadsLow, tab, 2, top);
    addControlsToCol(*m_sclPageTimeout, *m_lblPageTimeout, tab, 1, firstRow);
    const int secondRow = addControlsToCol(*m_sclOverallTimeout, *m_lblOverallTimeout, tab, 2, firstRow);

    // By default the IEConfig button sits at x 154, two margins below the second row. When
    // isAppTypeFarhaven is true, a third row is added and the button moves to LEFT, one margin
    // below that row.
    int buttonX = 154;
    int buttonY = secondRow + 2 * VERTICAL_MARGIN;
    if (BaseRLApp::isAppTypeFarhaven()) {
        addControlsToCol(*m_sclThreadPoll, *m_lblThreadPoll, tab, 1, secondRow);
        const int thirdRow = addControlsToCol(*m_sclNiceLevel, *m_lblNiceLevel, tab, 2, secondRow);
        buttonX = LEFT;
        buttonY = thirdRow + VERTICAL_MARGIN;
    } else {
        // Hidden scales still keep their loaded values, and OK writes them back.
        m_sclThreadPoll->setVisible(false);
        m_lblThreadPoll->setVisible(false);
        m_sclNiceLevel->setVisible(false);
        m_lblNiceLevel->setVisible(false);
    }
    m_btnDisplayIEOptions = addButton(tab, Messages::get("OptionsDialog.IEOptions"), 252, BUTTON_HEIGHT, buttonX, buttonY);
    // This button skips makeButton because its handler is a static call, not a member of the
    // dialog.
    m_btnDisplayIEOptions->addSelectionListener(
        [this](tk::Event&) { runGuarded("show the Internet options", [] { tracker::IEConfig::displayOptions(); }); });
}

// Every control is created first, then placed row by row. Each row starts at the bottom of the
// label before it.
void OptionsDialog::createDisplayTab(tk::Composite* tab) {
    m_chkShowUsernames = addCheckBox(tab);
    m_chkFlyerTalkLinks = addCheckBox(tab);
    m_chkITYTLinks = addCheckBox(tab);
    m_chkCalculateTotal = addCheckBox(tab);
    m_chkMaskPasswords = addCheckBox(tab);
    m_chkReverseHistory = addCheckBox(tab);
    m_chkHorizontalLayout = addCheckBox(tab);
    m_spnrCellPadding = addSpinner(tab, 0, 5);
    m_spnrCellSpacing = addSpinner(tab, 0, 5);
    m_chkHideNavigator = addCheckBox(tab);
    m_chkCloseNavigators = addCheckBox(tab);

    // The forum columns are not offered in these two editions.
    const bool noForums = BaseRLApp::isAppTypeFarhaven() || BaseRLApp::isAppTypeRoambay();
    // Returns the bottom of the row's label, which becomes the next row's y.
    auto row = [&](tk::Control& control, const char* key, int y) {
        return addControlsToRow(control, Messages::get(key), tab, y);
    };
    int y = row(*m_chkShowUsernames, "OptionsDialog.ShowUsernames", -4);
    // Hidden rows are skipped rather than left blank, so later rows move up. The hidden boxes
    // still keep and save their loaded state.
    if (noForums) {
        m_chkFlyerTalkLinks->setVisible(false);
        m_chkITYTLinks->setVisible(false);
    } else {
        y = row(*m_chkFlyerTalkLinks, "OptionsDialog.FlyerTalkLinks", y);
        y = row(*m_chkITYTLinks, "OptionsDialog.ITYTLinks", y);
    }
    y = row(*m_chkCalculateTotal, "OptionsDialog.CalculateTotal", y);
    y = row(*m_chkMaskPasswords, "OptionsDialog.MaskPasswords", y);
    y = row(*m_chkReverseHistory, "OptionsDialog.ReverseHistory", y);
    y = row(*m_chkHorizontalLayout, "OptionsDialog.HorizontalLayout", y);
    y = row(*m_spnrCellPadding, "OptionsDialog.CellPadding", y);
    // ROW_GAP adds 8 above cell spacing and above hide navigator. For example, a label ending at
    // 100 makes the next row's y 108, before VERTICAL_MARGIN is added.
    y = row(*m_spnrCellSpacing, "OptionsDialog.CellSpacing", y + ROW_GAP);
    y = row(*m_chkHideNavigator, "OptionsDialog.HideNavigator", y + ROW_GAP);
    y = row(*m_chkCloseNavigators, "OptionsDialog.CloseNavigators", y);

    auto colorButton = [&](const char* key, int width, int x, int top, void (OptionsDialog::*handler)()) {
        return makeButton(tab, key, width, x, top, "choose a colour", handler);
    };
    const int top = y + VERTICAL_MARGIN;
    // Without forum rows the buttons are 192 wide and stacked at RIGHT, each 12 below the one
    // above. Otherwise they are 152 wide and stand on one line at RIGHT, 232 and 400.
    if (noForums) {
        m_btnColorHeaderRow = colorButton("OptionsDialog.ConfigureColorHeaderRow", 192, RIGHT, top,
                                          &OptionsDialog::event_btnColorHeaderRowSelection);
        m_btnColorLightRow = colorButton("OptionsDialog.ConfigureColorLightRow", 192, RIGHT,
                                         bottomOf(*m_btnColorHeaderRow) + 12,
                                         &OptionsDialog::event_btnColorLightRowSelection);
        m_btnColorDarkRow = colorButton("OptionsDialog.ConfigureColorDarkRow", 192, RIGHT,
                                        bottomOf(*m_btnColorLightRow) + 12,
                                        &OptionsDialog::event_btnColorDarkRowSelection);
    } else {
        m_btnColorHeaderRow = colorButton("OptionsDialog.ConfigureColorHeaderRow", 152, RIGHT, top,
                                          &OptionsDialog::event_btnColorHeaderRowSelection);
        m_btnColorLightRow = colorButton("OptionsDialog.ConfigureColorLightRow", 152, 232, top,
                                         &OptionsDialog::event_btnColorLightRowSelection);
        m_btnColorDarkRow = colorButton("OptionsDialog.ConfigureColorDarkRow", 152, 400, top,
                                        &OptionsDialog::event_btnColorDarkRowSelection);
    }
}

void OptionsDialog::createAdvancedTab(tk::Composite* tab) {
    m_chkPersistDownloads = addCheckBox(tab);
    m_spnrLoggingLevel = addSpinner(tab, 0, 4);
    // Same row chaining as the Display tab: the logging row starts at the bottom of the downloads
    // label.
    const int y = addControlsToRow(*m_chkPersistDownloads, Messages::get("OptionsDialog.PersistDownloads"), tab, -4);
    addControlsToRow(*m_spnrLoggingLevel, Messages::get("OptionsDialog.LoggingLevel"), tab, y);
}

// The six selections are set first, then triggerScaleEvents writes every value label from them.
void OptionsDialog::setInitialValues() {
    m_sclMaxThreadsHigh->setSelection(BasePreferences::getMaxThreadsHigh());
    m_sclMaxThreadsLow->setSelection(BasePreferences::getMaxThreadsLow());
    m_sclNiceLevel->setSelection(BasePreferences::getNiceLevel());
    m_sclPageTimeout->setSelection(BasePreferences::getPageTimeout());
    m_sclOverallTimeout->setSelection(BasePreferences::getOverallTimeout());
    m_sclThreadPoll->setSelection(BasePreferences::getThreadPoll());
    triggerScaleEvents();

    // Some values come from BasePreferences getters and some from RLPreferences; OK writes all of
    // them through RLPreferences setters.
    m_chkShowUsernames->setSelection(RLPreferences::getShowUsernames());
    m_chkFlyerTalkLinks->setSelection(RLPreferences::getFlyerTalkLinks());
    m_chkITYTLinks->setSelection(RLPreferences::getITYTLinks());
    m_chkCalculateTotal->setSelection(RLPreferences::getCalculateTotal());
    m_chkMaskPasswords->setSelection(RLPreferences::getMaskPasswords());
    m_chkReverseHistory->setSelection(RLPreferences::getReverseHistory());
    m_chkHorizontalLayout->setSelection(RLPreferences::getHorizontalLayout());
    m_spnrCellPadding->setSelection(RLPreferences::getCellPadding());
    m_spnrCellSpacing->setSelection(RLPreferences::getCellSpacing());
    m_chkHideNavigator->setSelection(BasePreferences::getHideNavigator());
    m_chkCloseNavigators->setSelection(BasePreferences::getCloseNavigators());
    m_chkPersistDownloads->setSelection(BasePreferences::getPersistDownloads());
    m_spnrLoggingLevel->setSelection(BasePreferences::getLoggingLevel());

    // A colour whose text fails to parse leaves its field empty. chooseColor then presets the
    // default, and colorText keeps the stored text.
    m_rgbColorHeaderRow = storedColor(RLPreferences::PREF_COLOR_HEADER_ROW, RLPreferences::getColorHeaderRow());
    m_rgbColorLightRow = storedColor(RLPreferences::PREF_COLOR_LIGHT_ROW, RLPreferences::getColorLightRow());
    m_rgbColorDarkRow = storedColor(RLPreferences::PREF_COLOR_DARK_ROW, RLPreferences::getColorDarkRow());
}

// Puts the control at LEFT and its packed label at RIGHT, both VERTICAL_MARGIN below y, and
// returns the label's bottom. Only the label is measured, so a control taller than its label can
// overlap the next row.
int OptionsDialog::addControlsToRow(tk::Control& control, const std::string& text, tk::Composite* parent, int y) {
    auto label = addLabel(parent, text, 0, 0);
    label->pack();
    control.setLocation(LEFT, y + VERTICAL_MARGIN);
    label->setLocation(RIGHT, y + VERTICAL_MARGIN);
    return bottomOf(*label);
}

int OptionsDialog::addControlsToCol(tk::Scale& scale, tk::Label& label, tk::Composite*, int column, int y) {
    // Column 2 uses COL2_LEFT, and any other number uses COL1_LEFT. The scale sits SCALE_INDENT
    // left of its label and VERTICAL_MARGIN below it, and the scale's bottom is returned.
    const int labelX = column == 2 ? COL2_LEFT : COL1_LEFT;
    label.setLocation(labelX, y + VERTICAL_MARGIN);
    scale.setLocation(labelX - SCALE_INDENT, bottomOf(label) + VERTICAL_MARGIN);
    return bottomOf(scale);
}

void OptionsDialog::showValue(tk::Scale& scale, tk::Label& label, const std::string& prefix,
                              const std::string& suffix) {
    // With prefix P, selection 5 and suffix S, the text is "P: 5 S". The label keeps the size it
    // was created with.
    label.setText(prefix + ": " + std::to_string(scale.getSelection()) + " " + suffix);
}

void OptionsDialog::event_sclMaxThreadsHighSelection() {
    showValue(*m_sclMaxThreadsHigh, *m_lblMaxThreadsHigh, PREFIX_MAX_THREADS_HIGH(), SUFFIX_MAX_THREADS_HIGH());
}

void OptionsDialog::event_sclMaxThreadsLowSelection() {
    showValue(*m_sclMaxThreadsLow, *m_lblMaxThreadsLow, PREFIX_MAX_THREADS_LOW(), SUFFIX_MAX_THREADS_LOW());
}

void OptionsDialog::event_sclNiceLevelSelection() {
    showValue(*m_sclNiceLevel, *m_lblNiceLevel, PREFIX_NICE_LEVEL(), SUFFIX_NICE_LEVEL());
}

void OptionsDialog::event_sclPageTimeoutSelection() {
    showValue(*m_sclPageTimeout, *m_lblPageTimeout, PREFIX_PAGE_TIMEOUT(), SUFFIX_PAGE_TIMEOUT());
}

void OptionsDialog::event_sclOverallTimeoutSelection() {
    showValue(*m_sclOverallTimeout, *m_lblOverallTimeout, PREFIX_OVERALL_TIMEOUT(), SUFFIX_OVERALL_TIMEOUT());
}

void OptionsDialog::event_sclThreadPollSelection() {
    showValue(*m_sclThreadPoll, *m_lblThreadPoll, PREFIX_THREAD_POLL(), SUFFIX_THREAD_POLL());
}

// Calls the six updaters directly rather than through runGuarded, so an exception here reaches the
// caller.
void OptionsDialog::triggerScaleEvents() {
    event_sclMaxThreadsHighSelection();
    event_sclMaxThreadsLowSelection();
    event_sclNiceLevelSelection();
    event_sclPageTimeoutSelection();
    event_sclOverallTimeoutSelection();
    event_sclThreadPollSelection();
}

// Only the controls and colour fields change. Nothing is stored until OK, so Cancel discards a
// restore.
void OptionsDialog::event_btnRestoreSelection() {
    m_sclMaxThreadsHigh->setSelection(BasePreferences::DEFAULT_MAX_THREADS_HIGH);
    m_sclMaxThreadsLow->setSelection(BasePreferences::DEFAULT_MAX_THREADS_LOW);
    m_sclNiceLevel->setSelection(BasePreferences::DEFAULT_NICE_LEVEL);
    m_sclPageTimeout->setSelection(BasePreferences::DEFAULT_PAGE_TIMEOUT);
    m_sclOverallTimeout->setSelection(BasePreferences::DEFAULT_OVERALL_TIMEOUT);
    m_sclThreadPoll->setSelection(BasePreferences::DEFAULT_THREAD_POLL);
    triggerScaleEvents();

    using P = RLPreferences;
    // Boolean defaults are held as text and turned into check states by isTrueText.
    m_chkShowUsernames->setSelection(P::isTrueText(P::DEFAULT_SHOW_USERNAMES));
    m_chkFlyerTalkLinks->setSelection(P::isTrueText(P::DEFAULT_FLYERTALK_LINKS));
    m_chkITYTLinks->setSelection(P::isTrueText(P::DEFAULT_ITYT_LINKS));
    m_chkCalculateTotal->setSelection(P::isTrueText(P::DEFAULT_CALCULATE_TOTAL));
    m_chkMaskPasswords->setSelection(P::isTrueText(P::DEFAULT_MASK_PASSWORDS));
    m_chkReverseHistory->setSelection(P::isTrueText(P::DEFAULT_REVERSE_HISTORY));
    m_chkHorizontalLayout->setSelection(P::isTrueText(P::DEFAULT_HORIZONTAL_LAYOUT));
    m_spnrCellPadding->setSelection(P::DEFAULT_CELL_PADDING);
    m_spnrCellSpacing->setSelection(P::DEFAULT_CELL_SPACING);
    m_chkHideNavigator->setSelection(P::isTrueText(P::DEFAULT_HIDE_NAVIGATOR));
    m_chkCloseNavigators->setSelection(P::isTrueText(P::DEFAULT_CLOSE_NAVIGATORS));
    // Unlike storedColor, these parses are not caught, so a default that cannot be read throws out
    // of this method.
    m_rgbColorHeaderRow = SWTUtil::hexToRGB(P::DEFAULT_COLOR_HEADER_ROW);
    m_rgbColorLightRow = SWTUtil::hexToRGB(P::DEFAULT_COLOR_LIGHT_ROW);
    m_rgbColorDarkRow = SWTUtil::hexToRGB(P::DEFAULT_COLOR_DARK_ROW);
    // Set so that OK passes true as the second argument of rebuildOutputAfterChanges, even when
    // the defaults match the old colours.
    m_newColorWasSelected = true;
    m_chkPersistDownloads->setSelection(P::isTrueText(P::DEFAULT_PERSIST_DOWNLOADS));
    m_spnrLoggingLevel->setSelection(P::DEFAULT_LOGGING_LEVEL);
}

void OptionsDialog::event_btnOKSelection() {
    // Hidden and disabled controls are written too.
    RLPreferences::setMaxThreadsHigh(m_sclMaxThreadsHigh->getSelection());
    RLPreferences::setMaxThreadsLow(m_sclMaxThreadsLow->getSelection());
    RLPreferences::setNiceLevel(m_sclNiceLevel->getSelection());
    RLPreferences::setPageTimeout(m_sclPageTimeout->getSelection());
    RLPreferences::setOverallTimeout(m_sclOverallTimeout->getSelection());
    RLPreferences::setThreadPoll(m_sclThreadPoll->getSelection());

    RLPreferences::setShowUsernames(m_chkShowUsernames->getSelection());
    RLPreferences::setFlyerTalkLinks(m_chkFlyerTalkLinks->getSelection());
    RLPreferences::setITYTLinks(m_chkITYTLinks->getSelection());
    RLPreferences::setCalculateTotal(m_chkCalculateTotal->getSelection());
    RLPreferences::setMaskPasswords(m_chkMaskPasswords->getSelection());
    RLPreferences::setReverseHistory(m_chkReverseHistory->getSelection());
    RLPreferences::setHorizontalLayout(m_chkHorizontalLayout->getSelection());

    RLPreferences::setCellPadding(m_spnrCellPadding->getSelection());
    RLPreferences::setCellSpacing(m_spnrCellSpacing->getSelection());

    RLPreferences::setHideNavigator(m_chkHideNavigator->getSelection());
    RLPreferences::setCloseNavigators(m_chkCloseNavigators->getSelection());

    // Each colour is written as its edited RGB in hex, or, when the field is empty, as the stored
    // text read back unchanged.
    RLPreferences::setColorHeaderRow(colorText(m_rgbColorHeaderRow, RLPreferences::getColorHeaderRow()));
    RLPreferences::setColorLightRow(colorText(m_rgbColorLightRow, RLPreferences::getColorLightRow()));
    RLPreferences::setColorDarkRow(colorText(m_rgbColorDarkRow, RLPreferences::getColorDarkRow()));

    RLPreferences::setPersistDownloads(m_chkPersistDownloads->getSelection());
    RLPreferences::setLoggingLevel(m_spnrLoggingLevel->getSelection());

    RLPreferences::savePrefs();
    // When m_rl is null the settings are saved but nothing is rebuilt. The second argument says
    // whether a colour was chosen or the defaults were restored in this dialog.
    if (m_rl) m_rl->rebuildOutputAfterChanges(false, m_newColorWasSelected);
    // If any step above throws, close is not reached.
    m_shell->close();
}

// Drops every edit, restored defaults and chosen colours included, because only OK writes
// preferences.
void OptionsDialog::event_btnCancelSelection() { m_shell->close(); }

void OptionsDialog::chooseColor(const std::string& titleKey, std::optional<tk::RGB>& color, const char* defaultText) {
    // color refers to one of the three colour fields. An empty field presets the parsed default
    // instead.
    const tk::RGB preset = color ? *color : SWTUtil::hexToRGB(defaultText);
    // A colour dialog closed without a choice returns empty and leaves both color and
    // m_newColorWasSelected as they were.
    if (std::optional<tk::RGB> chosen = showColorDialog(Messages::get(titleKey), preset)) {
        color = *chosen;
        m_newColorWasSelected = true;
    }
}

void OptionsDialog::event_btnColorHeaderRowSelection() {
    // The three colour handlers differ only in title key, field and default text.
    chooseColor("OptionsDialog.ColorRowHeader", m_rgbColorHeaderRow, RLPreferences::DEFAULT_COLOR_HEADER_ROW);
}

void OptionsDialog::event_btnColorLightRowSelection() {
    chooseColor("OptionsDialog.ColorRowLight", m_rgbColorLightRow, RLPreferences::DEFAULT_COLOR_LIGHT_ROW);
}

void OptionsDialog::event_btnColorDarkRowSelection() {
    chooseColor("OptionsDialog.ColorRowDark", m_rgbColorDarkRow, RLPreferences::DEFAULT_COLOR_DARK_ROW);
}

}  // namespace tracker::ui
