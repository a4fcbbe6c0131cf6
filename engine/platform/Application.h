#pragma once
// The program's application object. The platform layer creates the view, calls
// applicationDidFinishLaunching once, runs the frame loop and reports background/foreground.
#include <string>

namespace eng {

struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisamples = 0;
};

class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}

    void setSurfaceAttributes(const SurfaceAttributes& a) { attrs_ = a; }
    const SurfaceAttributes& getSurfaceAttributes() const { return attrs_; }

    // The application's version as the platform reports it.
    static void setVersion(const std::string& v);
    static std::string getVersion();

private:
    SurfaceAttributes attrs_;
};

} // namespace eng
