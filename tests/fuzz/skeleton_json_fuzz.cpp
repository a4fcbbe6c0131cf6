// The skeleton JSON reader on arbitrary bytes; whatever it accepts is then posed, skinned and
// played for a few steps, so faults in data the reader lets through show up too.
#include <cstdint>
#include <string>
#include <string_view>

#include "skeleton/core/Animation.h"
#include "skeleton/core/AnimationState.h"
#include "skeleton/core/AnimationStateData.h"
#include "skeleton/core/Atlas.h"
#include "skeleton/core/Log.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/SkeletonJson.h"

namespace {
const char* kAtlas = "p.png\nsize: 64,64\nbox\n  xy: 0, 0\n  size: 16, 16\nturned\n  rotate: true\n  xy: 16, 0\n"
                     "  size: 8, 16\n  orig: 10, 20\n  offset: 1, 2\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const bool quiet = (skel::setLogFunction([](const std::string&) {}), true);
    static const auto atlas = skel::Atlas::parse(kAtlas, "", nullptr);
    (void)quiet;
    skel::SkeletonJson reader(atlas.get());
    auto data = reader.readSkeletonData(std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (!data) return 0;

    skel::Skeleton skeleton(data.get());
    skeleton.updateWorldTransform();
    skeleton.getBounds();
    for (auto& skin : data->skins) {
        skeleton.setSkin(skin->getName());
        skeleton.setSlotsToSetupPose();
    }
    skel::AnimationStateData stateData(data.get());
    stateData.setDefaultMix(0.1f);
    skel::AnimationState state(&stateData);
    int n = 0;
    for (auto& anim : data->animations) {
        if (++n > 8) break;
        state.setAnimation(n % 2, anim.get(), n % 3 == 0);
        state.addAnimation(0, anim.get(), false, 0);
        for (int i = 0; i < 4; ++i) {
            state.update(0.07f * static_cast<float>(i + 1));
            state.apply(skeleton);
            skeleton.updateWorldTransform();
        }
        skeleton.getBounds();
    }
    state.clearTracks();
    return 0;
}
