/*
 * Collects one frame's geometry into flat vertex and index arrays plus a list of commands that
 * refer to ranges of them. Every add call ends in append, which stamps the current clip, stencil
 * and alpha multiplier on the data and extends the last command when its state matches. Masks are
 * recorded by the same path into their own command list but share the vertex, index and clip
 * arrays. Clips and stencils are kept in lists that grow until clear, while separate stacks hold
 * the indices now in force. Pushes and pops must therefore pair up within the frame.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

namespace eng {

// Starts a new frame. The vectors are emptied together because commands hold indices into the
// others. The merge setting survives; the alpha multiplier goes back to 1.
void Renderer::clear() {
    commands_.clear();
    maskCommands_.clear();
    vertices_.clear();
    darkColors_.clear();
    indices_.clear();
    clips_.clear();
    clipStack_.clear();
    stencils_.clear();
    stencilStack_.clear();
    recordingMask_ = false;
    alphaMul_ = 1.0f;
}

void Renderer::addTriangles(Texture2D* texture, const Vertex* vertices, uint32_t vertexCount,
                            const uint16_t* indices, uint32_t indexCount, BlendMode blend) {
    append<false>(texture, vertices, vertexCount, indices, indexCount, blend, nullptr);
}

void Renderer::addTintedTriangles(Texture2D* texture, const Vertex* vertices, uint32_t vertexCount,
                                  const uint16_t* indices, uint32_t indexCount, Color4B dark, BlendMode blend) {
    // Checked before the bounds loop, which reads vertices[0].
    if (vertexCount == 0 || indexCount == 0) return;
    // Masks use only coverage: the tint does not matter there.
    if (recordingMask_) {
        append<false>(texture, vertices, vertexCount, indices, indexCount, blend, nullptr);
        return;
    }
    float x0 = vertices[0].pos.x, x1 = x0, y0 = vertices[0].pos.y, y1 = y0;
    for (uint32_t i = 1; i < vertexCount; ++i) {
        x0 = std::min(x0, vertices[i].pos.x), x1 = std::max(x1, vertices[i].pos.x);
        y0 = std::min(y0, vertices[i].pos.y), y1 = std::max(y1, vertices[i].pos.y);
    }
    Rect bounds(x0, y0, x1 - x0, y1 - y0);
    bool joined = append<true>(texture, vertices, vertexCount, indices, indexCount, blend, &bounds);
    if (joined) {
        // After a join the command covers both calls, so later calls are tested against the union.
        // The union can include empty space between them, which costs at most an extra command.
        float ux0 = std::min(darkBounds_.minX(), x0), uy0 = std::min(darkBounds_.minY(), y0);
        float ux1 = std::max(darkBounds_.maxX(), x1), uy1 = std::max(darkBounds_.maxY(), y1);
        darkBounds_ = Rect(ux0, uy0, ux1 - ux0, uy1 - uy0);
    } else {
        darkBounds_ = bounds;
    }
    // Added after append, which records the old size of darkColors_ as a new command's firstDark.
    // A joined call's colours simply continue the run.
    darkColors_.resize(darkColors_.size() + vertexCount, dark);
}

template <bool Tinted>
bool Renderer::append(Texture2D* texture, const Vertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                      uint32_t indexCount, BlendMode blend, const Rect* bounds) {
    if (vertexCount == 0 || indexCount == 0) return false;
    auto& list = recordingMask_ ? maskCommands_ : commands_;
    int clip = clipStack_.empty() ? -1 : clipStack_.back();
    // Mask commands carry no stencil of their own; nesting is expressed by StencilMask::parent.
    int stencil = (recordingMask_ || stencilStack_.empty()) ? -1 : stencilStack_.back();
    uint32_t base = static_cast<uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    // The product is cut down to a whole number: alpha 255 at multiplier 0.5 becomes 127. Negative
    // multipliers count as 0, and values of 1 or more change nothing.
    if (alphaMul_ < 1.0f)
        for (uint32_t i = base; i < vertices_.size(); ++i)
            vertices_[i].color.a = static_cast<uint8_t>(vertices_[i].color.a * std::max(0.0f, alphaMul_));
    // The index ranges must also touch. Masks and content share indices_, so a mask recorded
    // between two content calls keeps them apart even when their state is equal.
    bool merge = merge_ && !list.empty() && list.back().texture == texture && list.back().blend == blend &&
                 sameClip(list.back().clipIndex, clip) && list.back().stencilIndex == stencil &&
                 list.back().firstIndex + list.back().indexCount == indices_.size() &&
                 // a mask's first command never joins the previous mask's last one
                 !(recordingMask_ && !stencils_.empty() && list.size() == stencils_.back().firstCommand);
    // firstDark applies to a whole command, so tinted and plain calls cannot share one.
    if (merge && (list.back().firstDark >= 0) != Tinted) merge = false;
    if constexpr (Tinted) {
        // The dark pass of a joined command comes after the light pass of all of it: a later
        // call's light must not cover an earlier call's pixels, unless adding makes order moot.
        if (merge && blend != BlendMode::Additive) {
            const Rect& b = *bounds;
            // Touching edges do not count as overlap: with dark bounds from x 0 to 10, a call from
            // 10 to 20 joins, while one from 9 to 20 starts a new command.
            merge = b.minX() >= darkBounds_.maxX() || b.maxX() <= darkBounds_.minX() || b.minY() >= darkBounds_.maxY() ||
                    b.maxY() <= darkBounds_.minY();
        }
    }
    if (!merge) {
        DrawCommand c;
        c.texture = texture;
        c.blend = blend;
        c.clipIndex = clip;
        c.stencilIndex = stencil;
        c.firstVertex = base;
        c.firstIndex = static_cast<uint32_t>(indices_.size());
        if (Tinted) c.firstDark = static_cast<int32_t>(darkColors_.size());
        list.push_back(c);
    }
    const size_t at = indices_.size();
    indices_.resize(at + indexCount);
    uint32_t* out = indices_.data() + at;
    for (uint32_t i = 0; i < indexCount; ++i) {
        uint32_t idx = indices[i];
        // Stored indices are absolute: with base 8 and four vertices, 3 becomes 11. An index
        // outside the call, such as 7, falls back to 8 and never reaches another call's vertices.
        out[i] = idx < vertexCount ? base + idx : base;
    }
    list.back().indexCount += indexCount;
    list.back().vertexCount = static_cast<uint32_t>(vertices_.size()) - list.back().firstVertex;
    return merge;
}

bool Renderer::sameClip(int a, int b) const {
    // Sibling clipping nodes push equal rectangles under different indices.
    if (a == b) return true;
    if (a < 0 || b < 0) return false;
    const Rect& ra = clips_[static_cast<size_t>(a)];
    const Rect& rb = clips_[static_cast<size_t>(b)];
    return ra.origin.x == rb.origin.x && ra.origin.y == rb.origin.y && ra.size.width == rb.size.width &&
           ra.size.height == rb.size.height;
}

void Renderer::addQuad(Texture2D* texture, const Vertex quad[4], BlendMode blend) {
    // The two triangles share the diagonal from lower right to upper left.
    static const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    addTriangles(texture, quad, 4, idx, 6, blend);
}

void Renderer::pushClipRect(const Rect& worldRect) {
    Rect r = worldRect;
    if (!clipStack_.empty()) {
        const Rect& p = clips_[static_cast<size_t>(clipStack_.back())];
        float x0 = std::max(r.minX(), p.minX()), y0 = std::max(r.minY(), p.minY());
        float x1 = std::min(r.maxX(), p.maxX()), y1 = std::min(r.maxY(), p.maxY());
        // Disjoint clips give a zero size instead of a negative one: parent 0 to 10 with new 12 to
        // 20 gives a width of max(0, 10 - 12) = 0.
        r = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    clips_.push_back(r);
    clipStack_.push_back(static_cast<int>(clips_.size()) - 1);
}

void Renderer::popClipRect() {
    // The rectangle stays in clips_, since recorded commands still refer to it by index.
    if (!clipStack_.empty()) clipStack_.pop_back();
}

void Renderer::beginStencilMask(float alphaThreshold, bool inverted) {
    StencilMask m;
    m.firstCommand = static_cast<uint32_t>(maskCommands_.size());
    m.alphaThreshold = alphaThreshold;
    m.inverted = inverted;
    // The mask in force now becomes the parent. This one goes on the stack in endStencilMask, once
    // its command range is complete.
    m.parent = stencilStack_.empty() ? -1 : stencilStack_.back();
    stencils_.push_back(m);
    recordingMask_ = true;
}

void Renderer::endStencilMask() {
    if (!recordingMask_ || stencils_.empty()) return;
    recordingMask_ = false;
    StencilMask& m = stencils_.back();
    m.commandCount = static_cast<uint32_t>(maskCommands_.size()) - m.firstCommand;
    stencilStack_.push_back(static_cast<int>(stencils_.size()) - 1);
}

void Renderer::popStencil() {
    if (!stencilStack_.empty()) stencilStack_.pop_back();
}

} // namespace eng
