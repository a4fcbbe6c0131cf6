#pragma once
// Diagnostic lines of the skeleton runtime. The runtime knows nothing of the engine: whoever
// embeds it may route the lines elsewhere (the engine's log, a test's recorder).
#include <functional>
#include <string>

namespace skel {

using LogFunction = std::function<void(const std::string& line)>;

// Replaces the destination of diagnostic lines; an empty function restores standard error.
void setLogFunction(LogFunction fn);
void logLine(const std::string& line);

} // namespace skel
