#include "skeleton/core/VertexAttachment.h"

#include "skeleton/core/Bone.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/Slot.h"

namespace skel {

void VertexAttachment::computeWorldVertices(const Slot& slot, float* out) const {
    if (bones.empty()) {
        const Bone& bone = slot.getBone();
        for (int i = 0; i + 1 < worldVerticesLength; i += 2) {
            float lx = vertices[i], ly = vertices[i + 1];
            out[i] = lx * bone.a + ly * bone.b + bone.worldX;
            out[i + 1] = lx * bone.c + ly * bone.d + bone.worldY;
        }
        return;
    }
    const auto& skeletonBones = slot.getSkeleton().getBones();
    size_t b = 0, v = 0;
    for (int w = 0; w + 1 < worldVerticesLength; w += 2) {
        float wx = 0, wy = 0;
        int n = bones[b++];
        for (int k = 0; k < n; ++k, v += 3) {
            const Bone& bone = *skeletonBones[bones[b++]];
            float vx = vertices[v], vy = vertices[v + 1], weight = vertices[v + 2];
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[w] = wx;
        out[w + 1] = wy;
    }
}

} // namespace skel
