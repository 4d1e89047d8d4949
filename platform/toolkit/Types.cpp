/*
 * Computes colour contrast by the WCAG 2.1 formulas, applies the '&' mnemonic rules, and provides
 * runnable, which wraps a function as a shared Runnable.
 */
#include "platform/toolkit/Types.h"

#include "platform/system/Ascii.h"
#include "platform/toolkit/Event.h"

#include <algorithm>
#include <cmath>

namespace tk {

namespace {
// A channel outside 0..255 is clamped, then the sRGB curve is undone: 255 gives 1 and 0 gives 0.
double linear(int channel) {
    const double c = std::clamp(channel, 0, 255) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
}  // namespace

double relativeLuminance(const Color& color) {
    return 0.2126 * linear(color.getRed()) + 0.7152 * linear(color.getGreen()) + 0.0722 * linear(color.getBlue());
}

double contrastRatio(const Color& first, const Color& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The lighter luminance goes over the darker, each plus 0.05: black on white gives 1.05 / 0.05
    // = 21, and equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Example: "Save && &Exit" gives "Save & Exit"; a lone '&' at the end is dropped.
std::string stripMnemonic(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// Example: "&&a&B" skips the escaped pair and answers 'b'; a '&' as the last character marks
// nothing.
char mnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return sys::toAsciiLower(text[i + 1]);
    }
    return 0;
}

namespace {
class FunctionRunnable : public Runnable {
public:
    explicit FunctionRunnable(std::function<void()> body) : m_body(std::move(body)) {}
    // An empty function makes run do nothing.
    void run() override {
        if (m_body) m_body();
    }

private:
    std::function<void()> m_body;
};
}  // namespace

std::shared_ptr<Runnable> runnable(std::function<void()> body) {
    return std::make_shared<FunctionRunnable>(std::move(body));
}

}  // namespace tk
