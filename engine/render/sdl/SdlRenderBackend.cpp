/*
 * Turns a renderer's command list into one frame through SDL and keeps the SDL copies of pictures
 * hanging on the pictures themselves. A create function makes the renderer, then present() runs
 * once per frame: it sets map_, converts all vertices to pixels, and draws the commands in order,
 * fetching textures through textureFor() and mask rectangles through stencilRects(). Those two
 * share state that outlives the frame: the texture slots with uploaded_, and maskCache_ with the
 * per-frame frameMasks_ and frameKeys_. The read-back methods work on what the last present() left
 * in frameTarget_ or surface_, so they fail before the first one.
 */
#include "engine/render/sdl/SdlRenderBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace eng {

// Kept in Texture2D::backendHandle: one SDL texture per back end that drew the texture (SDL
// textures belong to the SDL_Renderer that made them).
struct SdlTextureSlots {
    // One back end's copy: version is the picture version last uploaded, and w and h are the size
    // the SDL texture was created with, which cannot change later.
    struct Slot {
        SdlRenderBackend* owner;
        SDL_Texture* texture;
        uint32_t version;
        int w, h;
        // The dark companion for two-colour tint, made on first use.
        SDL_Texture* dark = nullptr;
        // Counted apart from version, since the companion is refreshed only when a tinted command
        // asks for it and may lag behind the picture.
        uint32_t darkVersion = 0;

        // Called by hand and not from a destructor: slots are copied about when the vector grows
        // or erases, and a destructor would then free textures still in use.
        void destroy() {
            SDL_DestroyTexture(texture);
            if (dark) SDL_DestroyTexture(dark);
        }
    };
    Texture2D* source = nullptr;
    std::vector<Slot> slots;

    // The texture calls this through backendRelease with its own handle. Taking the texture out of
    // each slot owner's uploaded_ keeps that owner's destructor from visiting it again. The owners
    // must still be alive here, which holds because a back end removes its own slots when it is
    // destroyed.
    static void release(void* handle) {
        auto* s = static_cast<SdlTextureSlots*>(handle);
        for (auto& slot : s->slots) {
            slot.owner->uploaded_.erase(s->source);
            slot.destroy();
        }
        delete s;
    }
    // The handle is a bare void pointer that another kind of back end may have set, so the stored
    // release function serves as its type tag. This works only while textureFor() stores the plain
    // function pointer: a lambda around it would make target() return null and the handle would
    // look foreign.
    static SdlTextureSlots* of(Texture2D* t) {
        if (!t->backendHandle) return nullptr;
        auto* fn = t->backendRelease.target<void (*)(void*)>();
        if (!fn || *fn != &SdlTextureSlots::release) return nullptr;
        return static_cast<SdlTextureSlots*>(t->backendHandle);
    }
};

namespace {

SDL_BlendMode sdlBlend(BlendMode m) {
    switch (m) {
    case BlendMode::Normal: return SDL_BLENDMODE_BLEND;
    case BlendMode::Additive: return SDL_BLENDMODE_ADD;
    // MOD multiplies the frame by the source colour and leaves the source alpha out of the sum.
    case BlendMode::Multiply: return SDL_BLENDMODE_MOD;
    case BlendMode::Screen: return SDL_BLENDMODE_ADD; // brightens like screen; SDL has no exact match
    }
    // Reached only by a value outside the enumeration, which is drawn as normal blending.
    return SDL_BLENDMODE_BLEND;
}

// Pixel edge for a coordinate: the first pixel whose centre lies at or beyond it. Far-off and
// non-finite values are clamped so the conversion to int stays defined.
int pixelEdge(float v) {
    // Only NaN differs from itself. std::clamp would pass it through, and converting it to int is
    // undefined.
    if (!(v == v)) return 0;
    // 2.5 gives 2, as pixel 2 has its centre at 2.5, and 2.51 gives 3. Two shapes that share an
    // edge get the same number for it, so they neither overlap nor leave a gap.
    return static_cast<int>(std::ceil(std::clamp(v, -1e8f, 1e8f) - 0.5f));
}

// Copies the object's raw bytes, so T must have no padding: stray padding bytes would make equal
// values differ and the mask cache miss. stencilRects() appends its vertices field by field.
template <class T> void appendBytes(std::vector<uint8_t>& out, const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

SDL_Rect toSdl(const PixelRect& r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }

// SDL blends straight alpha only: premultiplied pictures are divided back before they go up.
// A fully transparent texel gets black.
void unpremultiply(const uint8_t* in, size_t pixels, uint8_t* out) {
    for (size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
        unsigned a = in[3];
        // Adding a / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A colour
        // above its alpha, which proper premultiplied data does not have, is held at 255.
        for (int k = 0; k < 3; ++k)
            out[k] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (in[k] * 255u + a / 2) / a));
        out[3] = static_cast<uint8_t>(a);
    }
}

// The dark companion of a picture: rgb = 255 - rgb of the straight-alpha picture, alpha kept.
// Drawn with additive blending and the dark colour as vertex colour over the light pass, it
// adds the (1 - tex.rgb) * dark.rgb part of the two-colour tint. For a premultiplied picture
// this is (a - rgb) premultiplied, divided back like the picture itself.
void darkCompanion(const Texture2D& t, std::vector<uint8_t>& out) {
    const size_t n = static_cast<size_t>(t.getPixelsWide()) * t.getPixelsHigh();
    const uint8_t* in = t.getPixels().data();
    out.resize(n * 4);
    if (t.hasPremultipliedAlpha()) unpremultiply(in, n, out.data());
    else std::copy(in, in + n * 4, out.begin());
    // Inverting must come after the division. A premultiplied 64 at alpha 128 is 128 straight and
    // becomes 127; inverting the 64 first would give 191. Fully transparent texels turn white
    // here, but additive blending scales them by their alpha of 0.
    for (size_t i = 0; i < n * 4; i += 4) {
        out[i] = static_cast<uint8_t>(255 - out[i]);
        out[i + 1] = static_cast<uint8_t>(255 - out[i + 1]);
        out[i + 2] = static_cast<uint8_t>(255 - out[i + 2]);
    }
}

} // namespace

// Every early return after the back end exists relies on its destructor, which accepts a
// half-built object and frees just the members that were set.
std::unique_ptr<SdlRenderBackend> SdlRenderBackend::createWindow(const std::string& title, Size frameSize) {
    int w = static_cast<int>(frameSize.width), h = static_cast<int>(frameSize.height);
    if (w <= 0 || h <= 0) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("SdlRenderBackend: no video: %s", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlRenderBackend> b(new SdlRenderBackend());
    // Set as soon as the subsystem is up, so that a failure further down still gives it back in
    // the destructor.
    b->ownsVideo_ = true;
    // SDL reads this hint when a texture is created. textureFor() and darkTextureFor() then choose
    // the mode per texture, so it stays in force for the frame target alone.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    b->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!b->window_) {
        log("SdlRenderBackend: cannot open a window: %s", SDL_GetError());
        return nullptr;
    }
    b->renderer_ = SDL_CreateRenderer(b->window_, -1,
                                      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    // The fallback must support render targets as well, because present() draws a window's frame
    // into frameTarget_ first.
    if (!b->renderer_)
        b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!b->renderer_) {
        log("SdlRenderBackend: no renderer: %s", SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info;
    // The renderer itself is asked, not which of the two calls succeeded. software_ decides which
    // raster rules drawCut() hands to the clipper; if the query fails it stays false.
    if (SDL_GetRendererInfo(b->renderer_, &info) == 0) {
        log("SdlRenderBackend: window renderer %s", info.name);
        b->software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    return b;
}

std::unique_ptr<SdlRenderBackend> SdlRenderBackend::createHeadless(Size frameSize) {
    int w = static_cast<int>(frameSize.width), h = static_cast<int>(frameSize.height);
    if (w <= 0 || h <= 0) return nullptr;
    // Neither the surface nor the software renderer needs SDL_Init: this works without a display
    // and whatever SDL_VIDEODRIVER says.
    std::unique_ptr<SdlRenderBackend> b(new SdlRenderBackend());
    // ownsVideo_ stays false on this path, so the destructor leaves the video subsystem alone.
    b->surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!b->surface_) {
        log("SdlRenderBackend: cannot make a %dx%d frame: %s", w, h, SDL_GetError());
        return nullptr;
    }
    // This renderer draws straight into surface_ without a copy, so the surface has to outlive it;
    // the destructor frees them in that order.
    b->renderer_ = SDL_CreateSoftwareRenderer(b->surface_);
    if (!b->renderer_) {
        log("SdlRenderBackend: no software renderer: %s", SDL_GetError());
        return nullptr;
    }
    b->software_ = true;
    return b;
}

// SDL textures go before the renderer that made them, since SDL_DestroyRenderer frees its
// remaining textures and a later destroy would touch freed memory.
SdlRenderBackend::~SdlRenderBackend() {
    for (Texture2D* t : uploaded_) {
        SdlTextureSlots* s = SdlTextureSlots::of(t);
        if (!s) continue;
        // Only this back end's slot is removed. Others that drew the same picture keep theirs.
        auto it = std::find_if(s->slots.begin(), s->slots.end(), [&](auto& sl) { return sl.owner == this; });
        if (it != s->slots.end()) {
            it->destroy();
            s->slots.erase(it);
        }
        // The last owner gone, the handle and its release function are cleared together: otherwise
        // the texture would later release a deleted object, and a new back end would take it for a
        // live one.
        if (s->slots.empty()) {
            delete s;
            t->backendHandle = nullptr;
            t->backendRelease = nullptr;
            t->backendVersion = 0;
        }
    }
    uploaded_.clear();
    if (frameTarget_) SDL_DestroyTexture(frameTarget_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Gives pixels, not window units: a window of 800 by 600 on a display with scale 2 can yield 1600
// by 1200. The window's own size is used only if the renderer query fails.
Size SdlRenderBackend::getOutputSize() const {
    int w = 0, h = 0;
    if (window_) {
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
    } else if (surface_) {
        w = surface_->w, h = surface_->h;
    }
    return Size(static_cast<float>(w), static_cast<float>(h));
}

// Returns this back end's SDL copy of the picture, creating it on first use and uploading when the
// picture's version has moved. Null means that another kind of back end holds the handle or that
// SDL could not create the texture; present() then skips the command. The back end keeps ownership
// of the result.
SDL_Texture* SdlRenderBackend::textureFor(Texture2D* t) {
    SdlTextureSlots* s = SdlTextureSlots::of(t);
    if (!s) {
        if (t->backendHandle) return nullptr; // held by another kind of back end
        s = new SdlTextureSlots();
        s->source = t;
        t->backendHandle = s;
        t->backendRelease = &SdlTextureSlots::release;
    }
    auto it = std::find_if(s->slots.begin(), s->slots.end(), [&](auto& sl) { return sl.owner == this; });
    int w = t->getPixelsWide(), h = t->getPixelsHigh();
    // An SDL texture has a fixed size, so a resized picture needs a new one. destroy() takes the
    // dark companion along, as it has the old size too.
    if (it != s->slots.end() && (it->w != w || it->h != h)) {
        it->destroy();
        s->slots.erase(it);
        it = s->slots.end();
    }
    if (it == s->slots.end()) {
        SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!tex) {
            log("SdlRenderBackend: cannot make a %dx%d texture: %s", w, h, SDL_GetError());
            return nullptr;
        }
        // Version 0 marks the slot as not uploaded yet, so any other picture version triggers the
        // upload below. Adding to uploaded_ is what lets the destructor find this slot again.
        s->slots.push_back({this, tex, 0, w, h});
        uploaded_.insert(t);
        it = s->slots.end() - 1;
    }
    // The version is the sole sign of changed pixels: an edit that leaves it as it was is not seen
    // here. The whole picture is uploaded each time, with rows packed at four bytes per pixel.
    if (it->version != t->getVersion()) {
        if (t->hasPremultipliedAlpha()) {
            std::vector<uint8_t> straight(static_cast<size_t>(w) * h * 4);
            unpremultiply(t->getPixels().data(), static_cast<size_t>(w) * h, straight.data());
            SDL_UpdateTexture(it->texture, nullptr, straight.data(), w * 4);
        } else {
            SDL_UpdateTexture(it->texture, nullptr, t->getPixels().data(), w * 4);
        }
        it->version = t->getVersion();
        t->backendVersion = it->version;
    }
    // Set on every call, because a change of filter need not come with a new version.
    SDL_SetTextureScaleMode(it->texture, t->isLinearFilter() ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return it->texture;
}

// Returns the texture for the second pass of a two-colour tint. textureFor() has to run first: it
// creates the slot, and it drops a companion left over from another picture size.
SDL_Texture* SdlRenderBackend::darkTextureFor(Texture2D* t) {
    if (!textureFor(t)) return nullptr;
    SdlTextureSlots* s = SdlTextureSlots::of(t);
    auto it = std::find_if(s->slots.begin(), s->slots.end(), [&](auto& sl) { return sl.owner == this; });
    if (it == s->slots.end()) return nullptr;
    if (!it->dark) {
        it->dark = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, it->w, it->h);
        if (!it->dark) {
            log("SdlRenderBackend: cannot make a %dx%d dark tint texture: %s", it->w, it->h, SDL_GetError());
            return nullptr;
        }
        // Fixed once, unlike the picture's own blend mode: the dark pass is added whatever blend
        // the command has.
        SDL_SetTextureBlendMode(it->dark, SDL_BLENDMODE_ADD);
        it->darkVersion = 0;
    }
    if (it->darkVersion != t->getVersion()) {
        std::vector<uint8_t> pixels;
        darkCompanion(*t, pixels);
        SDL_UpdateTexture(it->dark, nullptr, pixels.data(), it->w * 4);
        it->darkVersion = t->getVersion();
    }
    SDL_SetTextureScaleMode(it->dark, t->isLinearFilter() ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return it->dark;
}

// Makes frameTarget_ match the output size. A new target starts without the old frame, which does
// no harm in present() because that clears and redraws everything. After a failure the pointer is
// null, so the next frame tries again, and meanwhile present() draws straight to the window.
bool SdlRenderBackend::ensureFrameTarget(int w, int h) {
    if (frameTarget_ && targetW_ == w && targetH_ == h) return true;
    if (frameTarget_) SDL_DestroyTexture(frameTarget_);
    frameTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    targetW_ = w, targetH_ = h;
    if (!frameTarget_) log("SdlRenderBackend: no frame target, screenshots unavailable: %s", SDL_GetError());
    return frameTarget_ != nullptr;
}

// Turns a design rectangle into viewport pixels. y is flipped, so maxY gives the top edge: with sy
// 2 and oy 600, y from 100 to 150 becomes rows 300 up to 400. Both edges are rounded, not an edge
// and a size, so that neighbouring clips meet exactly.
PixelRect SdlRenderBackend::clipToPixels(const Rect& r) const {
    int x0 = pixelEdge(r.minX() * map_.sx + map_.ox), x1 = pixelEdge(r.maxX() * map_.sx + map_.ox);
    int y0 = pixelEdge(map_.oy - r.maxY() * map_.sy), y1 = pixelEdge(map_.oy - r.minY() * map_.sy);
    PixelRect p{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    return p.intersect({0, 0, map_.viewport.w, map_.viewport.h});
}

// Uses rectParts_ as scratch, so neither rects nor out may be that vector, and out is cleared
// before rects is read, so those two must differ as well.
void SdlRenderBackend::rectsWithin(const std::vector<PixelRect>& rects, const PixelRect& area,
                                   std::vector<PixelRect>& out) {
    out.clear();
    if (area.empty()) return;
    std::vector<PixelRect>& parts = rectParts_;
    parts.clear();
    for (const PixelRect& r : rects) {
        PixelRect p = r.intersect(area);
        if (!p.empty()) parts.push_back(p);
    }
    // The mask's rows of different width often become equal inside the area: join them.
    joinRects(parts, out);
}

// Returns the pixel rectangles that a stencil lets through, from this frame's lookup, from the
// cache of earlier frames, or by rasterising. present() must have set map_ and sized frameMasks_
// and frameKeys_ first. The reference points into maskCache_, which a later call may grow and
// move, so use it before asking for another mask.
const std::vector<PixelRect>& SdlRenderBackend::stencilRects(const Renderer& r, int index) {
    // Static because it is returned by reference. A bad index gives no rectangles, so the masked
    // content is not drawn at all.
    static const std::vector<PixelRect> none;
    const auto& stencils = r.stencils();
    if (index < 0 || static_cast<size_t>(index) >= stencils.size()) return none;
    // Several commands often share one stencil: after the first, neither key nor search is needed.
    if (frameMasks_[static_cast<size_t>(index)] >= 0)
        return maskCache_[static_cast<size_t>(frameMasks_[static_cast<size_t>(index)])].rects;

    const StencilMask& m = stencils[static_cast<size_t>(index)];
    std::vector<PixelRect> parentRects;
    const std::vector<uint8_t>* parentKey = nullptr;
    // A mask only ever names an earlier mask as its parent; anything else is ignored.
    if (m.parent >= 0 && m.parent < index) {
        // The recursion ends because a parent's index is always smaller. It also leaves the
        // parent's key in frameKeys_, where parentKey finds it. The rectangles are copied, so they
        // do not depend on the cache staying in place.
        parentRects = stencilRects(r, m.parent);
        parentKey = &frameKeys_[static_cast<size_t>(m.parent)];
    }

    // The key holds everything the coverage depends on, so an unchanged mask is found again
    // in the next frame without rasterising it.
    const auto& cmds = r.maskCommands();
    const auto& verts = r.vertices();
    const auto& idx = r.indices();
    std::vector<MaskVertex> mv;
    std::vector<uint8_t>& key = frameKeys_[static_cast<size_t>(index)];
    key.clear();
    appendBytes(key, m.alphaThreshold);
    appendBytes(key, m.inverted);
    // The viewport size counts even when no vertex moves, since an inverted mask fills the
    // viewport up to its edges.
    appendBytes(key, map_.viewport.w);
    appendBytes(key, map_.viewport.h);
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    uint32_t end = std::min<uint32_t>(m.firstCommand + m.commandCount, static_cast<uint32_t>(cmds.size()));
    for (uint32_t ci = m.firstCommand; ci < end; ++ci) {
        const DrawCommand& c = cmds[ci];
        uint64_t texId = c.texture ? c.texture->getId() : 0;
        uint32_t texVer = c.texture ? c.texture->getVersion() : 0;
        // A clip index out of range means no clip, hence the whole viewport. The rasterising loop
        // below must choose the clip in the same way, or the key would describe another mask.
        PixelRect clip = c.clipIndex >= 0 && static_cast<size_t>(c.clipIndex) < r.clips().size()
                             ? clipToPixels(r.clips()[static_cast<size_t>(c.clipIndex)])
                             : PixelRect{0, 0, map_.viewport.w, map_.viewport.h};
        appendBytes(key, texId);
        appendBytes(key, texVer);
        appendBytes(key, clip);
        // The count separates one command's vertices from the next command's data, so different
        // lists do not run together into the same bytes.
        appendBytes(key, c.indexCount);
        for (uint32_t k = 0; k < c.indexCount; ++k) {
            uint32_t vi = idx[c.firstIndex + k];
            const Vertex& v = verts[vi];
            // Positions enter the key after mapping to pixels, so a resized window or a new view
            // scale changes the key by itself.
            MaskVertex p{v.pos.x * map_.sx + map_.ox, map_.oy - v.pos.y * map_.sy, v.uv.x, v.uv.y, v.color.a};
            appendBytes(key, p.x);
            appendBytes(key, p.y);
            appendBytes(key, p.u);
            appendBytes(key, p.v);
            appendBytes(key, p.alpha);
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    }
    // The parent's key already includes its own parent's, so a change anywhere up the chain makes
    // this mask a new one.
    if (parentKey) key.insert(key.end(), parentKey->begin(), parentKey->end());

    for (size_t i = 0; i < maskCache_.size(); ++i) {
        if (maskCache_[i].key == key) {
            // Marks the entry as needed, so the clean-up at the end of present() keeps it.
            maskCache_[i].used = true;
            frameMasks_[static_cast<size_t>(index)] = static_cast<int>(i);
            return maskCache_[i].rects;
        }
    }

    // Choose the smallest area that can hold the mask. An inverted mask covers what lies outside
    // its triangles, so it starts from the whole viewport.
    PixelRect full{0, 0, map_.viewport.w, map_.viewport.h};
    PixelRect area = full;
    if (!m.inverted) {
        // The bounds are still at their starting values, so there was no vertex and the mask is
        // empty.
        if (minX > maxX) area = PixelRect{};
        else {
            // One pixel of margin on each side: x from 10.2 to 20.6 has edges 10 and 21, so the
            // area runs from 9 up to 22, 13 pixels wide.
            int x0 = pixelEdge(minX) - 1, y0 = pixelEdge(minY) - 1;
            area = full.intersect({x0, y0, pixelEdge(maxX) + 1 - x0, pixelEdge(maxY) + 1 - y0});
        }
    }
    if (parentKey) area = area.intersect(boundsOf(parentRects));
    CoverageMap cov(area);
    for (uint32_t ci = m.firstCommand; ci < end && !area.empty(); ++ci) {
        const DrawCommand& c = cmds[ci];
        PixelRect clip = c.clipIndex >= 0 && static_cast<size_t>(c.clipIndex) < r.clips().size()
                             ? clipToPixels(r.clips()[static_cast<size_t>(c.clipIndex)])
                             : full;
        // Indices left over after the last full triangle are ignored: with 7 indices, k takes 0
        // and 3 only.
        for (uint32_t k = 0; k + 2 < c.indexCount; k += 3) {
            MaskVertex tri[3];
            for (int j = 0; j < 3; ++j) {
                const Vertex& v = verts[idx[c.firstIndex + k + static_cast<uint32_t>(j)]];
                tri[j] = MaskVertex{v.pos.x * map_.sx + map_.ox, map_.oy - v.pos.y * map_.sy, v.uv.x, v.uv.y, v.color.a};
            }
            cov.addTriangle(tri[0], tri[1], tri[2], c.texture, m.alphaThreshold, clip);
        }
    }
    // Inverting comes before the parent is applied. The other way round would switch on pixels
    // that the parent hides.
    if (m.inverted) cov.invert();
    if (parentKey) cov.intersectWith(parentRects);
    ++stats_.masksRasterised;

    MaskCacheEntry e;
    // Copied, not moved: a child mask met later in the frame still reads this key from frameKeys_.
    e.key = key;
    e.rects = cov.toRects();
    e.used = true;
    maskCache_.push_back(std::move(e));
    // An index stays right when the vector grows, where a pointer would not.
    frameMasks_[static_cast<size_t>(index)] = static_cast<int>(maskCache_.size()) - 1;
    return maskCache_.back().rects;
}

// vertices points at the command's first vertex and local counts from there, so the same code
// serves the light pass and the dark one. Expects drawRects_ to be filled already.
void SdlRenderBackend::drawCut(const DrawCommand& c, SDL_Texture* texture, const SDL_Vertex* vertices,
                               const std::vector<int>& local) {
    std::vector<ContentVertex>& in = contentVertices_;
    in.resize(c.vertexCount);
    for (uint32_t k = 0; k < c.vertexCount; ++k) {
        const SDL_Vertex& v = vertices[k];
        in[k] = ContentVertex{v.position.x, v.position.y, v.color.r, v.color.g, v.color.b, v.color.a,
                              v.tex_coord.x, v.tex_coord.y};
    }
    RasterRules rules;
    rules.software = software_;
    if (c.texture) rules.textureW = c.texture->getPixelsWide(), rules.textureH = c.texture->getPixelsHigh();
    clipper_.cut(rules, drawRects_, in.data(), c.vertexCount, local.data(), c.indexCount);
    // Added up, not assigned: a tinted command comes through here twice and both passes count.
    stats_.trianglesCut += clipper_.trianglesCut();
    stats_.pieceTriangles += clipper_.piecesMade();
    const std::vector<int>& idx = clipper_.indices();
    // No piece of the content falls inside the rectangles.
    if (idx.empty()) return;
    const std::vector<ContentVertex>& out = clipper_.vertices();
    cutVertices_.resize(out.size());
    for (size_t k = 0; k < out.size(); ++k) {
        const ContentVertex& v = out[k];
        cutVertices_[k] = SDL_Vertex{SDL_FPoint{v.x, v.y}, SDL_Color{v.r, v.g, v.b, v.a}, SDL_FPoint{v.u, v.v}};
    }
    // The pieces lie inside the rectangles; their bounds as the clip only guard against rounding.
    SDL_Rect cr = toSdl(boundsOf(drawRects_));
    SDL_RenderSetClipRect(renderer_, &cr);
    SDL_RenderGeometry(renderer_, texture, cutVertices_.data(), static_cast<int>(cutVertices_.size()), idx.data(),
                       static_cast<int>(idx.size()));
    ++stats_.submissions;
}

void SdlRenderBackend::present(const Renderer& r, const View& view) {
    // Reset before the early return, so a frame skipped for lack of output reports zeros and not
    // the previous frame's counts.
    stats_ = FrameStats{};
    Size out = getOutputSize();
    int outW = static_cast<int>(out.width), outH = static_cast<int>(out.height);
    if (outW <= 0 || outH <= 0) return; // minimised window
    // Without a window the frame goes straight into surface_, which keeps it for reading.
    bool toTarget = window_ && ensureFrameTarget(outW, outH);
    if (toTarget) SDL_SetRenderTarget(renderer_, frameTarget_);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);

    // Design points to viewport-relative output pixels, y down. An output of another shape than
    // the frame (a resized window) shows the frame evenly scaled between black bars.
    const Size& frame = view.getFrameSize();
    const Rect& vp = view.getViewport();
    const View::Fit fit = view.fitInto(out);
    const float k = fit.scale;
    int l = pixelEdge(fit.x + vp.minX() * k), rr = pixelEdge(fit.x + vp.maxX() * k);
    int t = pixelEdge(fit.y + (frame.height - vp.maxY()) * k), b = pixelEdge(fit.y + (frame.height - vp.minY()) * k);
    map_.viewport = PixelRect{l, t, rr - l, b - t}.intersect({0, 0, outW, outH});
    map_.sx = view.getScaleX() * k;
    map_.sy = view.getScaleY() * k;
    // The viewport starts on a whole pixel, and the offsets keep the remainder: fit.x 100.3 with
    // vp.minX() 0 gives a left edge of 100 and ox 0.3. The cropped viewport origin is subtracted,
    // because SDL adds it again when drawing.
    map_.ox = fit.x + vp.minX() * k - static_cast<float>(map_.viewport.x);
    map_.oy = fit.y + (frame.height - vp.minY()) * k - static_cast<float>(map_.viewport.y);

    const auto& cmds = r.commands();
    stats_.commands = static_cast<uint32_t>(cmds.size());
    if (!map_.viewport.empty() && !cmds.empty()) {
        SDL_Rect sv = toSdl(map_.viewport);
        SDL_RenderSetViewport(renderer_, &sv);
        const auto& verts = r.vertices();
        std::vector<SDL_Vertex>& sv2 = frameVertices_;
        sv2.resize(verts.size());
        for (size_t i = 0; i < verts.size(); ++i) {
            const Vertex& v = verts[i];
            sv2[i].position = SDL_FPoint{v.pos.x * map_.sx + map_.ox, map_.oy - v.pos.y * map_.sy};
            sv2[i].color = SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
            sv2[i].tex_coord = SDL_FPoint{v.uv.x, v.uv.y};
        }
        // Cache indices hold for one frame only, so all start as unknown. The keys are merely
        // resized, which lets their buffers be used again.
        frameMasks_.assign(r.stencils().size(), -1);
        frameKeys_.resize(r.stencils().size());
        for (auto& e : maskCache_) e.used = false;

        const PixelRect full{0, 0, map_.viewport.w, map_.viewport.h};
        const auto& idx = r.indices();
        std::vector<int>& local = localIndices_;
        const DrawCommand* previous = nullptr;
        for (const DrawCommand& c : cmds) {
            if (c.indexCount == 0 || c.vertexCount == 0) continue;
            if (!previous || previous->texture != c.texture || previous->blend != c.blend) ++stats_.textureChanges;
            previous = &c;
            // A command that reaches past the buffers is skipped whole. The sums are made in
            // size_t, so with 64-bit sizes they cannot wrap round to a small number.
            if (static_cast<size_t>(c.firstVertex) + c.vertexCount > verts.size() ||
                static_cast<size_t>(c.firstIndex) + c.indexCount > idx.size())
                continue;
            SDL_Texture* tex = nullptr;
            if (c.texture) {
                tex = textureFor(c.texture);
                if (!tex) continue;
                // SDL takes the blend mode from the texture, or from the renderer's draw state for
                // untextured geometry. It is set per command because one picture may be drawn with
                // different blends.
                SDL_SetTextureBlendMode(tex, sdlBlend(c.blend));
            } else {
                SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(c.blend));
            }
            // Two-colour tint: the triangles again with the dark companion, added. Light and dark
            // passes sum to the tint's formula for normal, additive and screen (drawn additive
            // here) slots. Multiply multiplies the frame by the tinted texel, which two passes
            // cannot give: such slots show their light tint only. Untextured triangles have a
            // white texel, which the dark colour does not reach.
            SDL_Texture* darkTex = nullptr;
            if (c.firstDark >= 0 && c.texture && c.blend != BlendMode::Multiply &&
                static_cast<size_t>(c.firstDark) + c.vertexCount <= r.darkColors().size()) {
                darkTex = darkTextureFor(c.texture);
                if (darkTex) {
                    darkVertices_.assign(sv2.begin() + c.firstVertex, sv2.begin() + c.firstVertex + c.vertexCount);
                    // Dark colours are counted per command: entry firstDark + k belongs to vertex
                    // firstVertex + k. The vertex alpha stays that of the light pass, so both fade
                    // together. An opaque texel of 0.25 with light 1 and dark 0.4 gives 0.25 +
                    // 0.75 * 0.4 = 0.55.
                    const Color4B* dark = r.darkColors().data() + c.firstDark;
                    for (uint32_t k = 0; k < c.vertexCount; ++k)
                        darkVertices_[k].color = SDL_Color{dark[k].r, dark[k].g, dark[k].b, darkVertices_[k].color.a};
                }
            }
            local.resize(c.indexCount);
            bool ok = true;
            for (uint32_t k = 0; k < c.indexCount; ++k) {
                uint32_t vi = idx[c.firstIndex + k];
                // SDL gets only this command's vertices, so indices are made relative: 103 with
                // firstVertex 100 becomes 3. One index outside the range drops the command; the
                // wrapped number it leaves in local is never used.
                if (vi < c.firstVertex || vi >= c.firstVertex + c.vertexCount) ok = false;
                local[k] = static_cast<int>(vi - c.firstVertex);
            }
            if (!ok) continue;
            PixelRect clip = full;
            if (c.clipIndex >= 0 && static_cast<size_t>(c.clipIndex) < r.clips().size())
                clip = clipToPixels(r.clips()[static_cast<size_t>(c.clipIndex)]);
            if (clip.empty()) continue;
            auto draw = [&](const PixelRect& pr) {
                SDL_Rect cr = toSdl(pr);
                SDL_RenderSetClipRect(renderer_, &cr);
                SDL_RenderGeometry(renderer_, tex, sv2.data() + c.firstVertex, static_cast<int>(c.vertexCount),
                                   local.data(), static_cast<int>(c.indexCount));
                ++stats_.submissions;
                if (darkTex) {
                    SDL_RenderGeometry(renderer_, darkTex, darkVertices_.data(), static_cast<int>(c.vertexCount),
                                       local.data(), static_cast<int>(c.indexCount));
                    ++stats_.submissions;
                }
            };
            // A negative index means unmasked. One past the end is different: stencilRects()
            // returns an empty list for it and nothing is drawn.
            if (c.stencilIndex >= 0) {
                const auto& rects = stencilRects(r, c.stencilIndex);
                if (maskDrawing_ != MaskDrawing::WholeMask) {
                    // Only the mask under the content matters. The bounds are widened by two
                    // pixels so no pixel the rasteriser may touch is left out; widening only
                    // adds mask that the content does not reach.
                    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
                    for (int k : local) {
                        const SDL_FPoint& p = sv2[c.firstVertex + static_cast<uint32_t>(k)].position;
                        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
                    }
                    int x0 = pixelEdge(minX) - 2, y0 = pixelEdge(minY) - 2;
                    PixelRect bounds{x0, y0, pixelEdge(maxX) + 3 - x0, pixelEdge(maxY) + 3 - y0};
                    rectsWithin(rects, clip.intersect(bounds), drawRects_);
                    // One rectangle can serve as the clip as it is, so cutting pays only from two
                    // upwards. With none, the loop below draws nothing.
                    if (drawRects_.size() > 1 && maskDrawing_ == MaskDrawing::Cut) {
                        drawCut(c, tex, sv2.data() + c.firstVertex, local);
                        if (darkTex) drawCut(c, darkTex, darkVertices_.data(), local);
                    } else {
                        for (const PixelRect& pr : drawRects_) draw(pr);
                    }
                } else {
                    for (const PixelRect& sr : rects) {
                        PixelRect pr = sr.intersect(clip);
                        if (!pr.empty()) draw(pr);
                    }
                }
            } else {
                draw(clip);
            }
        }
        // Has to run before the erase below, which shifts the entries and makes the indices in
        // frameMasks_ wrong.
        for (size_t i = 0; i < frameMasks_.size(); ++i)
            if (frameMasks_[i] >= 0) stats_.stencilRects += static_cast<uint32_t>(maskCache_[static_cast<size_t>(frameMasks_[i])].rects.size());
        // Masks not seen this frame are dropped; the rest stay for the next frame.
        maskCache_.erase(std::remove_if(maskCache_.begin(), maskCache_.end(), [](auto& e) { return !e.used; }),
                         maskCache_.end());
        SDL_RenderSetClipRect(renderer_, nullptr);
    }

    if (toTarget) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        // The finished frame replaces the window's contents; blending would let its alpha mix in
        // what was there.
        SDL_SetTextureBlendMode(frameTarget_, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, frameTarget_, nullptr, nullptr);
    }
    // Needed without a window too: SDL may hold drawing commands back in a queue, and this pushes
    // them out to the surface.
    SDL_RenderPresent(renderer_);
    presented_ = true;
}

// On failure width and height are left alone, but rgba may already have been overwritten with
// zeros.
bool SdlRenderBackend::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!presented_ || !renderer_) return false;
    if (window_ && !frameTarget_) return false; // the window's back buffer is gone after present
    int w = window_ ? targetW_ : surface_->w, h = window_ ? targetH_ : surface_->h;
    if (window_) SDL_SetRenderTarget(renderer_, frameTarget_);
    // Without a window, present() leaves the viewport on the design area, while the read must
    // cover the whole output with its black bars.
    SDL_RenderSetViewport(renderer_, nullptr);
    rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4);
    // Restored before the result is checked, so that a failed read does not leave later drawing
    // aimed at the frame target.
    if (window_) SDL_SetRenderTarget(renderer_, nullptr);
    if (rc != 0) {
        log("SdlRenderBackend: cannot read the frame: %s", SDL_GetError());
        return false;
    }
    width = w, height = h;
    return true;
}

// Reads back the whole frame for each call, so for many pixels call readPixels() once. In a frame
// 100 wide, x 3 and y 2 start at byte (200 + 3) * 4 = 812.
Color4B SdlRenderBackend::pixelAt(int x, int y) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!readPixels(px, w, h) || x < 0 || y < 0 || x >= w || y >= h) return Color4B(0, 0, 0, 0);
    const uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

bool SdlRenderBackend::saveScreenshot(const std::string& path) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (path.empty() || !readPixels(px, w, h)) return false;
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255; // the screen has no transparency
    // The surface borrows the memory of px and does not copy it, so px must stay alive and
    // unresized until the surface is freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        log("SdlRenderBackend: cannot write screenshot %s: %s", path.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

} // namespace eng
