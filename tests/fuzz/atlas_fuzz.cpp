// The atlas reader on arbitrary text; every region it accepts is mapped onto its page.
#include <cstdint>
#include <string>
#include <string_view>

#include "skeleton/core/Atlas.h"
#include "skeleton/core/TextureLoader.h"

namespace {
// Gives pages without a size one, as the engine's loader does from the picture.
class SizingLoader : public skel::TextureLoader {
public:
    void load(skel::AtlasPage& page, const std::string&) override {
        if (page.width <= 0) page.width = 64;
        if (page.height <= 0) page.height = 64;
        page.rendererObject = this;
    }
    void unload(void*) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    SizingLoader loader;
    std::string error;
    auto atlas = skel::Atlas::parse(std::string_view(reinterpret_cast<const char*>(bytes), size), "dir", &loader,
                                    &error);
    if (!atlas) return 0;
    float u, v;
    for (auto& r : atlas->getRegions()) {
        r->packedUV(0.5f, 0.5f, u, v);
        r->imageUV(0.25f, 0.75f, u, v);
        atlas->findRegion(r->name);
    }
    return 0;
}
