#pragma once
// An editable text box. It shows the placeholder (in its own colour) while empty, else the
// text; with a fixed area size the text wraps inside it. A tap on the field gives it the
// keyboard focus (one field at a time), a tap elsewhere takes it away. Typed text reaches the
// focused field through the static entry points the platform layer calls (handleTextInput,
// handleBackspace, handleEnter); a Backspace key press deletes in the focused field. Focus starts and stops the platform's text input, which also brings up the
// on-screen keyboard where the platform has one.
//
// With the length limit on, the text never holds more than the limit in characters (code
// points): an insertion that would pass it is cut at a character boundary, one that does not
// fit at all is dropped without a notification.
#include <functional>
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Node.h"

namespace eng {

class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class TextField;
class Touch;

// Hooks for edits and focus changes; every method has a do-nothing default.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // Before `text` is inserted; returning false refuses it.
    virtual bool onInsert(TextField* field, const std::string& text) { return true; }
    // After `text` (the removed character) was deleted.
    virtual void onDelete(TextField* field, const std::string& text) {}
    virtual void onAttach(TextField* field) {}
    virtual void onDetach(TextField* field) {}
};

class TextField : public Node {
public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using EventCallback = std::function<void(TextField*, EventType)>;

    static TextField* create(const std::string& placeholder, const std::string& fontFile, float fontSize);
    ~TextField() override;

    bool initWithPlaceholder(const std::string& placeholder, const std::string& fontFile, float fontSize);

    // ---- content ----
    // Sets the text directly (no notifications); the limit applies.
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Characters (code points), not bytes.
    size_t getStringLength() const;
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }

    // ---- look ----
    void setFontName(const std::string& fontFile);
    const std::string& getFontName() const { return fontFile_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setTextColor(const Color4B& c);
    const Color4B& getTextColor() const { return textColor_; }
    void setPlaceHolderColor(const Color4B& c);
    void setPlaceHolderColor(const Color3B& c) { setPlaceHolderColor(Color4B(c, 255)); }
    const Color4B& getPlaceHolderColor() const { return placeholderColor_; }
    // A fixed area: the field keeps this size and wraps its text inside. Without it the field
    // takes the size of what it shows.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return areaSize_; }
    // false: keep the area size set with setTextAreaSize; true: adapt to the content.
    void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return adaptToContent_; }
    void setTextHorizontalAlignment(TextHAlignment h);
    void setTextVerticalAlignment(TextVAlignment v);
    // Break lines at any character, not only at spaces.
    void setLineBreakWithoutSpace(bool on);

    // ---- limit ----
    void setMaxLengthEnabled(bool on);
    bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
    void setMaxLength(int chars);
    int getMaxLength() const { return maxLength_; }

    // ---- edits and focus ----
    void setDelegate(TextFieldDelegate* d) { delegate_ = d; }
    TextFieldDelegate* getDelegate() const { return delegate_; }
    void addEventListener(EventCallback cb) { eventCallback_ = std::move(cb); }
    // Inserts at the end (the focused field's input goes here); a line break ends the editing.
    void insertText(const std::string& utf8);
    // Removes the last character.
    void deleteBackward();
    void attachWithIME();
    void detachWithIME();
    bool isAttachedWithIME() const { return focused_ == this; }
    // Set when the field lost the focus; the owner may clear it.
    void setDetachWithIME(bool on) { detachMark_ = on; }
    bool getDetachWithIME() const { return detachMark_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    // ---- platform entry ----
    static TextField* getFocused() { return focused_; }
    static void handleTextInput(const std::string& utf8);
    static void handleBackspace();
    static void handleEnter();

    // The label showing the text or the placeholder.
    Label* getRenderer() const { return label_; }
    bool hitTest(const Vec2& worldPoint) const;

    void onExit() override;

private:
    TextField() = default;
    void refresh();
    void notify(EventType type);

    static TextField* focused_;

    Label* label_ = nullptr; // child
    EventListenerTouchOneByOne* listener_ = nullptr; // retained
    EventListenerKeyboard* keyListener_ = nullptr;   // retained
    TextFieldDelegate* delegate_ = nullptr;
    EventCallback eventCallback_;
    std::string text_, placeholder_, fontFile_;
    float fontSize_ = 12;
    Color4B textColor_{255, 255, 255, 255};
    Color4B placeholderColor_{166, 166, 166, 255};
    Size areaSize_;
    bool adaptToContent_ = true;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    bool maxLengthEnabled_ = false;
    int maxLength_ = 0;
    bool detachMark_ = false;
    bool enabled_ = true;
    bool touchInside_ = false;
};

} // namespace eng
