#pragma once
// A window program of the install folder takes the folder before it reads
// any file of it. When another program holds it, the user is told why in a
// box and the program ends, having changed nothing.

#include <string>

#include "platform/system/FolderLock.h"

namespace tracker::ui {

class FolderClaim {
public:
    // Takes the working folder for program (its boxes titled title); false
    // after the box when it cannot.
    static bool claim(const std::string& program, const std::string& title);
    // The box of a start that did not get the folder.
    static void showRefusal(const std::string& program, const std::string& title,
                            const sys::FolderLock::Result& taken);
    static std::string refusalText(const std::string& program, const sys::FolderLock::Result& taken);
};

}  // namespace tracker::ui
