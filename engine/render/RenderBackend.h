#pragma once
// Rasterises a frame's draw list: into a window, or into an off-screen surface headless.
#include <string>

namespace eng {

class Renderer;
class Texture2D;
class View;

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Draws the list and shows the frame.
    virtual void present(const Renderer& renderer, const View& view) = 0;
    // Writes the last presented frame as a PNG file.
    virtual bool saveScreenshot(const std::string& path) = 0;
    virtual bool hasWindow() const { return false; }
    // Uploads the picture now, so that the frame first drawing it does not (a scene about to
    // show gets its pictures ready under the curtain). False when this back end keeps no copy
    // of its own or the upload failed.
    virtual bool prepareTexture(Texture2D* texture) { return false; }
};

} // namespace eng
