#pragma once
// Base addresses of the web services. They are build settings; only for tests may the desktop
// program point all of them at a server on this machine (a loopback address, plain HTTP).
#include <string>

class ServiceAddress {
public:
    static std::string content();
    static std::string feedback();
    static std::string crossPromo();
    // Accepts only "http://127.0.0.1[:port]" or "http://localhost[:port]"; false otherwise.
    static bool setLoopbackOverride(const std::string& base);
    static bool isOverridden();
};
