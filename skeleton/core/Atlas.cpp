/*
 * Reads an atlas description line by line into pages and regions, has the loader fetch each page's
 * picture, then turns pixel rectangles into texture coordinates. A blank line closes the page, a
 * line without a colon names a page or a region, and a line with one sets a field on whichever is
 * open. Coordinates wait until the whole text is read, because the fields they need may come in
 * any order. The two UV methods then map points of a region's picture onto its page.
 */
#include "skeleton/core/Atlas.h"

#include <charconv>
#include <cstdint>

#include "skeleton/core/TextureLoader.h"

namespace skel {

// Takes s and t across the upright packed picture and undoes its rotation on the page. At 90
// degrees s runs up the page: with u 0 to 0.5 and v 0 to 1, the point s = 0.25, t = 0 lands at u =
// 0, v = 1 - 0.25 = 0.75.
void AtlasRegion::packedUV(float s, float t, float& outU, float& outV) const {
    float du = u2 - u, dv = v2 - v;
    switch (degrees) {
    case 90: outU = u + t * du; outV = v2 - s * dv; break;
    case 180: outU = u2 - s * du; outV = v2 - t * dv; break;
    case 270: outU = u2 - t * du; outV = v + s * dv; break;
    default: outU = u + s * du; outV = v + t * dv; break;
    }
}

void AtlasRegion::imageUV(float s, float t, float& outU, float& outV) const {
    // Original picture to packed picture: the packed part sits offsetX from the left and offsetY
    // from the bottom of the original.
    float px = s * static_cast<float>(originalWidth) - offsetX;
    // t counts from the top but offsetY from the bottom, so the top margin is worked out first.
    // With an original height of 100, a packed height of 50 and an offsetY of 10, the margin is
    // 40, and t = 0.4 gives py = 0. Points in a trimmed margin fall outside 0 to 1 and are not
    // clamped.
    float py = t * static_cast<float>(originalHeight) - (static_cast<float>(originalHeight) - offsetY - height);
    float ps = width > 0 ? px / static_cast<float>(width) : 0.0f;
    float pt = height > 0 ? py / static_cast<float>(height) : 0.0f;
    packedUV(ps, pt, outU, outV);
}

namespace {

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

// Splits "a, b, c" into at most `max` trimmed parts; returns the count (0 when there are more).
size_t splitValues(std::string_view value, std::string_view* out, size_t max) {
    size_t n = 0;
    while (true) {
        size_t comma = value.find(',');
        // Tested before the store, so a surplus part is never written past `out`.
        if (n == max) return 0;
        out[n++] = trim(value.substr(0, comma));
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return n;
}

bool parseInt(std::string_view s, int& out) {
    // from_chars takes no leading plus sign. The whole text must be used up, so "12px" fails, as
    // do an empty part and a number too large for int.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseFloat(std::string_view s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars accepts "nan"; comparing the value with itself rejects it.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && out == out;
}

// Reads exactly `count` integers.
bool parseInts(std::string_view value, int* out, size_t count) {
    std::string_view parts[4];
    // The array holds four parts, so `count` may be at most 4. A longer list comes back as 0 and
    // fails here too.
    if (splitValues(value, parts, 4) != count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!parseInt(parts[i], out[i])) return false;
    return true;
}

bool parseFilter(std::string_view s, AtlasFilter& f) {
    static const std::pair<std::string_view, AtlasFilter> names[] = {
        {"Nearest", AtlasFilter::Nearest},
        {"Linear", AtlasFilter::Linear},
        {"MipMap", AtlasFilter::MipMap},
        {"MipMapNearestNearest", AtlasFilter::MipMapNearestNearest},
        {"MipMapLinearNearest", AtlasFilter::MipMapLinearNearest},
        {"MipMapNearestLinear", AtlasFilter::MipMapNearestLinear},
        {"MipMapLinearLinear", AtlasFilter::MipMapLinearLinear},
    };
    // The match is exact and case-sensitive; `f` keeps its value when none fits.
    for (auto& [n, v] : names)
        if (s == n) { f = v; return true; }
    return false;
}

// A page picture must stay inside the atlas's folder.
bool isSafePageName(std::string_view name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string_view::npos) return false;
    size_t start = 0;
    // Whole segments between slashes of either kind are compared, so "a/../b" is refused while
    // "a..b" passes.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

struct RegionFields {
    bool hasSize = false, hasOrig = false;
};

} // namespace

std::unique_ptr<Atlas> Atlas::parse(std::string_view text, const std::string& dir, TextureLoader* loader,
                                    std::string* error) {
    if (text.size() > kMaxInputBytes) {
        if (error) *error = "atlas of " + std::to_string(text.size()) + " bytes is larger than the limit";
        return nullptr;
    }
    std::unique_ptr<Atlas> atlas(new Atlas());
    // Set before a picture is loaded, so that a failure after loading still unloads through the
    // destructor when `atlas` is dropped.
    atlas->loader_ = loader;
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    RegionFields fields;
    int lineNo = 0;
    auto fail = [&](const std::string& why) -> std::unique_ptr<Atlas> {
        if (error) *error = "atlas line " + std::to_string(lineNo) + ": " + why;
        return nullptr;
    };
    // Closes the open region, if there is one. Without an original size the picture counts as
    // untrimmed and takes the packed size.
    auto finishRegion = [&]() -> bool {
        if (!region) return true;
        if (!fields.hasOrig) {
            region->originalWidth = region->width;
            region->originalHeight = region->height;
        }
        region = nullptr;
        fields = RegionFields();
        return true;
    };

    size_t pos = 0;
    // The test includes pos == size, so a text ending in a newline yields one last blank line;
    // after the final line pos is size + 1 and the loop ends.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        ++lineNo;
        if (line.empty()) {
            finishRegion();
            page = nullptr;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            finishRegion();
            if (!page) {
                if (!isSafePageName(line)) return fail("page name leaves the atlas folder: " + std::string(line));
                atlas->pages_.push_back(std::make_unique<AtlasPage>());
                // Pages are held by pointer, so this address, which regions store too, stays valid
                // as pages_ grows.
                page = atlas->pages_.back().get();
                page->name = std::string(line);
            } else {
                atlas->regions_.push_back(std::make_unique<AtlasRegion>());
                region = atlas->regions_.back().get();
                region->name = std::string(line);
                region->page = page;
            }
            continue;
        }
        std::string_view key = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
        if (!page) return fail("entry outside a page");
        int v[4];
        // Page entries are read only until the first region is named; after that each entry
        // belongs to the open region.
        if (!region) {
            if (key == "size") {
                if (!parseInts(value, v, 2) || v[0] < 0 || v[1] < 0) return fail("bad page size");
                page->width = v[0];
                page->height = v[1];
            } else if (key == "format") {
                page->format = std::string(value);
            } else if (key == "filter") {
                std::string_view parts[2];
                if (splitValues(value, parts, 2) != 2 || !parseFilter(parts[0], page->minFilter) ||
                    !parseFilter(parts[1], page->magFilter))
                    return fail("bad filter");
            } else if (key == "repeat") {
                // "xy" repeats both ways, "x" only across, and a value with neither letter, such
                // as "none", clamps both.
                page->uWrap = value.find('x') != std::string_view::npos ? AtlasWrap::Repeat : AtlasWrap::ClampToEdge;
                page->vWrap = value.find('y') != std::string_view::npos ? AtlasWrap::Repeat : AtlasWrap::ClampToEdge;
            } else if (key == "pma") {
                page->pma = value == "true";
            } else if (key == "scale") {
                if (!parseFloat(value, page->scale)) return fail("bad page scale");
            }
            continue;
        }
        if (key == "rotate") {
            if (value == "true") region->degrees = 90;
            else if (value == "false") region->degrees = 0;
            else if (!parseInt(value, region->degrees) ||
                     (region->degrees != 0 && region->degrees != 90 && region->degrees != 180 && region->degrees != 270))
                return fail("bad rotation");
        } else if (key == "xy") {
            if (!parseInts(value, v, 2) || v[0] < 0 || v[1] < 0) return fail("bad region position");
            region->x = v[0];
            region->y = v[1];
        } else if (key == "size") {
            if (!parseInts(value, v, 2) || v[0] < 0 || v[1] < 0) return fail("bad region size");
            region->width = v[0];
            region->height = v[1];
            fields.hasSize = true;
        } else if (key == "bounds") {
            if (!parseInts(value, v, 4) || v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0) return fail("bad bounds");
            region->x = v[0];
            region->y = v[1];
            region->width = v[2];
            region->height = v[3];
            fields.hasSize = true;
        } else if (key == "orig") {
            if (!parseInts(value, v, 2) || v[0] < 0 || v[1] < 0) return fail("bad original size");
            region->originalWidth = v[0];
            region->originalHeight = v[1];
            fields.hasOrig = true;
        } else if (key == "offset") {
            if (!parseInts(value, v, 2)) return fail("bad offset");
            region->offsetX = static_cast<float>(v[0]);
            region->offsetY = static_cast<float>(v[1]);
        } else if (key == "offsets") {
            // The order is x, y, original width, original height. The offsets may be negative, the
            // sizes may not.
            if (!parseInts(value, v, 4) || v[2] < 0 || v[3] < 0) return fail("bad offsets");
            region->offsetX = static_cast<float>(v[0]);
            region->offsetY = static_cast<float>(v[1]);
            region->originalWidth = v[2];
            region->originalHeight = v[3];
            fields.hasOrig = true;
        } else if (key == "index") {
            if (!parseInt(value, region->index) || region->index < -1) return fail("bad index");
        }
        // Other entries ("split", "pad", custom values) carry nothing this runtime uses.
    }
    // A text that does not end in a newline leaves its last region open.
    finishRegion();

    for (auto& p : atlas->pages_) {
        // An empty `dir` must not add the slash, which would turn the name into an absolute path.
        if (loader) loader->load(*p, dir.empty() ? p->name : dir + "/" + p->name);
    }
    for (auto& r : atlas->regions_) {
        const AtlasPage& p = *r->page;
        // The divisions below need a size above zero. Only pages that a region uses are checked,
        // and lineNo goes to 0 because the fault belongs to no single line.
        if (p.width <= 0 || p.height <= 0) {
            lineNo = 0;
            return fail("page " + p.name + " has no size");
        }
        // A quarter turn swaps the sides on the page: a region 40 wide and 10 high at 0, 0 on a
        // 100 by 100 page gets u2 = 0.1 and v2 = 0.4. The sums use 64 bits because position plus
        // size can exceed int.
        bool quarter = r->degrees == 90 || r->degrees == 270;
        float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
        r->u = static_cast<float>(r->x) / w;
        r->v = static_cast<float>(r->y) / h;
        r->u2 = static_cast<float>(int64_t(r->x) + (quarter ? r->height : r->width)) / w;
        r->v2 = static_cast<float>(int64_t(r->y) + (quarter ? r->width : r->height)) / h;
    }
    return atlas;
}

// The loader is borrowed and must outlive the atlas, since pictures are given back through it
// here.
Atlas::~Atlas() {
    if (!loader_) return;
    for (auto& p : pages_)
        if (p->rendererObject) loader_->unload(p->rendererObject);
}

// A linear search in file order, so the first of several regions with the same name is returned.
// The atlas keeps ownership.
AtlasRegion* Atlas::findRegion(std::string_view name) const {
    for (auto& r : regions_)
        if (r->name == name) return r.get();
    return nullptr;
}

} // namespace skel
