#pragma once
// A TrueType text label. The text is laid out (wrapping, alignment inside an optional box,
// shrink-to-fit) whenever something changes, so the content size is always current; the
// picture is rendered into a texture lazily, just before the label is next drawn, and drawn
// like a sprite tinted with the node's displayed colour and opacity.
// Content size: the box (dimensions) when set, else the size of the laid-out text. With a box
// width and no box height the height follows the text.
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture2D;

enum class TextHAlignment { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment { TOP = 0, CENTER = 1, BOTTOM = 2 };

struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
    int outlineSize = 0;
    bool bold = false;
    bool italics = false;
};

class Label : public Node {
public:
    // NONE: the text may run outside the box. CLAMP: the text is cut at the box. SHRINK: the
    // font size goes down until the wrapped text fits the box. RESIZE_HEIGHT: the box height
    // follows the wrapped text.
    enum class Overflow { NONE = 0, CLAMP = 1, SHRINK = 2, RESIZE_HEIGHT = 3 };

    static Label* create();
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size(0, 0), TextHAlignment hAlign = TextHAlignment::LEFT,
                                TextVAlignment vAlign = TextVAlignment::TOP);
    // Alignments as integers 0/1/2 (left/centre/right, top/centre/bottom); others clamp.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions, int hAlign, int vAlign);
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlign = TextHAlignment::LEFT, float maxLineWidth = 0);
    // A label in the platform font (the default font file) at `fontSize`.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size(0, 0),
                                       TextHAlignment hAlign = TextHAlignment::LEFT,
                                       TextVAlignment vAlign = TextVAlignment::TOP);
    ~Label() override;

    bool init() override;

    // ---- text ----
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Characters (code points), not bytes.
    size_t getStringLength() const;
    int getStringNumLines() const { return static_cast<int>(lines_.size()); }

    // ---- font ----
    bool setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return ttf_; }
    // The size used for system-font labels (kept for copies of a label).
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return systemFontSize_; }
    void setSystemFontName(const std::string& name);
    const std::string& getSystemFontName() const { return systemFontName_; }
    // True when the label's own font file could be opened (false while it falls back).
    bool isFontAvailable() const { return fontAvailable_; }
    void setBold(bool bold);
    void enableBold() { setBold(true); }
    bool isBold() const { return ttf_.bold; }
    void enableOutline(const Color4B& color, int size);
    const Color4B& getOutlineColor() const { return outlineColor_; }
    // Removes bold and outline.
    void disableEffect();

    // ---- box and layout ----
    void setDimensions(float width, float height);
    void setDimensions(const Size& d) { setDimensions(d.width, d.height); }
    const Size& getDimensions() const { return dimensions_; }
    void setWidth(float w) { setDimensions(w, dimensions_.height); }
    void setHeight(float h) { setDimensions(dimensions_.width, h); }
    void setMaxLineWidth(float w) { setWidth(w); }
    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h);
    void setVerticalAlignment(TextVAlignment v);
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }
    void setOverflow(Overflow o);
    Overflow getOverflow() const { return overflow_; }
    // Wrapping inside the box width (on by default).
    void enableWrap(bool on);
    bool isWrapEnabled() const { return wrap_; }
    // Break lines at any character instead of only at spaces.
    void setLineBreakWithoutSpace(bool on);
    bool isLineBreakWithoutSpace() const { return breakAnywhere_; }
    // Extra space between characters, in points (may be negative).
    void setAdditionalKerning(float k);
    float getAdditionalKerning() const { return kerning_; }
    // Extra space between lines, in points.
    void setLineSpacing(float s);
    float getLineSpacing() const { return lineSpacing_; }

    // ---- colour ----
    // The glyphs' own colour; the node colour (setColor) tints on top of it.
    void setTextColor(const Color4B& c);
    const Color4B& getTextColor() const { return textColor_; }

    // ---- results of the layout ----
    // Font size the text is drawn at (smaller than the configured one after shrinking).
    float getRenderedFontSize() const { return renderedSize_; }
    // Size of the laid-out text itself, whatever the box.
    Size getTextSize() const { return textSize_; }
    const std::vector<std::string>& getLines() const { return lines_; }
    // The rendered picture (rendering it now if needed); null for an empty label.
    Texture2D* getTexture();

    void draw(Renderer& renderer, const Affine& transform) override;

private:
    struct LineBox {
        std::string text;
        float width = 0;
    };
    bool layoutAt(int size, std::vector<LineBox>& lines, Size& textSize) const;
    void relayout();
    void render();
    float effectiveFontSize() const;
    const std::string& effectiveFontFile() const;

    std::string text_;
    TTFConfig ttf_;
    bool systemFont_ = false;
    float systemFontSize_ = 12;
    std::string systemFontName_;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    Overflow overflow_ = Overflow::NONE;
    bool wrap_ = true;
    bool breakAnywhere_ = false;
    float kerning_ = 0;
    float lineSpacing_ = 0;
    Color4B textColor_{255, 255, 255, 255};
    Color4B outlineColor_{0, 0, 0, 255};

    // Layout results.
    std::vector<LineBox> layoutLines_;
    std::vector<std::string> lines_;
    float renderedSize_ = 0;
    Size textSize_;
    bool fontAvailable_ = false;

    // Rendering.
    Texture2D* texture_ = nullptr; // owned
    bool textureDirty_ = true;
    Rect quad_;    // node-space rectangle the texture covers
    Rect uvRect_;  // part of the texture shown (0..1, v from the top)
};

} // namespace eng
