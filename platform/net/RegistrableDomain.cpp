#include "platform/net/RegistrableDomain.h"

#include <libpsl.h>

#include <memory>

#include "platform/system/Ascii.h"

namespace net {

namespace {

struct PslFree {
    void operator()(psl_ctx_t* context) const { psl_free(context); }
};

// The newer of the list built into libpsl and the one the system keeps up
// to date.
const psl_ctx_t* suffixList() {
    static const std::unique_ptr<psl_ctx_t, PslFree> latest(psl_latest(nullptr));
    return latest ? latest.get() : psl_builtin();
}

std::string canonical(const std::string& host) {
    std::string name = sys::asciiLower(host);
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

// A browser reads a name whose last label is a number (decimal, or hex with
// "0x") as an IPv4 address.
bool isAddress(const std::string& name) {
    if (!name.empty() && name.front() == '[') return true;
    const std::string label = name.substr(name.rfind('.') + 1);
    if (label.empty()) return false;
    size_t from = label.size() > 2 && label[0] == '0' && label[1] == 'x' ? 2 : 0;
    for (size_t i = from; i < label.size(); ++i) {
        if (from == 0 ? !sys::isAsciiDigit(label[i]) : !sys::isAsciiHexDigit(label[i])) return false;
    }
    return true;
}

}  // namespace

std::string registrableDomain(const std::string& host) {
    const std::string name = canonical(host);
    if (name.empty() || isAddress(name) || name.front() == '.' || name.find("..") != std::string::npos) return "";
    const psl_ctx_t* list = suffixList();
    if (list == nullptr) return "";
    const char* domain = psl_registrable_domain(list, name.c_str());
    return domain == nullptr ? std::string() : std::string(domain);
}

bool sameSite(const std::string& a, const std::string& b) {
    const std::string left = canonical(a);
    const std::string right = canonical(b);
    if (left.empty() || right.empty()) return false;
    if (left == right) return true;
    const std::string domain = registrableDomain(left);
    return !domain.empty() && domain == registrableDomain(right);
}

}  // namespace net
