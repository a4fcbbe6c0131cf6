/*
 * Keeps an editable UTF-8 string and mirrors it, or the placeholder, into a child label, while one
 * static pointer names the field that receives typed input. The setters for text and look end in
 * refresh(), which brings the label and this node's content size in line with the stored values.
 * Touch and key listeners turn taps into focus changes and Backspace into deletion; platform text
 * arrives through static handlers that forward it to the focused field. initWithPlaceholder() has
 * to run before the setters, since refresh() uses the label it creates.
 */
#include "engine/scene/TextField.h"

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/FontUtf8.h"

namespace eng {

TextField* TextField::focused_ = nullptr;

namespace {
// Without the platform's video (tests, headless) focus is bookkeeping only.
void setPlatformTextInput(bool on) { setTextInputActive(on); }
} // namespace

TextField* TextField::create(const std::string& placeholder, const std::string& fontFile, float fontSize) {
    auto* f = new TextField();
    if (f->initWithPlaceholder(placeholder, fontFile, fontSize)) {
        f->autorelease();
        return f;
    }
    delete f;
    return nullptr;
}

TextField::~TextField() {
    // Focus is cleared by hand because detachWithIME() would retain, release and hand to the
    // delegate an object already being destroyed.
    if (focused_ == this) {
        focused_ = nullptr;
        setPlatformTextInput(false);
    }
    // The listeners' lambdas hold a raw `this`, so both are removed here; the pointers are null if
    // initialisation never ran.
    for (EventListener* l : {static_cast<EventListener*>(listener_), static_cast<EventListener*>(keyListener_)}) {
        if (!l) continue;
        EventDispatcher::instance().removeEventListener(l);
        l->release();
    }
}

bool TextField::initWithPlaceholder(const std::string& placeholder, const std::string& fontFile, float fontSize) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    placeholder_ = placeholder;
    fontFile_ = fontFile;
    fontSize_ = fontSize;
    label_ = Label::createWithTTF(placeholder, fontFile, fontSize);
    label_->setAnchorPoint(Vec2(0, 0));
    label_->setPosition(0, 0);
    addChild(label_);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->retain();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) {
        bool shown = enabled_;
        // One hidden ancestor is enough to make the field untouchable. A disabled field skips the
        // walk and counts as tapped elsewhere, so it loses the focus.
        for (const Node* n = this; n && shown; n = n->getParent()) shown = n->isVisible();
        touchInside_ = shown && hitTest(t->getLocation());
        if (!touchInside_) {
            // A tap elsewhere ends the editing; the touch goes on to whoever is below.
            detachWithIME();
            return false;
        }
        return true;
    };
    listener_->onTouchEnded = [this](Touch* t, Event*) {
        // Focus needs a touch that both begins and ends inside; enabled_ is read again since it
        // may change during the touch.
        bool inside = touchInside_ && hitTest(t->getLocation());
        touchInside_ = false;
        if (inside && enabled_) attachWithIME();
    };
    listener_->onTouchCancelled = [this](Touch*, Event*) { touchInside_ = false; };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener_, this);

    // Backspace reaches the game as a key (a hardware keyboard and the phone's soft keyboard
    // alike): while this field has the focus it deletes, and no one else sees the key.
    keyListener_ = EventListenerKeyboard::create();
    keyListener_->retain();
    keyListener_->onKeyPressed = [this](KeyCode code, Event* ev) {
        if (code != KeyCode::KEY_BACKSPACE || focused_ != this) return;
        ev->stopPropagation();
        deleteBackward();
    };
    keyListener_->onKeyReleased = [this](KeyCode code, Event* ev) {
        if (code == KeyCode::KEY_BACKSPACE && focused_ == this) ev->stopPropagation();
    };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(keyListener_, this);
    // Applies the placeholder colour and sets the content size that hitTest() measures against.
    refresh();
    return true;
}

size_t TextField::getStringLength() const { return utf8::length(text_); }

void TextField::setString(const std::string& text) {
    text_ = text;
    // Cuts by characters, not bytes: with a limit of 3, "naïve" becomes "naï", which is 4 bytes.
    if (maxLengthEnabled_ && maxLength_ >= 0) text_.resize(utf8::prefixBytes(text_, static_cast<size_t>(maxLength_)));
    refresh();
}

void TextField::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void TextField::setFontName(const std::string& fontFile) {
    fontFile_ = fontFile;
    refresh();
}

void TextField::setFontSize(float size) {
    fontSize_ = size;
    refresh();
}

void TextField::setTextColor(const Color4B& c) {
    textColor_ = c;
    refresh();
}

void TextField::setPlaceHolderColor(const Color4B& c) {
    placeholderColor_ = c;
    refresh();
}

void TextField::setTextAreaSize(const Size& size) {
    areaSize_ = size;
    refresh();
}

void TextField::ignoreContentAdaptWithSize(bool ignore) {
    adaptToContent_ = ignore;
    refresh();
}

void TextField::setTextHorizontalAlignment(TextHAlignment h) {
    hAlign_ = h;
    refresh();
}

void TextField::setTextVerticalAlignment(TextVAlignment v) {
    vAlign_ = v;
    refresh();
}

void TextField::setLineBreakWithoutSpace(bool on) {
    label_->setLineBreakWithoutSpace(on);
    refresh();
}

void TextField::setMaxLengthEnabled(bool on) {
    maxLengthEnabled_ = on;
    // Runs the current text through the limit again. maxLength_ starts at 0, so switching the
    // limit on before setMaxLength() empties the field.
    setString(text_);
}

void TextField::setMaxLength(int chars) {
    // A negative limit becomes 0, meaning no characters at all; insertText() relies on this when
    // it casts to size_t.
    maxLength_ = std::max(0, chars);
    setString(text_);
}

void TextField::refresh() {
    const TTFConfig& cur = label_->getTTFConfig();
    if (cur.fontFilePath != fontFile_ || cur.fontSize != fontSize_) {
        // Copying the current configuration keeps the label's other font settings.
        TTFConfig cfg = cur;
        cfg.fontFilePath = fontFile_;
        cfg.fontSize = fontSize_;
        label_->setTTFConfig(cfg);
    }
    const bool empty = text_.empty();
    label_->setString(empty ? placeholder_ : text_);
    label_->setTextColor(empty ? placeholderColor_ : textColor_);
    // Both sides must be positive: an area of 200 by 0 still sizes the field to its content.
    const bool fixed = !adaptToContent_ && areaSize_.width > 0 && areaSize_.height > 0;
    if (fixed) {
        label_->setOverflow(Label::Overflow::CLAMP);
        // Set before measuring, so the height compared next is that of the text wrapped to this
        // area.
        label_->setDimensions(areaSize_);
        // Once the text is taller than the area, its last lines (where typing goes on) show.
        bool tooTall = label_->getTextSize().height > areaSize_.height;
        label_->setAlignment(hAlign_, tooTall ? TextVAlignment::BOTTOM : vAlign_);
        setContentSize(areaSize_);
    } else {
        label_->setOverflow(Label::Overflow::NONE);
        label_->setDimensions(0, 0);
        label_->setAlignment(hAlign_, vAlign_);
        setContentSize(label_->getContentSize());
    }
}

void TextField::notify(EventType type) {
    if (eventCallback_) {
        // Calls a copy, so a handler may replace the callback through addEventListener() without
        // destroying the function being run.
        EventCallback cb = eventCallback_;
        cb(this, type);
    }
}

void TextField::insertText(const std::string& utf8Text) {
    if (utf8Text.empty()) return;
    size_t br = utf8Text.find_first_of("\r\n");
    // Only the part before the first line break is kept: "ab\ncd" inserts "ab", drops "cd" and
    // then ends the editing.
    std::string ins = br == std::string::npos ? utf8Text : utf8Text.substr(0, br);
    // Holds the field alive in case a delegate or callback releases the last outside reference.
    retain();
    if (!ins.empty() && maxLengthEnabled_) {
        size_t have = utf8::length(text_), max = static_cast<size_t>(maxLength_);
        // With a limit of 5 and 3 characters present, "xyz" is cut to "xy". Testing have >= max
        // first keeps the unsigned subtraction from wrapping.
        ins.resize(have >= max ? 0 : utf8::prefixBytes(ins, max - have));
    }
    // The delegate sees the text already cut to the limit; a refusal skips the insertion, but a
    // line break still ends the editing.
    if (!ins.empty() && (!delegate_ || delegate_->onInsert(this, ins))) {
        text_ += ins;
        refresh();
        notify(EventType::INSERT_TEXT);
    }
    if (br != std::string::npos) detachWithIME();
    release();
}

void TextField::deleteBackward() {
    if (text_.empty()) return;
    retain();
    // Finds where the last character begins, so all its bytes go together: "café" loses two bytes
    // and leaves "caf".
    size_t at = utf8::lastCharStart(text_);
    std::string removed = text_.substr(at);
    text_.erase(at);
    refresh();
    if (delegate_) delegate_->onDelete(this, removed);
    notify(EventType::DELETE_BACKWARD);
    release();
}

void TextField::attachWithIME() {
    if (focused_ == this) return;
    // The previous field finishes its detach notifications, and switches platform input off,
    // before this one takes over and switches it on.
    if (focused_) focused_->detachWithIME();
    focused_ = this;
    detachMark_ = false;
    setPlatformTextInput(true);
    retain();
    if (delegate_) delegate_->onAttach(this);
    notify(EventType::ATTACH_WITH_IME);
    release();
}

void TextField::detachWithIME() {
    if (focused_ != this) return;
    // Cleared before the notifications, so handlers see the field as detached and a nested call
    // returns at once.
    focused_ = nullptr;
    detachMark_ = true;
    setPlatformTextInput(false);
    retain();
    if (delegate_) delegate_->onDetach(this);
    notify(EventType::DETACH_WITH_IME);
    release();
}

bool TextField::hitTest(const Vec2& worldPoint) const {
    Affine t = getNodeToWorldTransform();
    // A node scaled to 0 on an axis has determinant 0 and no inverse, so it counts as not hit.
    if (std::fabs(t.a * t.d - t.b * t.c) < 1e-12f) return false;
    Vec2 p = t.inverse().apply(worldPoint);
    return Rect(0, 0, size_.width, size_.height).containsPoint(p);
}

void TextField::onExit() {
    // A field leaving the stage gives up the focus, otherwise typed text would keep going to it.
    detachWithIME();
    Node::onExit();
}

void TextField::handleTextInput(const std::string& utf8Text) {
    if (focused_) focused_->insertText(utf8Text);
}

void TextField::handleBackspace() {
    if (focused_) focused_->deleteBackward();
}

void TextField::handleEnter() {
    // The lone line break inserts nothing; insertText() just ends the editing.
    if (focused_) focused_->insertText("\n");
}

} // namespace eng
