#include "foundation/HtmlSanitizer.h"

#include "foundation/Logger.h"
#include "foundation/SanitizerCheck.h"
#include "foundation/SanitizerTask.h"
#include "foundation/ThreadStop.h"
#include "platform/system/Ascii.h"
#include "platform/system/MarkupReader.h"

namespace foundation {

namespace {

// Far above any value cut out of a real page (tens of kilobytes).
constexpr size_t MAX_MARKUP_BYTES = 2 << 20;
// The output of sound markup is about as long as the markup; a tree can
// repeat a piece many times over, which this bounds.
constexpr size_t ANSWER_PER_BYTE = 8;

void refuse(size_t bytes, std::string_view source, const std::string& why) {
    std::string line = "Outside markup of " + std::to_string(bytes) + " bytes";
    if (!source.empty()) line += " from " + std::string(source);
    Logger::warning(line + " refused: " + why);
}

// The value as its reader writes it; empty, with a log line, when it is
// longer than any value may be or its reader did not answer. A stop request
// ends the reader and the caller's work.
std::string read(HtmlSanitizer::Context context, std::string_view opening, std::string_view markup,
                 std::string_view localPictures, std::string_view source) {
    if (markup.size() > MAX_MARKUP_BYTES) {
        refuse(markup.size(), source, "more than " + std::to_string(MAX_MARKUP_BYTES) + " bytes");
        return std::string();
    }
    // Nothing to read: no reader is needed.
    if (markup.empty()) return std::string();
    ThreadStop::checkpoint();
    const sys::ReaderResult result =
        sys::runMarkupReader(SanitizerTask::request(context, opening, markup, localPictures),
                             sys::ReaderBudget::forLength(markup.size(), ANSWER_PER_BYTE), &ThreadStop::requested);
    ThreadStop::checkpoint();
    if (!result.answer) {
        refuse(markup.size(), source, result.refusal);
        return std::string();
    }
    // What a reader that was taken over could write goes no further.
    if (!SanitizerCheck::accepts(*result.answer, context, opening, localPictures)) {
        refuse(markup.size(), source, "its reader's answer was not the sanitiser's");
        return std::string();
    }
    return *result.answer;
}

}  // namespace

bool HtmlSanitizer::isWebAddress(std::string_view address) {
    // As a browser reads an address: blanks and control characters around
    // it, and tabs and line breaks anywhere in it, do not count.
    std::string cleaned;
    for (char c : address) {
        if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    }
    size_t start = 0;
    while (start < cleaned.size() && static_cast<unsigned char>(cleaned[start]) <= 0x20) ++start;
    const std::string head = sys::asciiLower(std::string_view(cleaned).substr(start, 8));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

std::string HtmlSanitizer::sanitize(std::string_view markup, Context context, std::string_view localPictures,
                                    std::string_view source) {
    return read(context, {}, markup, localPictures, source);
}

std::string HtmlSanitizer::sanitizeAfter(std::string_view opening, std::string_view markup,
                                         std::string_view localPictures, std::string_view source) {
    return read(Context::Block, opening, markup, localPictures, source);
}

}  // namespace foundation
