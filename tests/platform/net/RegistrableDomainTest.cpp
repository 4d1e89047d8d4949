// Hosts of one site and hosts of another, after the public-suffix list.

#include <gtest/gtest.h>

#include "platform/net/RegistrableDomain.h"

namespace {

TEST(RegistrableDomainTest, HostsOfOneSiteAndOfAnother) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"www.alitalia.com", "login.alitalia.com", true},
        {"www.alitalia.com", "alitalia.com", true},
        {"WWW.Alitalia.COM", "login.alitalia.com.", true},
        {"www.alitalia.com", "alitalia.com.evil.net", false},
        {"www.alitalia.com", "evilalitalia.com", false},
        {"www.jal.co.jp", "www121.jal.co.jp", true},
        {"www.example.co.uk", "login.example.co.uk", true},
        {"www.example.co.uk", "www.other.co.uk", false},
        {"example.co.uk", "co.uk", false},
        {"co.uk", "co.uk", true},
        {"good.blogspot.com", "evil.blogspot.com", false},
        {"127.0.0.1", "127.0.0.1", true},
        {"1.2.3.4", "5.2.3.4", false},
        {"0x7f.0x1", "0x8f.0x1", false},
        {"[::1]", "[::1]", true},
        {"[::1]", "[::2]", false},
        {"", "", false},
        {"a..example.com", "b.example.com", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net::sameSite(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(net::sameSite(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
    EXPECT_EQ(net::registrableDomain("Login.Example.CO.UK."), "example.co.uk");
    EXPECT_EQ(net::registrableDomain("192.168.1.20"), "");
}

}  // namespace
