// The store's link policy: an address stays in the store only when its host is the store's
// domain or lies under it; and the store page's address.
#include <gtest/gtest.h>

#include "Classes/frames/TKB0700_SceneTokoZelto.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/ServiceAddress.h"

namespace {

TEST(StoreAddress, TheDomainIsMatchedAsAHostNeverAsText) {
    struct Case {
        const char* url;
        bool inside;
    };
    // Scheme and host are compared without regard to case, and user, port and a closing dot do not
    // count. A longer host matches only when a dot stands before the domain. Text before an @ is
    // the user and not the host, and a backslash ends the host as a slash would, so both of those
    // rows belong to the other domain.
    const Case cases[] = {
        {"https://store.example/", true},
        {"https://store.example", true},
        {"http://store.example/p?q=1#f", true},
        {"HTTPS://Store.Example/page", true},
        {"https://shop.store.example/cart", true},
        {"https://store.example:8443/x", true},
        {"https://store.example./x", true},
        {"https://user:pw@store.example/x", true},
        // Look-alikes and the domain named elsewhere in the address.
        {"https://evil.example/?x=store.example", false},
        {"https://evil.example/store.example", false},
        {"https://evil.example/#store.example", false},
        {"https://store.example.evil.test/", false},
        {"https://evilstore.example/", false},
        {"https://store.example@evil.example/", false},
        {"https://evil.example\\@store.example/", false},
        {"https://store.examplex/", false},
        {"https://xstore.example/", false},
        // Only web addresses.
        {"ftp://store.example/", false},
        {"javascript:alert('store.example')", false},
        {"file:///store.example/x", false},
        {"intent://store.example/#Intent;end", false},
        {"store.example/x", false},
        {"https:///x", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServiceAddress::hostWithinDomain(c.url, "store.example"), c.inside) << c.url;
    // Every host ends with the empty string, so an empty domain needs a refusal of its own.
    EXPECT_FALSE(ServiceAddress::hostWithinDomain("https://store.example/", "")) << "no domain, nothing inside";
    // The domain argument is normalised like the host: lower case, without the closing dot.
    EXPECT_TRUE(ServiceAddress::hostWithinDomain("https://a.store.example/", "Store.Example."));
}

TEST(StoreAddress, HostsAreLowerCaseWithoutPortOrUser) {
    EXPECT_EQ(ServiceAddress::hostOf("https://User@Shop.Example:99/a"), "shop.example");
    // Colons inside the brackets belong to the IPv6 address; only the one after them starts a
    // port.
    EXPECT_EQ(ServiceAddress::hostOf("http://[::1]:8080/"), "[::1]");
    EXPECT_EQ(ServiceAddress::hostOf("mailto:a@b.c"), "");
}

TEST(StoreAddress, ThePageNamesThePackageAndTheLanguage) {
    EXPECT_EQ(TKB0700_SceneTokoZelto::storeAddress("https://s.example/merch", "com.ex.robots", LANG_EN),
              "https://s.example/merch/com.ex.robots/android?lang=en");
    // A closing slash on the base is not doubled. LANG_IN is written as id, the ISO 639 code for
    // Indonesian.
    EXPECT_EQ(TKB0700_SceneTokoZelto::storeAddress("https://s.example/merch/", "com.ex.robots", LANG_IN),
              "https://s.example/merch/com.ex.robots/android?lang=id");
    // A package name cannot change the address's structure.
    EXPECT_EQ(TKB0700_SceneTokoZelto::storeAddress("https://s.example/m", "a/../b?x#y", LANG_EN),
              "https://s.example/m/a%2F..%2Fb%3Fx%23y/android?lang=en");
}

TEST(StoreAddress, TheLoopbackOverrideMovesTheStoreAndItsDomain) {
    // The override is static state, so the test must clear it again before it ends.
    ASSERT_TRUE(ServiceAddress::setLoopbackOverride("http://127.0.0.1:4567"));
    EXPECT_EQ(ServiceAddress::storeDomain(), "127.0.0.1");
    // rfind from position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(ServiceAddress::merchStore().rfind("http://127.0.0.1:4567/", 0), 0u) << ServiceAddress::merchStore();
    ServiceAddress::clearOverride();
    EXPECT_FALSE(ServiceAddress::isOverridden());
    EXPECT_FALSE(ServiceAddress::storeDomain().empty());
}

} // namespace
