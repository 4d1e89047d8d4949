#pragma once
// What the toolkit has to say that no caller asked for (a print job its
// printer refused, a download it would not save): into the program's log
// once the program names where that is, to standard error until then.

#include <functional>
#include <string>

namespace tk {

void setWarningLog(std::function<void(const std::string&)> log);
void logWarning(const std::string& text);

}  // namespace tk
