/*
 * Turns an attachment's vertices into world positions, through the slot's bone or as a weighted
 * sum over several bones. The slot's deform is used when its length matches, and the output buffer
 * belongs to the caller.
 */
#include "skeleton/core/VertexAttachment.h"

#include "skeleton/core/Bone.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/Slot.h"

#include <atomic>

namespace skel {

namespace {
std::atomic<int> nextId{1};
} // namespace

// The counter is atomic, so attachments may be built on several threads. The mask clears the sign
// bit and keeps ids non-negative.
VertexAttachment::VertexAttachment(std::string name, AttachmentType type)
    : Attachment(std::move(name), type), id_(nextId.fetch_add(1) & 0x7fffffff), timelineAttachment_(this) {}

void VertexAttachment::computeWorldVertices(const Slot& slot, float* out) const {
    const std::vector<float>& deform = slot.deform;
    bool deformed = !deform.empty() && deform.size() == getDeformLength();
    if (bones.empty()) {
        const Bone& bone = slot.getBone();
        // An unweighted deform holds complete positions that replace the vertices; a weighted one
        // holds offsets that are added.
        const float* src = deformed ? deform.data() : vertices.data();
        if (!deformed && vertices.size() < static_cast<size_t>(worldVerticesLength)) return;
        for (int i = 0; i + 1 < worldVerticesLength; i += 2) {
            float lx = src[i], ly = src[i + 1];
            out[i] = lx * bone.a + ly * bone.b + bone.worldX;
            out[i + 1] = lx * bone.c + ly * bone.d + bone.worldY;
        }
        return;
    }
    const auto& skeletonBones = slot.getSkeleton().getBones();
    size_t b = 0, v = 0, f = 0;
    for (int w = 0; w + 1 < worldVerticesLength; w += 2) {
        float wx = 0, wy = 0;
        // Bones of 2, 4, 7 mean two influences, from bones 4 and 7. That vertex uses up six floats
        // of vertices and four of deform, so b, v and f must advance together.
        int n = bones[b++];
        for (int k = 0; k < n; ++k, v += 3, f += 2) {
            const Bone& bone = *skeletonBones[bones[b++]];
            float vx = vertices[v], vy = vertices[v + 1], weight = vertices[v + 2];
            if (deformed) {
                vx += deform[f];
                vy += deform[f + 1];
            }
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[w] = wx;
        out[w + 1] = wy;
    }
}

} // namespace skel
