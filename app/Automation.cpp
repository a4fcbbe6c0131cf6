/*
 * Turns one line of JSON into actions on the running game and one line of JSON in reply.
 * Automation::handle parses the line, opens the reply object, runs the branch that the command
 * names and closes the object. Branches that let time pass go through step, which runs the
 * stepFrame hook and keeps the frame counter that replies report. The state command gathers its
 * answer from the director, the dispatcher, the game's globals and the hooks; the nodes command
 * walks the scene tree. sceneBusy and sceneNotReady answer with a reason in words, an empty string
 * meaning that nothing stands in the way.
 */
#include "app/Automation.h"

#include <cmath>

#include "Classes/gui/ZeltoGUI.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/scene/ZeltoScene.h"
#include "Classes/shell/SceneFlow.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/KeyCode.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TextField.h"
#include "engine/storage/UserDefault.h"

using namespace eng;

namespace {

// The caller has already written the key, so exactly one value must follow. The tests match exact
// types, and what is left is written as a string with its length. A NaN or infinite double goes
// out as 0.0, because rapidjson's writer refuses such numbers by default and the key would be left
// without a value.
void writeValue(JsonWriter& w, const SceneMembers::Value& v) {
    std::visit(
        [&](auto&& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) w.Bool(x);
            else if constexpr (std::is_same_v<T, long long>) w.Int64(x);
            else if constexpr (std::is_same_v<T, double>) w.Double(std::isfinite(x) ? x : 0.0);
            else w.String(x.c_str(), static_cast<rapidjson::SizeType>(x.size()));
        },
        v);
}

void key(JsonWriter& w, const char* k) { w.Key(k); }

} // namespace

// The first obstacle found is returned, so a scene that is both entering and frozen is reported as
// not having begun. A main layer that is not a ZeltoScene skips those two tests and is judged by
// input delivery alone.
std::string sceneBusy() {
    Node* main = Director::getInstance()->getMainLayer();
    if (!main) return "no scene is running";
    std::string name = main->getClassName();
    auto* scene = dynamic_cast<ZeltoScene*>(main);
    if (scene && scene->isEntering()) return name + " has not begun its opening";
    if (scene && scene->frozen) return name + " is still frozen (its opening has not finished)";
    if (!EventDispatcher::instance().isEnabled()) return name + " has input delivery switched off";
    return {};
}

// The class is compared first, since the later reasons would otherwise describe the wrong scene.
// The open dialog is tested here and not in sceneBusy, so a state reply can say ready while a
// dialog is up.
std::string sceneNotReady(const std::string& expected) {
    Node* main = Director::getInstance()->getMainLayer();
    std::string name = main ? main->getClassName() : std::string("no scene");
    if (name != expected) return "the running scene is " + name + ", not " + expected;
    if (std::string busy = sceneBusy(); !busy.empty()) return busy;
    if (ZeltoGUI::CURR_DIALOG != DLG_NONE) return name + " has dialog " + std::to_string(ZeltoGUI::CURR_DIALOG) + " open";
    return {};
}

Automation::Automation(AutomationHooks hooks) : hooks_(std::move(hooks)) {}

// Stops early once the director has ended, so frame_ counts the frames really run and not those
// asked for. The stepFrame hook is called untested and must be set: an empty std::function would
// throw.
void Automation::step(int frames) {
    for (int i = 0; i < frames && !Director::getInstance()->isEnded(); ++i) {
        hooks_.stepFrame();
        ++frame_;
    }
}

// Writes one complete object for n and recurses for its children, so the nesting of the JSON is
// that of the tree. n must not be null.
void writeNodeTree(JsonWriter& w, Node* n) {
    w.StartObject();
    key(w, "class");
    w.String(n->getClassName().c_str());
    key(w, "name");
    w.String(n->getName().c_str());
    key(w, "tag");
    w.Int(n->getTag());
    key(w, "visible");
    w.Bool(n->isVisible());
    key(w, "opacity");
    w.Int(n->getDisplayedOpacity());
    key(w, "z");
    w.Int(n->getLocalZOrder());
    // The box goes out as four numbers in the order x, y, width, height.
    Rect b = n->getWorldBoundingBox();
    key(w, "bbox");
    w.StartArray();
    w.Double(b.origin.x);
    w.Double(b.origin.y);
    w.Double(b.size.width);
    w.Double(b.size.height);
    w.EndArray();
    if (auto* label = dynamic_cast<Label*>(n)) {
        key(w, "text");
        w.String(label->getString().c_str());
    } else if (auto* field = dynamic_cast<TextField*>(n)) {
        key(w, "text");
        w.String(field->getString().c_str());
    }
    key(w, "children");
    w.StartArray();
    for (Node* c : n->getChildren()) writeNodeTree(w, c);
    w.EndArray();
    w.EndObject();
}

// Adds keys to an object the caller has already opened and does not close it. It is not a pure
// query: the event hooks at the end hand over what they have gathered, so asking twice in a row
// gives the second reply no old events.
void Automation::writeState(JsonWriter& w) {
    auto* director = Director::getInstance();
    Node* main = director->getMainLayer();
    key(w, "scene");
    w.String(main ? main->getClassName().c_str() : "");
    key(w, "frame");
    w.Uint64(frame_);
    std::string busy = sceneBusy();
    key(w, "ready");
    w.Bool(busy.empty());
    if (!busy.empty()) {
        key(w, "notReady");
        w.String(busy.c_str());
    }
    key(w, "textures");
    w.StartObject();
    key(w, "count");
    w.Uint64(TextureCache::instance().size());
    key(w, "bytes");
    w.Uint64(TextureCache::instance().decodedBytes());
    w.EndObject();
    key(w, "dialog");
    w.StartObject();
    key(w, "current");
    w.Int(ZeltoGUI::CURR_DIALOG);
    key(w, "previous");
    w.Int(ZeltoGUI::PREV_DIALOG);
    w.EndObject();
    key(w, "globals");
    w.StartObject();
    key(w, "winSize");
    w.StartArray();
    w.Double(GlobalVar::winSize.width);
    w.Double(GlobalVar::winSize.height);
    w.EndArray();
    key(w, "relativeSize");
    w.StartArray();
    w.Double(GlobalVar::relativeSize.x);
    w.Double(GlobalVar::relativeSize.y);
    w.EndArray();
    key(w, "language");
    w.Int(GlobalVar::language);
    key(w, "ID_ROBOT");
    w.Int(CustomVar::ID_ROBOT);
    key(w, "ID_SOLDER");
    w.Int(CustomVar::ID_SOLDER);
    key(w, "inputEnabled");
    w.Bool(EventDispatcher::instance().isEnabled());
    w.EndObject();
    // Touch listeners by node, for diagnosing input that goes nowhere.
    key(w, "touchListeners");
    w.StartArray();
    // Listeners of other types are skipped. One without a node is still listed, with an empty
    // class name and running false.
    for (EventListener* l : EventDispatcher::instance().listeners()) {
        if (l->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) continue;
        w.StartObject();
        key(w, "node");
        Node* n = l->getAssociatedNode();
        w.String(n ? n->getClassName().c_str() : "");
        key(w, "paused");
        w.Bool(l->isPaused());
        key(w, "enabled");
        w.Bool(l->isEnabled());
        key(w, "running");
        w.Bool(n && n->isRunning());
        w.EndObject();
    }
    w.EndArray();
    key(w, "members");
    w.StartObject();
    // The cast gives null for a missing main layer as well as for one of another class; members is
    // then an empty object, so the key is there either way.
    if (auto* scene = dynamic_cast<ZeltoScene*>(main)) {
        SceneMembers m;
        scene->describeMembers(m);
        for (auto& [name, value] : m.items) {
            w.Key(name.c_str());
            writeValue(w, value);
        }
    }
    w.EndObject();
    key(w, "userdata");
    w.StartObject();
    // Booleans and integers share the entry's field i, and the type decides how it is written.
    for (auto& e : UserDefault::getInstance()->allEntries()) {
        w.Key(e.key.c_str());
        switch (e.type) {
        case UserDefault::Type::BOOL: w.Bool(e.i != 0); break;
        case UserDefault::Type::INT: w.Int64(e.i); break;
        case UserDefault::Type::FLOAT: w.Double(e.f); break;
        case UserDefault::Type::STRING: w.String(e.s.c_str()); break;
        }
    }
    w.EndObject();
    key(w, "events");
    w.StartObject();
    // Pointers to the hooks avoid copying them. Each key needs one value after it, so a hook that
    // is not set is replaced by an empty array.
    const std::pair<const char*, std::function<void(JsonWriter&)>*> sources[] = {
        {"analytics", &hooks_.analytics}, {"audio", &hooks_.audio}, {"http", &hooks_.http},
        {"host", &hooks_.host},           {"log", &hooks_.log}};
    for (auto& [name, fn] : sources) {
        w.Key(name);
        if (*fn) {
            (*fn)(w);
        } else {
            w.StartArray();
            w.EndArray();
        }
    }
    w.EndObject();
}

// The reply is begun as a success and each branch appends its own keys to the open object. A
// branch that fails returns through fail, which throws that beginning away.
std::string Automation::handle(const std::string& line, bool& quit) {
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    // The buffer may already hold a half-written success reply, so it is cleared, and a fresh
    // writer is used because w still believes it is inside an object.
    auto fail = [&](const std::string& why) {
        buf.Clear();
        JsonWriter e(buf);
        e.StartObject();
        e.Key("ok");
        e.Bool(false);
        e.Key("error");
        e.String(why.c_str());
        e.EndObject();
        return std::string(buf.GetString(), buf.GetSize());
    };
    rapidjson::Document d;
    d.Parse(line.c_str(), line.size());
    if (d.HasParseError() || !d.IsObject()) return fail("bad JSON");
    // Membership is tested before indexing, because rapidjson asserts when operator[] names a
    // missing member.
    if (!d.HasMember("cmd") || !d["cmd"].IsString()) return fail("missing cmd");
    std::string cmd = d["cmd"].GetString();
    // Leaves out untouched when the member is absent or not a number, so the value the caller set
    // beforehand serves as the default.
    auto num = [&](const char* k, double& out) {
        if (!d.HasMember(k) || !d[k].IsNumber()) return false;
        out = d[k].GetDouble();
        return true;
    };
    auto* director = Director::getInstance();
    auto& dispatcher = EventDispatcher::instance();

    w.StartObject();
    w.Key("ok");
    w.Bool(true);
    if (cmd == "advance") {
        double frames = 0, seconds = 0;
        // When both are given, frames wins and seconds is not read. The upper limits keep the
        // count well inside an int: 100000 seconds make 6000000 frames.
        if (num("frames", frames)) {
            if (frames < 0 || frames > 10000000) return fail("bad frames");
        } else if (num("seconds", seconds)) {
            if (seconds < 0 || seconds > 100000) return fail("bad seconds");
            // Rounding picks the nearest frame: 0.33 seconds give 19.8 and so 20 frames, where the
            // cast below alone would cut to 19.
            frames = std::round(seconds * 60.0);
        } else {
            return fail("advance needs frames or seconds");
        }
        step(static_cast<int>(frames));
        w.Key("frame");
        w.Uint64(frame_);
        w.Key("time");
        w.Double(static_cast<double>(frame_) / 60.0);
    } else if (cmd == "touch") {
        double id = 0, x = 0, y = 0;
        if (!d.HasMember("phase") || !d["phase"].IsString() || !num("x", x) || !num("y", y))
            return fail("touch needs phase, x, y");
        // The result is ignored on purpose: without an id the touch keeps id 0, the one tap uses.
        num("id", id);
        std::string phase = d["phase"].GetString();
        TouchPhase p;
        if (phase == "down") p = TouchPhase::BEGAN;
        else if (phase == "move") p = TouchPhase::MOVED;
        else if (phase == "up") p = TouchPhase::ENDED;
        else if (phase == "cancel") p = TouchPhase::CANCELLED;
        else return fail("bad phase");
        dispatcher.dispatchTouch(p, static_cast<int>(id), Vec2(static_cast<float>(x), static_cast<float>(y)));
    } else if (cmd == "tap") {
        double x = 0, y = 0;
        if (!num("x", x) || !num("y", y)) return fail("tap needs x, y");
        Vec2 p(static_cast<float>(x), static_cast<float>(y));
        dispatcher.dispatchTouch(TouchPhase::BEGAN, 0, p);
        // One frame runs between down and up, so the game gets to update while the finger is down,
        // and a tap moves the frame counter by one.
        step(1);
        dispatcher.dispatchTouch(TouchPhase::ENDED, 0, p);
        w.Key("frame");
        w.Uint64(frame_);
    } else if (cmd == "key") {
        double code = 0;
        if (!num("code", code)) return fail("key needs code");
        std::string phase = d.HasMember("phase") && d["phase"].IsString() ? d["phase"].GetString() : "both";
        auto k = static_cast<KeyCode>(static_cast<int>(code));
        // With "both", press and release follow each other with no frame between. An unknown phase
        // matches neither test, so nothing has been sent when it is refused below.
        if (phase == "press" || phase == "both") dispatcher.dispatchKey(k, true);
        if (phase == "release" || phase == "both") dispatcher.dispatchKey(k, false);
        if (phase != "press" && phase != "release" && phase != "both") return fail("bad phase");
    } else if (cmd == "text") {
        if (!d.HasMember("value") || !d["value"].IsString()) return fail("text needs value");
        if (!TextField::getFocused()) return fail("no focused text field");
        TextField::handleTextInput(d["value"].GetString());
    } else if (cmd == "state") {
        writeState(w);
    } else if (cmd == "nodes") {
        w.Key("tree");
        if (Scene* s = director->getRunningScene()) writeNodeTree(w, s);
        else w.Null();
    } else if (cmd == "screenshot") {
        if (!d.HasMember("path") || !d["path"].IsString()) return fail("screenshot needs path");
        // A hook that is not set and one that returns false give the same error.
        if (!hooks_.screenshot || !hooks_.screenshot(d["path"].GetString())) return fail("screenshot failed");
    } else if (cmd == "goto") {
        // Developers and tests: replace the running scene by a scene of the flow table (by its
        // class name), as its caller would after the curtain; the game's globals (the chosen
        // robot) stay as they are ("board" sets the circuit board that step 2 would have chosen).
        if (!d.HasMember("scene") || !d["scene"].IsString()) return fail("goto needs scene");
        double board = 0;
        // The board is stored before the scene is created, so the new scene can already read it
        // while it is being made.
        if (num("board", board)) {
            if (board < 0 || board > 2) return fail("bad board");
            CustomVar::ID_SOLDER = static_cast<int>(board);
        }
        const SceneRoute* r = SceneFlow::findByClass(d["scene"].GetString());
        if (!r) return fail(std::string("no scene ") + d["scene"].GetString() + " in this build");
        // The new scene is made before the old one is touched, so a failure here leaves the
        // running scene in place.
        Scene* next = SceneFlow::create(r->id);
        if (!next) return fail("the scene could not be made");
        // The running scene goes at once, with whatever it had under way: a curtain closing
        // (whose continuation would load its successor in the next frame), a curtain opening or
        // a dialog closing (whose end would switch input back on). The jump then leaves input
        // as a finished curtain does.
        if (Scene* old = director->getRunningScene()) old->cleanup();
        ZeltoGUI::cancelTransition();
        director->replaceScene(next);
        // One frame runs before the reply, so the counter in the next state is one higher.
        step(1);
    } else if (cmd == "quit") {
        // The caller still gets this reply to send; the flag ends its loop afterwards.
        quit = true;
    } else {
        return fail("unknown command: " + cmd);
    }
    // Tested after the command, since a frame stepped by it may have ended the director.
    if (director->isEnded()) {
        w.Key("ended");
        w.Bool(true);
    }
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize());
}
