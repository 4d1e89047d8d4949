#pragma once
// Which hosts belong to one site: a host and the names under the same
// registrable domain, the public suffix the name ends in plus one label
// ("example.co.uk" for "login.example.co.uk"), after the public-suffix
// list. Names compare without ASCII case and without a trailing dot.

#include <string>

namespace net {

// The registrable domain of a host name, lower case; "" for an IP address
// (IPv6 in brackets, or a name ending in a numeric label), a public suffix
// itself ("co.uk") and a name the list cannot place.
std::string registrableDomain(const std::string& host);

// The same host, or two names of one registrable domain. An IP address is
// only ever the same as itself.
bool sameSite(const std::string& a, const std::string& b);

}  // namespace net
