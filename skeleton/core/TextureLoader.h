#pragma once
// How the runtime gets at textures without knowing the engine: an atlas asks the loader for each
// page's picture and hands it back when the atlas goes.
#include <string>

namespace skel {

struct AtlasPage;

class TextureLoader {
public:
    virtual ~TextureLoader() = default;
    // Loads the page's picture from `path`, stores the texture in page.rendererObject and, when the
    // atlas did not give one, the page size. A failed load leaves rendererObject null.
    virtual void load(AtlasPage& page, const std::string& path) = 0;
    // Releases a texture stored by load().
    virtual void unload(void* texture) = 0;
};

} // namespace skel
