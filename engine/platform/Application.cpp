/*
 * Keeps a process-wide pointer to the most recently constructed Application, cleared when that
 * object is destroyed, and a version string that needs no Application and starts as "1.0.0".
 */
#include "engine/platform/Application.h"

namespace eng {

namespace {
Application* current = nullptr;
std::string& versionSlot() {
    static std::string v = "1.0.0";
    return v;
}
} // namespace

Application::Application() { current = this; }

Application::~Application() {
    if (current == this) current = nullptr;
}

Application* Application::getInstance() { return current; }

void Application::setVersion(const std::string& v) { versionSlot() = v; }
std::string Application::getVersion() { return versionSlot(); }

} // namespace eng
