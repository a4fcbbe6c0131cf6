#pragma once
// Base addresses of the web services. They are build settings; only for tests may the desktop
// program point all of them at a server on this machine (a loopback address, plain HTTP).
#include <string>

class ServiceAddress {
public:
    static std::string content();
    static std::string feedback();
    static std::string crossPromo();
    // The merchandise store's base address (the store scene appends the package name and
    // "/android?lang=.."), and the store's own domain: pages on it stay inside the store scene.
    // The domain is a build setting (ZELTO_STORE_DOMAIN, or the host of the store's address);
    // with the loopback override it is the override's host.
    static std::string merchStore();
    static std::string storeDomain();
    // The maker's page of other apps and the address that page leads to when it is done.
    static std::string brandPage();
    static std::string moreAppsExit();

    // The host of an http or https address, lower case, without user name, port or a final
    // dot; empty for any other scheme or a malformed address.
    static std::string hostOf(const std::string& url);
    // True when the address is http or https and its host is the domain or lies under it
    // ("shop.store.example" under "store.example"). A domain merely named elsewhere in the
    // address ("https://evil.example/?x=store.example") or a look-alike host
    // ("evilstore.example", "store.example.evil.test") is not.
    static bool hostWithinDomain(const std::string& url, const std::string& domain);
    // Accepts only "http://127.0.0.1[:port]" or "http://localhost[:port]"; false otherwise.
    static bool setLoopbackOverride(const std::string& base);
    static bool isOverridden();
    // Back to the build settings (tests that pointed the services at their own server).
    static void clearOverride();
};
