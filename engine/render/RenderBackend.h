#pragma once
// Rasterises a frame's draw list: into a window, or into an off-screen surface headless.
#include <string>

namespace eng {

class Renderer;
class View;

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Draws the list and shows the frame.
    virtual void present(const Renderer& renderer, const View& view) = 0;
    // Writes the last presented frame as a PNG file.
    virtual bool saveScreenshot(const std::string& path) = 0;
    virtual bool hasWindow() const { return false; }
};

} // namespace eng
