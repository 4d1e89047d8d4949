/*
 * Claims the current working folder for one program through sys::FolderLock. If the claim fails,
 * it explains why on standard error, in the log and in a warning box. claim returns true only for
 * a HELD outcome. Any other outcome goes to showRefusal, which gets its wording from refusalText.
 */
#include "tracker/ui/FolderClaim.h"

#include <iostream>
#include <memory>

#include "foundation/Logger.h"
#include "platform/toolkit/Toolkit.h"
#include "tracker/ui/SWTUtil.h"

namespace tracker::ui {

using foundation::Logger;

bool FolderClaim::claim(const std::string& program, const std::string& title) {
    const sys::FolderLock::Result taken = sys::FolderLock::take(".", program);
    // Every outcome other than HELD, FAILED included, is a refusal, so the caller gets false.
    if (taken.outcome == sys::FolderLock::HELD) return true;
    showRefusal(program, title, taken);
    return false;
}

std::string FolderClaim::refusalText(const std::string& program, const sys::FolderLock::Result& taken) {
    // FAILED has its own wording with the lock's problem text. Every other outcome is taken as the
    // folder being held by someone.
    if (taken.outcome == sys::FolderLock::FAILED) {
        return program + " cannot start: its install folder cannot be locked against a second copy (" +
               taken.problem + ").";
    }
    // With no holder named, the text reads "another program" and later "Close it".
    const std::string holder = taken.holder.empty() ? "another program" : taken.holder;
    return program + " cannot start: " + holder +
           " is already open on this install folder, and two programs on one folder would overwrite each "
           "other's users, accounts and history.\n\nClose " +
           (taken.holder.empty() ? std::string("it") : taken.holder) + ", then start " + program + " again.";
}

void FolderClaim::showRefusal(const std::string& program, const std::string& title,
                              const sys::FolderLock::Result& taken) {
    const std::string text = refusalText(program, taken);
    // Also for a start from a terminal, and where no box can be shown.
    std::cerr << text << std::endl;
    Logger::info(text);
    try {
        // own is declared before shell, so it is destroyed after it. A Display made here is freed
        // when the block ends.
        std::unique_ptr<tk::Display> own;
        tk::Display* display = tk::Display::getCurrent();
        if (display == nullptr) {
            own = std::make_unique<tk::Display>();
            display = own.get();
        }
        // An unshown shell only carries the box.
        auto shell = tk::make<tk::Shell>(display, tk::NONE);
        SWTUtil::showMessageBox(shell.get(), text, title, tk::ICON_WARNING | tk::OK);
        shell->dispose();
    } catch (const std::exception& failure) {
        // A box that cannot be shown is only logged, because the text has already reached stderr
        // and the log.
        Logger::error("Unable to show why " + program + " cannot start", failure);
    }
}

}  // namespace tracker::ui
