/*
 * Builds the portal edition's tracker window inside the host shell, then sizes it, places it at
 * the offset, shows it and raises any setup dialog above the host.
 */
#include "tracker/ui/RLAppLanternbay.h"

#include "platform/toolkit/Shell.h"
#include "platform/toolkit/Style.h"
#include "tracker/ui/SetupDialog.h"

namespace tracker::ui {

RLAppLanternbay::RLAppLanternbay(tk::Display* display, tk::Shell* hostShell, int width, int height, int xOffset,
                                 int yOffset, const std::string& parentUUID) {
    // Inside the portal's window, which carries it along.
    init(APP_TYPE_LANTERNBAY, display, hostShell, tk::NO_TRIM | tk::INSIDE_PARENT, true, true, parentUUID, nullptr);
    // No composite means nothing was built to size, place or show.
    if (!getComposite()) return;
    setSize(width, height);
    setLocation(xOffset, yOffset);
    show();
    if (auto dialog = getSetupDialog()) dialog->moveAbove(hostShell);
}

}  // namespace tracker::ui
