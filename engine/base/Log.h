#pragma once
// The engine's log. Lines go to standard error and to every installed hook (tests and the
// automation interface read the log through a hook).
#include <functional>
#include <string>

namespace eng {

using LogHook = std::function<void(const std::string& line)>;

void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logLine(const std::string& line);
// Returns an id for removeLogHook.
int addLogHook(LogHook hook);
void removeLogHook(int id);
// Standard-error echo can be switched off (the automation interface keeps stdout clean anyway).
void setLogToStderr(bool on);

} // namespace eng
