/*
 * Lays out a string as lines, rasterises them into one texture and draws that as a single quad.
 * Changes that affect measurements run relayout() at once, which picks the font size, breaks the
 * lines through layoutAt() and sets the content size; alignment and text colour only mark the
 * texture dirty. render() runs later, from draw() or getTexture(), and turns the stored lines into
 * pixels at the size relayout() chose. It also leaves quad_ and uvRect_, which draw() needs to
 * place the picture.
 */
#include "engine/scene/Label.h"

#include "engine/base/Create.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/FontCache.h"
#include "engine/scene/FontUtf8.h"

namespace eng {

namespace {

// Out-of-range values go to the nearest end: -1 becomes 0 and 7 becomes 2.
template <class E> E clampAlign(int v) { return static_cast<E>(std::clamp(v, 0, 2)); }

// Extra kerning counts only between characters, so "abc" with kerning 2 gains 4. The empty string
// must return first, because length - 1 is unsigned and would wrap. A width the font cannot give
// counts as 0.
float measure(RasterFont* font, const std::string& s, float kerning) {
    if (s.empty()) return 0;
    std::optional<int> w = font->textWidth(s);
    if (!w) return 0;
    return static_cast<float>(*w) + kerning * static_cast<float>(utf8::length(s) - 1);
}

void rtrimSpaces(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Straight-alpha "over" of rendered text onto the canvas at (dx, dy), with the text's alpha
// scaled by alphaScale.
void blit(std::vector<uint8_t>& canvas, int cw, int ch, const TextBitmap& s, int dx, int dy, float alphaScale) {
    const uint8_t* px = s.rgba.data();
    for (int y = 0; y < s.height; ++y) {
        int ty = dy + y;
        // Rows and columns off the canvas are skipped, so dx and dy may be negative and a run may
        // hang over an edge.
        if (ty < 0 || ty >= ch) continue;
        const uint8_t* row = px + static_cast<size_t>(y) * s.width * 4;
        for (int x = 0; x < s.width; ++x) {
            int tx = dx + x;
            if (tx < 0 || tx >= cw) continue;
            const uint8_t* sp = row + x * 4;
            if (sp[3] == 0) continue;
            uint8_t* dp = &canvas[(static_cast<size_t>(ty) * cw + tx) * 4];
            if (dp[3] == 0 && alphaScale == 1.0f) { // nothing underneath: a plain copy
                dp[0] = sp[0], dp[1] = sp[1], dp[2] = sp[2], dp[3] = sp[3];
                continue;
            }
            // Dividing by the resulting alpha keeps the colours straight-alpha. Opaque white at
            // alphaScale 0.5 over opaque black gives sa 0.5, da 1, oa 1 and a channel value of
            // 127.5, stored as 128.
            float sa = sp[3] / 255.0f * alphaScale;
            float da = dp[3] / 255.0f;
            float oa = sa + da * (1 - sa);
            for (int k = 0; k < 3; ++k)
                dp[k] = static_cast<uint8_t>(std::lround((sp[k] * sa + dp[k] * da * (1 - sa)) / oa));
            dp[3] = static_cast<uint8_t>(std::lround(oa * 255));
        }
    }
}

} // namespace

Label* Label::create() {
    return createAndInit<Label>();
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    Label* l = create();
    // The fields are filled directly rather than through the setters, so the layout runs once at
    // the end.
    l->ttf_.fontFilePath = fontFile;
    l->ttf_.fontSize = fontSize;
    l->text_ = text;
    l->dimensions_ = dimensions;
    l->hAlign_ = hAlign;
    l->vAlign_ = vAlign;
    l->relayout();
    return l;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, int hAlign, int vAlign) {
    return createWithTTF(text, fontFile, fontSize, dimensions, clampAlign<TextHAlignment>(hAlign),
                         clampAlign<TextVAlignment>(vAlign));
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlign,
                            float maxLineWidth) {
    Label* l = create();
    l->ttf_ = config;
    l->text_ = text;
    l->hAlign_ = hAlign;
    // A height of 0 leaves that side unlimited, and a maxLineWidth of 0 turns wrapping off.
    l->dimensions_ = Size(maxLineWidth, 0);
    l->relayout();
    return l;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    Label* l = create();
    l->systemFont_ = true;
    l->systemFontName_ = fontName;
    l->systemFontSize_ = fontSize;
    l->text_ = text;
    l->dimensions_ = dimensions;
    l->hAlign_ = hAlign;
    l->vAlign_ = vAlign;
    l->relayout();
    return l;
}

Label::~Label() {
    // Gives back the reference render() took when it created the texture.
    if (texture_) texture_->release();
}

bool Label::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

size_t Label::getStringLength() const { return utf8::length(text_); }

float Label::effectiveFontSize() const { return systemFont_ ? systemFontSize_ : ttf_.fontSize; }

const std::string& Label::effectiveFontFile() const {
    // System-font labels use the platform's default font.
    return systemFont_ ? FontCache::getDefaultFontFile() : ttf_.fontFilePath;
}

void Label::setString(const std::string& text) {
    // Setting the same text again keeps the current layout and texture, so callers may do it every
    // frame at little cost.
    if (text == text_) return;
    text_ = text;
    relayout();
}

// Also turns a system-font label into a TTF one. The result is false when the default font had to
// stand in, even though the text can still be drawn with it.
bool Label::setTTFConfig(const TTFConfig& config) {
    ttf_ = config;
    systemFont_ = false;
    relayout();
    return fontAvailable_;
}

void Label::setSystemFontSize(float size) {
    if (size == systemFontSize_) return;
    systemFontSize_ = size;
    // For a TTF label the size is only remembered, since effectiveFontSize() does not read it.
    if (systemFont_) relayout();
}

void Label::setSystemFontName(const std::string& name) { systemFontName_ = name; }

void Label::setBold(bool bold) {
    if (ttf_.bold == bold) return;
    ttf_.bold = bold;
    relayout();
}

void Label::enableOutline(const Color4B& color, int size) {
    outlineColor_ = color;
    // The outline width enters both the wrapping width and the text size, so a new layout is
    // needed and not just new pixels. Negative sizes mean no outline.
    ttf_.outlineSize = std::max(0, size);
    relayout();
}

void Label::disableEffect() {
    // Bold counts as an effect here and is removed too; italics stay.
    ttf_.bold = false;
    ttf_.outlineSize = 0;
    relayout();
}

void Label::setDimensions(float width, float height) {
    // A side of 0 means "not set": the text then decides that side, and negative input is treated
    // the same way.
    Size d(std::max(0.0f, width), std::max(0.0f, height));
    if (d == dimensions_) return;
    dimensions_ = d;
    relayout();
}

void Label::setAlignment(TextHAlignment h) { setHorizontalAlignment(h); }

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    setHorizontalAlignment(h);
    setVerticalAlignment(v);
}

// Alignment moves the picture inside the box; the layout itself does not change.
void Label::setHorizontalAlignment(TextHAlignment h) {
    if (h == hAlign_) return;
    hAlign_ = h;
    textureDirty_ = true;
}

void Label::setVerticalAlignment(TextVAlignment v) {
    if (v == vAlign_) return;
    vAlign_ = v;
    textureDirty_ = true;
}

void Label::setOverflow(Overflow o) {
    if (o == overflow_) return;
    overflow_ = o;
    relayout();
}

void Label::enableWrap(bool on) {
    if (on == wrap_) return;
    wrap_ = on;
    relayout();
}

void Label::setLineBreakWithoutSpace(bool on) {
    if (on == breakAnywhere_) return;
    breakAnywhere_ = on;
    relayout();
}

void Label::setAdditionalKerning(float k) {
    if (k == kerning_) return;
    kerning_ = k;
    relayout();
}

void Label::setLineSpacing(float s) {
    if (s == lineSpacing_) return;
    lineSpacing_ = s;
    relayout();
}

void Label::setTextColor(const Color4B& c) {
    if (c == textColor_) return;
    textColor_ = c;
    // The text colour is baked into the pixels, unlike the node's displayed colour, which draw()
    // applies as a vertex tint.
    textureDirty_ = true;
}

// ---- layout ----

bool Label::layoutAt(int size, std::vector<LineBox>& lines, Size& textSize) const {
    lines.clear();
    textSize = Size();
    // Measured with the plain font, outline 0; the outline's room is added separately as 2 *
    // outline. Without a font, the lines and size stay empty.
    RasterFont* font = FontCache::instance().get(effectiveFontFile(), size, FontStyle{ttf_.bold, ttf_.italics, 0});
    if (!font) return false;
    const float outline = static_cast<float>(ttf_.outlineSize);
    // Wrapping leaves room for the outline on both sides: width 100 with outline 2 wraps at 96.
    // The floor of 1 matters because 0 stands for no wrapping.
    const float maxW = (wrap_ && dimensions_.width > 0) ? std::max(1.0f, dimensions_.width - 2 * outline) : 0;

    auto push = [&](std::string s) { lines.push_back({s, measure(font, s, kerning_)}); };
    size_t p = 0;
    while (true) {
        // Each newline ends a paragraph, and empty ones still take a line: "a\n\nb" gives three
        // lines and "a\n" gives two.
        size_t nl = text_.find('\n', p);
        std::string para = text_.substr(p, nl == std::string::npos ? std::string::npos : nl - p);
        if (maxW <= 0 || para.empty()) {
            push(para);
        } else {
            // Character boundaries, then per line the longest run that fits (binary search:
            // widths grow with the run), broken at the last space unless breaking anywhere.
            std::vector<size_t> bounds;
            for (size_t i = 0; i < para.size(); i += utf8::sequenceLength(para, i)) bounds.push_back(i);
            // The end offset closes the list, so characters i to j span bounds[i] to bounds[j]
            // even when j is the end of the paragraph.
            bounds.push_back(para.size());
            const size_t n = bounds.size() - 1;
            size_t si = 0;
            while (si < n) {
                size_t start = bounds[si];
                // fit starts at one character, so a glyph wider than the box still gets a line and
                // the loop moves on.
                size_t lo = si + 1, hi = n, fit = si + 1;
                while (lo <= hi) {
                    size_t mid = (lo + hi) / 2;
                    if (measure(font, para.substr(start, bounds[mid] - start), kerning_) <= maxW) {
                        fit = mid;
                        lo = mid + 1;
                    } else {
                        hi = mid - 1;
                    }
                }
                if (fit == n) {
                    push(para.substr(start));
                    break;
                }
                // cut is where this line ends and next where the following one starts. If "hello
                // wo" is what fits of "hello world", the last space is at 5, so cut is 5, next is
                // 6 and the lines are "hello" and "world". A space right after the fitted run ends
                // the line there. A space at the line's own start does not count, as cutting there
                // would give an empty line; a word with no usable space is split at end.
                size_t end = bounds[fit], cut = end, next = end;
                if (!breakAnywhere_) {
                    size_t lastSpace = para.rfind(' ', end - 1);
                    if (para[end] == ' ') {
                        next = end + 1;
                    } else if (lastSpace != std::string::npos && lastSpace > start) {
                        cut = lastSpace;
                        next = lastSpace + 1;
                    }
                }
                std::string line = para.substr(start, cut - start);
                rtrimSpaces(line);
                push(line);
                // Further spaces at the break are swallowed so the next line does not start
                // indented. If they reach the end of the paragraph, si becomes n and no extra
                // empty line follows.
                if (!breakAnywhere_)
                    while (next < para.size() && para[next] == ' ') ++next;
                si = static_cast<size_t>(std::lower_bound(bounds.begin(), bounds.end(), next) - bounds.begin());
            }
        }
        if (nl == std::string::npos) break;
        p = nl + 1;
    }

    float maxLine = 0;
    for (auto& l : lines) maxLine = std::max(maxLine, l.width);
    const float n = static_cast<float>(lines.size());
    const float skip = static_cast<float>(font->lineSkip()) + lineSpacing_;
    textSize.width = maxLine + 2 * outline;
    // The last line adds its full height rather than a skip: three lines with skip 20, height 18
    // and outline 2 give 2 * 20 + 18 + 4 = 62. The clamp covers a negative line spacing that
    // outweighs the line skip.
    textSize.height = std::max(0.0f, (n - 1) * skip + static_cast<float>(font->height())) + 2 * outline;
    return true;
}

void Label::relayout() {
    textureDirty_ = true;
    const int base = std::max(1, static_cast<int>(std::lround(effectiveFontSize())));
    renderedSize_ = static_cast<float>(base);
    bool fellBack = false;
    // Asked for even when the text is empty, so fontAvailable_ reflects the current font settings
    // in that case too.
    FontCache::instance().get(effectiveFontFile(), base, FontStyle{ttf_.bold, ttf_.italics, 0}, &fellBack);
    fontAvailable_ = !fellBack;
    layoutLines_.clear();
    textSize_ = Size();
    if (!text_.empty()) {
        bool ok = layoutAt(base, layoutLines_, textSize_);
        // Half a unit of slack keeps rounding from shrinking text that just fits; an unset side
        // always fits.
        auto fits = [&](const Size& t) {
            return (dimensions_.width <= 0 || t.width <= dimensions_.width + 0.5f) &&
                   (dimensions_.height <= 0 || t.height <= dimensions_.height + 0.5f);
        };
        if (ok && overflow_ == Overflow::SHRINK && (dimensions_.width > 0 || dimensions_.height > 0) &&
            !fits(textSize_)) {
            // Largest whole size that fits; the smallest size is used when nothing fits.
            int lo = 1, hi = base - 1, best = 1;
            std::vector<LineBox> tmpLines;
            Size tmpSize;
            while (lo <= hi) {
                int mid = (lo + hi) / 2;
                if (layoutAt(mid, tmpLines, tmpSize) && fits(tmpSize)) {
                    best = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            // The last size tried need not be the best one, so the probes use scratch storage and
            // the chosen size is laid out again here.
            layoutAt(best, layoutLines_, textSize_);
            renderedSize_ = static_cast<float>(best);
        }
        if (!ok) layoutLines_.clear();
    }
    lines_.clear();
    for (auto& l : layoutLines_) lines_.push_back(l.text);

    // A side that is set wins over the measured text: dimensions 200 x 0 with text 150 x 40 give
    // 200 x 40.
    Size content(dimensions_.width > 0 ? dimensions_.width : textSize_.width,
                 dimensions_.height > 0 ? dimensions_.height : textSize_.height);
    // Here the height follows the text even when one was set, provided a width is set.
    if (overflow_ == Overflow::RESIZE_HEIGHT && dimensions_.width > 0) content.height = textSize_.height;
    setContentSize(content);
}

// ---- rendering ----

void Label::render() {
    // Cleared before anything can fail, so a label without a usable font is not retried each
    // frame, only after the next change.
    textureDirty_ = false;
    // Text made only of newlines has lines but no pixels, so it needs no texture.
    bool anyText = false;
    for (auto& l : layoutLines_) anyText |= !l.text.empty();
    const int size = static_cast<int>(renderedSize_);
    RasterFont* font =
        anyText ? FontCache::instance().get(effectiveFontFile(), size, FontStyle{ttf_.bold, ttf_.italics, 0}) : nullptr;
    if (!font) {
        if (texture_) texture_->release();
        texture_ = nullptr;
        return;
    }
    const int outline = ttf_.outlineSize;
    RasterFont* outlineFont =
        outline > 0 ? FontCache::instance().get(effectiveFontFile(), size, FontStyle{ttf_.bold, ttf_.italics, outline})
                    : nullptr;

    const float boxW = size_.width, boxH = size_.height;
    std::vector<float> xs;
    float bx0 = 0, bx1 = 0;
    for (size_t i = 0; i < layoutLines_.size(); ++i) {
        float lw = layoutLines_[i].width + 2.0f * outline;
        // A line wider than the box gets a negative x when centred or right-aligned: width 120 in
        // a box of 100 is centred at -10. Rounding keeps glyphs on whole pixels.
        float x = hAlign_ == TextHAlignment::LEFT     ? 0
                  : hAlign_ == TextHAlignment::CENTER ? (boxW - lw) / 2
                                                      : boxW - lw;
        x = std::round(x);
        xs.push_back(x);
        bx0 = i == 0 ? x : std::min(bx0, x);
        bx1 = i == 0 ? x + lw : std::max(bx1, x + lw);
    }
    // The canvas spans the lines from bx0 to bx1, not the box, so a short text in a large box
    // needs only a small texture.
    const int cw = std::max(1, static_cast<int>(std::ceil(bx1 - bx0)));
    const int chh = std::max(1, static_cast<int>(std::ceil(textSize_.height)));
    std::vector<uint8_t> canvas(static_cast<size_t>(cw) * chh * 4, 0);
    const int skip = font->lineSkip() + static_cast<int>(std::lround(lineSpacing_));
    const Color3B fg(textColor_.r, textColor_.g, textColor_.b);
    const Color3B oc(outlineColor_.r, outlineColor_.g, outlineColor_.b);
    const float fgAlpha = textColor_.a / 255.0f, ocAlpha = outlineColor_.a / 255.0f;

    TextBitmap run;
    auto drawRun = [&](const std::string& s, int x, int y) {
        // The outline goes down first and the fill over it. The fill is shifted by the outline
        // width in both directions, leaving room for the border at the left and top.
        if (outlineFont && outlineFont->render(s, oc, run)) blit(canvas, cw, chh, run, x, y, ocAlpha);
        if (font->render(s, fg, run)) blit(canvas, cw, chh, run, x + outline, y + outline, fgAlpha);
    };
    for (size_t i = 0; i < layoutLines_.size(); ++i) {
        const std::string& s = layoutLines_[i].text;
        if (s.empty()) continue;
        // From box to canvas coordinates: the leftmost line starts at column 0. Rows count
        // downwards from the top line.
        int x = static_cast<int>(xs[i] - bx0);
        int y = static_cast<int>(i) * skip;
        if (kerning_ == 0) {
            drawRun(s, x, y);
            continue;
        }
        // Extra kerning: each character placed on its own after the measured prefix.
        size_t k = 0;
        for (size_t b = 0; b < s.size(); b += utf8::sequenceLength(s, b), ++k) {
            // The prefix is measured without extra kerning because k gaps are added separately;
            // passing kerning_ would count them twice. With kerning 2, the third character moves
            // by 4.
            float px = measure(font, s.substr(0, b), 0) + kerning_ * static_cast<float>(k);
            drawRun(s.substr(b, utf8::sequenceLength(s, b)), x + static_cast<int>(std::lround(px)), y);
        }
    }

    // Node coordinates run upwards, so top is the picture's upper edge. A picture 40 high in a box
    // of 100 has its top at 100, 70 or 40 for top, centre and bottom alignment.
    const float top = vAlign_ == TextVAlignment::TOP      ? boxH
                      : vAlign_ == TextVAlignment::CENTER ? std::round((boxH + chh) / 2)
                                                          : static_cast<float>(chh);
    quad_ = Rect(bx0, top - chh, static_cast<float>(cw), static_cast<float>(chh));
    uvRect_ = Rect(0, 0, 1, 1);
    if (overflow_ == Overflow::CLAMP || overflow_ == Overflow::SHRINK) {
        // Cut the picture at the box, adjusting the texture rectangle to match.
        float x0 = quad_.minX(), x1 = quad_.maxX(), y0 = quad_.minY(), y1 = quad_.maxY();
        float cx0 = x0, cx1 = x1, cy0 = y0, cy1 = y1;
        // Only sides with a set dimension are cut; an unset side takes its size from the text.
        if (dimensions_.width > 0) cx0 = std::max(x0, 0.0f), cx1 = std::min(x1, boxW);
        if (dimensions_.height > 0) cy0 = std::max(y0, 0.0f), cy1 = std::min(y1, boxH);
        if (cx1 <= cx0 || cy1 <= cy0) {
            // Nothing is left inside the box; the empty quad makes draw() skip the label.
            quad_ = Rect();
        } else {
            float w = x1 - x0, h = y1 - y0;
            // Texture rows start at the top, so the v offset is measured down from y1. A picture
            // 80 high, top-aligned in a box of 60, spans -20 to 60; cutting at 0 gives v from 0 to
            // 0.75 and drops the lowest quarter.
            uvRect_ = Rect((cx0 - x0) / w, (y1 - cy1) / h, (cx1 - cx0) / w, (cy1 - cy0) / h);
            quad_ = Rect(cx0, cy0, cx1 - cx0, cy1 - cy0);
        }
    }
    if (texture_) {
        // The existing texture object gets the new pixels, so the label keeps the same pointer and
        // its one reference.
        texture_->replacePixels(cw, chh, std::move(canvas));
    } else {
        texture_ = Texture2D::createWithPixels(cw, chh, std::move(canvas));
        if (texture_) texture_->retain();
    }
}

Texture2D* Label::getTexture() {
    // Renders now if a change is pending, so the result is up to date; it is null when there is no
    // text to show or no font.
    if (textureDirty_) render();
    return texture_;
}

void Label::draw(Renderer& renderer, const Affine& t) {
    if (textureDirty_) render();
    if (!texture_ || displayedOpacity_ == 0 || quad_.size.width <= 0 || quad_.size.height <= 0) return;
    Color4B c(displayedColor_, displayedOpacity_);
    float u0 = uvRect_.minX(), u1 = uvRect_.maxX(), v0 = uvRect_.minY(), v1 = uvRect_.maxY();
    // Corners go bottom left, bottom right, top left, top right. The lower edge takes v1 because
    // the picture's first row is its top.
    Vertex q[4] = {{t.apply({quad_.minX(), quad_.minY()}), c, {u0, v1}},
                   {t.apply({quad_.maxX(), quad_.minY()}), c, {u1, v1}},
                   {t.apply({quad_.minX(), quad_.maxY()}), c, {u0, v0}},
                   {t.apply({quad_.maxX(), quad_.maxY()}), c, {u1, v0}}};
    renderer.addQuad(texture_, q, BlendMode::Normal);
}

} // namespace eng
