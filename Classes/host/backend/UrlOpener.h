#pragma once
// The engine's open-address facility: in a window the address opens in the system browser;
// headless it is only recorded. Only http and https addresses are handed to the system, so an
// address from a web page or the network cannot launch some other handler or a local file.
#include <string>

namespace zelto::host {

// True for http:// and https:// addresses (scheme case-insensitive).
bool isWebAddress(const std::string& url);
// Records the request (HostCallLog: class "system", method "openURL") and, in a window, opens
// the address. The recorded result is "opened", "recorded" (headless) or "refused".
void openUrlInBrowser(const std::string& url);

} // namespace zelto::host
