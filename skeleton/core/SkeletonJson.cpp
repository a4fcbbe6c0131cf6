/*
 * Turns the JSON text of a skeleton into a SkeletonData. readSkeletonData makes a fresh Reader per
 * call; the Reader parses the text in place, reads bones, slots, constraints, skins and events in
 * that order, because later parts look up earlier ones by name, and then the animations, which
 * refer to all of them. Helpers that meet bad input throw a Failure, which readSkeletonData turns
 * into an error text and a null result. Parts and timelines the reader does not know are counted
 * instead and come out as warnings. Lengths are multiplied by the scale while they are read, so
 * the finished data needs no scaling later.
 */
#include "skeleton/core/SkeletonJson.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "skeleton/core/AtlasAttachmentLoader.h"
#include "skeleton/core/AttachmentTimelines.h"
#include "skeleton/core/BoundingBoxAttachment.h"
#include "skeleton/core/ClippingAttachment.h"
#include "skeleton/core/ConstraintTimelines.h"
#include "skeleton/core/JsonTape.h"
#include "skeleton/core/Log.h"
#include "skeleton/core/MeshAttachment.h"
#include "skeleton/core/PathAttachment.h"
#include "skeleton/core/PointAttachment.h"
#include "skeleton/core/RegionAttachment.h"
#include "skeleton/core/SkeletonData.h"

namespace skel {

namespace {

using Value = json::Value;

// The one exception type the reading code throws itself. read() catches it during the streamed
// attempt and drops it; readSkeletonData catches it for good and keeps the message as the error
// text.
struct Failure {
    std::string message;
};

// Being noreturn, it can end a function that must give a value: parseTransformMode and
// constraintIndex finish with it and need no return after it.
[[noreturn]] void fail(std::string message) { throw Failure{std::move(message)}; }

// Inclusive limit on a clipping attachment's vertexCount: 256 loads, 257 fails.
constexpr long long kMaxClipVertices = 256;

// One reader for the whole process, shared by all SkeletonJson objects. Being a local static it is
// built on first use, so it can be set from another file's static initialiser, and the returned
// reference is what setFileReader assigns to.
SkeletonJson::FileReader& fileReader() {
    static SkeletonJson::FileReader reader;
    return reader;
}

// ---- typed access: absent or null members take the default, wrong types fail ----

inline const Value* member(const Value& obj, std::string_view key) {
    // A member holding null also counts as absent where presence alone picks the format, as with
    // mixRotate in the constraint readers.
    const Value* v = obj.find(key);
    return v && !v->IsNull() ? v : nullptr;
}

// Kept out of line and marked cold so that the many inlined copies of toFloat hold only a call. It
// is reached when one of toFloat's two conditions fails, and the test here finds out which, to
// word the error.
[[noreturn, gnu::noinline, gnu::cold]] void badFloat(const Value& v, const char* what) {
    if (!v.IsNumber()) fail(std::string(what) + " is not a number");
    fail(std::string(what) + " is out of range");
}

// Inline: it runs for nearly every number of a file. NaN and infinities fail the comparison.
inline float toFloat(const Value& v, const char* what) {
    // Compared as a double before narrowing, because converting a double beyond float's range is
    // undefined behaviour: 3e38 passes, 1e39 goes to badFloat.
    if (v.IsNumber() && std::fabs(v.GetDouble()) <= FLT_MAX) return static_cast<float>(v.GetDouble());
    badFloat(v, what);
}

// The key does double duty, as the member to look up and as the name in the error text.
inline float num(const Value& obj, const char* key, float def) {
    const Value* v = member(obj, key);
    return v ? toFloat(*v, key) : def;
}

// Both bounds are inclusive. A number written as 3.0 is accepted as 3, while 2.5 fails.
long long toInt(const Value& v, const char* what, long long lo, long long hi) {
    if (!v.IsNumber()) fail(std::string(what) + " is not a number");
    double d = v.GetDouble();
    // Written as a negated "inside the range" so that a NaN, for which both comparisons are false,
    // fails as well. The range must be tested before the cast below, since casting a double that
    // does not fit is undefined.
    if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) || d != std::floor(d))
        fail(std::string(what) + " is not a whole number in range");
    return static_cast<long long>(d);
}

// The bounds apply to a number the file holds; the default is handed back without a check.
long long integer(const Value& obj, const char* key, long long def, long long lo, long long hi) {
    const Value* v = member(obj, key);
    return v ? toInt(*v, key, lo, hi) : def;
}

// Strict about the type: 1 or "true" in the file is an error rather than a yes.
bool boolean(const Value& obj, const char* key, bool def) {
    const Value* v = member(obj, key);
    if (!v) return def;
    if (!v->IsBool()) fail(std::string(key) + " is not true or false");
    return v->GetBool();
}

// False when absent or null.
bool str(const Value& obj, const char* key, std::string_view& out) {
    const Value* v = member(obj, key);
    if (!v) return false;
    if (!v->IsString()) fail(std::string(key) + " is not a text");
    // The view points into the parsed text, not into a copy. Whatever has to outlive the read must
    // be copied into a std::string, as the assignments to data_ do. The explicit length keeps a
    // text with a zero character in it whole.
    out = std::string_view(v->GetString(), v->GetStringLength());
    return true;
}

// May hand back `def` itself, so the text behind it must live as long as the result is used.
// Passing a local string such as the attachment key is fine; a temporary would dangle after the
// full expression.
std::string_view strOr(const Value& obj, const char* key, std::string_view def) {
    std::string_view s;
    return str(obj, key, s) ? s : def;
}

template <class... Parts> std::string joined(const Parts&... parts) {
    std::string s;
    (s.append(std::string_view(parts)), ...);
    return s;
}

// The texts of `what` are only put together when it fails.
template <class... Parts> const Value& requireObject(const Value& v, const Parts&... what) {
    if (!v.IsObject()) fail(joined(what...) + " is not an object");
    return v;
}

// Null means absent; any other type than a list throws. A caller that gets a pointer can walk it
// without testing the type again.
const Value* optArray(const Value& obj, const char* key) {
    const Value* v = member(obj, key);
    if (v && !v->IsArray()) fail(std::string(key) + " is not a list");
    return v;
}

const Value* optObject(const Value& obj, const char* key) {
    const Value* v = member(obj, key);
    if (v && !v->IsObject()) fail(std::string(key) + " is not an object");
    return v;
}

// Serves member names and text entries of lists alike. The value must be a text, so callers that
// walk a list check IsString first. The view has the lifetime of the parsed text.
std::string_view nameOf(const Value& m) { return std::string_view(m.GetString(), m.GetStringLength()); }

Color readColor(const Value& obj, const char* key, const Color& def, bool withAlpha) {
    std::string_view s;
    if (!str(obj, key, s)) return def;
    Color c = def;
    if (!Color::parseHex(s, c, withAlpha)) fail(std::string("bad colour in ") + key + ": " + std::string(s));
    // Without alpha in the text, the alpha comes from the default whatever the parser left in it:
    // a dark colour read with Color(0, 0, 0, 1) ends with alpha 1.
    if (!withAlpha) c.a = def.a;
    return c;
}

// Brings an angle into -180..180, both ends included: 350 becomes -10, -190 becomes 170, and 730
// becomes 10 after fmod. Since fmod keeps the sign and leaves less than a full turn, a single
// correction by 360 is enough.
float wrap180(float degrees) {
    // fmod leaves anything under a full turn as it is.
    if (!(std::fabs(degrees) < 360.0f)) degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    else if (degrees < -180) degrees += 360;
    return degrees;
}

// A linked mesh waiting for its parent, which may sit in a skin that is read later. `mesh` is
// borrowed from the attachment the skin owns; `skin`, `slotIndex` and `parent` say where to look
// the parent up. The texts are copies, so they do not depend on the parsed buffer.
struct LinkedMesh {
    MeshAttachment* mesh;
    std::string skin;
    int slotIndex;
    std::string parent;
    bool inheritTimelines;
};

// Holds the state of a single read: the data being built, the name indexes, the format flags and
// the links still open. The read methods append to data_ and depend on what earlier ones put
// there, so they cannot be called in another order or twice without reset().
class Reader {
public:
    Reader(AttachmentLoader* loader, float scale) : loader_(loader), scale_(scale) {}

    std::unique_ptr<SkeletonData> read(std::string_view json) {
        // Tested before the text is copied, so an oversized input is refused without taking more
        // memory.
        if (json.size() > SkeletonJson::kMaxInputBytes)
            fail("skeleton file too large: " + std::to_string(json.size()) + " bytes (at most " +
                 std::to_string(SkeletonJson::kMaxInputBytes) + ")");
        // Parsed in place in a copy: names and texts then point into it instead of being copied
        // one by one. Iterative, so deep nesting cannot exhaust the stack. Exports put the
        // animations (nearly all of a file) last: they are then read as they are parsed, while
        // their part of the text and the tape is still in the cache. When anything follows them,
        // or anything fails on the way, the whole file is read again the plain way below (parsed
        // whole, then read part by part), which gives the same data and the errors in their
        // usual order: a JSON error first, then the parts in order.
        buffer_.assign(json.data(), json.size());
        // Its values point into buffer_, so buffer_ may only be refilled once nothing from the
        // last parse is in use.
        json::Document tape;
        {
            // Connects the parser to the Reader: begin() reads the other parts from the root
            // before the first animation, since animations look up bones, slots, skins and events;
            // member() then reads one animation at a time.
            struct Animations : json::Streamer {
                Reader& r;
                bool begun = false;
                explicit Animations(Reader& reader) : r(reader) {}
                bool begin(const Value& root) override {
                    // Separates two outcomes after a good parse: false means no animation was
                    // handed over, so the tape can still be read as a whole.
                    begun = true;
                    r.readParts(root);
                    return true;
                }
                void member(const Value& name, const Value& value) override {
                    r.readAnimation(value, std::string(nameOf(name)));
                }
            } animations(*this);
            bool parsed = false;
            try {
                parsed = tape.parse(buffer_.data(), buffer_.size(), "animations", animations);
            } catch (const Failure&) {
            }
            // The streamed result counts only if the text parsed to its end and nothing came after
            // the animations. The check for unknown parts can wait until now, because unsupported_
            // is sorted by name and the order of counting does not show.
            if (parsed && animations.begun && !tape.streamedNotLast()) {
                checkParts(tape.root());
                // data_ is a member, so it has to be moved out explicitly; a unique_ptr member is
                // not moved by a plain return.
                return std::move(data_);
            }
            // begin() has not run here, so the Reader is still in its first state and no reset is
            // needed.
            if (parsed && !animations.begun) return readAll(tape.root()); // nothing was streamed
            // The failed attempt may have left bones, skins and open links behind, and parsing in
            // place has changed the text. Both have to be fresh before the second pass, or parts
            // would be added twice.
            reset();
            buffer_.assign(json.data(), json.size());
        }
        // The plain pass: the whole text is parsed before any part is read, so a syntax error late
        // in the text is reported ahead of a bad bone near its start.
        if (!tape.parse(buffer_.data(), buffer_.size())) {
            // Malformed: RapidJSON's reader on the same text says where and why.
            buffer_.assign(json.data(), json.size());
            // The handler ignores all it is given; only the parse result matters. The stream reads
            // up to a terminating zero, which std::string keeps behind its text.
            rapidjson::BaseReaderHandler<> ignore;
            rapidjson::Reader reader;
            rapidjson::InsituStringStream in(buffer_.data());
            rapidjson::ParseResult r = reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag>(in, ignore);
            if (r.IsError())
                fail("invalid JSON at offset " + std::to_string(r.Offset()) + ": " + rapidjson::GetParseError_En(r.Code()));
            // Reached when RapidJSON accepts a text the tape parser refused. There is no usable
            // tape then, so the read still has to fail, just without a position.
            fail("invalid JSON");
        }
        return readAll(tape.root());
    }

    // What the file has that this runtime does not play, one entry per kind.
    const std::map<std::string, int>& unsupported() const { return unsupported_; }

private:
    // Makes the Reader ready for a second attempt. linked_ holds pointers into meshes that data_
    // owns and the indexes hold views of names, so they are emptied before data_ goes.
    // percentCurve_ needs clearing too: a failure inside a deform's curves leaves it set, and
    // later curves would be read wrongly.
    void reset() {
        boneIndex_.clear();
        slotIndex_.clear();
        linked_.clear();
        unsupported_.clear();
        data_.reset();
        version4_ = percentCurve_ = false;
    }

    // Reads a fully parsed document. Animations come last, wherever they stand in the text,
    // because their timelines refer to the parts read before them.
    std::unique_ptr<SkeletonData> readAll(const Value& doc) {
        readParts(doc);
        checkParts(doc);
        if (const Value* anims = optObject(doc, "animations"))
            for (const auto& m : anims->GetObject()) readAnimation(m.value, std::string(nameOf(m.name)));
        return std::move(data_);
    }

    // Everything but the animations.
    void readParts(const Value& doc) {
        requireObject(doc, "the document");
        data_ = std::make_unique<SkeletonData>();

        // Positions and sizes are scaled, while fps is a rate and stays as written. A document
        // without this object keeps the defaults of SkeletonData.
        if (const Value* sk = optObject(doc, "skeleton")) {
            data_->hash = std::string(strOr(*sk, "hash", ""));
            data_->version = std::string(strOr(*sk, "spine", ""));
            data_->x = num(*sk, "x", 0) * scale_;
            data_->y = num(*sk, "y", 0) * scale_;
            data_->width = num(*sk, "width", 0) * scale_;
            data_->height = num(*sk, "height", 0) * scale_;
            data_->fps = num(*sk, "fps", 30);
            data_->imagesPath = std::string(strOr(*sk, "images", ""));
        }
        // Fetched without a type check, because an object and a list are both valid and the choice
        // between them helps to pick the format below.
        const Value* skins = member(doc, "skins");
        if (!data_->version.empty()) {
            // atoi reads the leading digits only: "3.8.99" gives 3 and "4.1.17" gives 4, and a
            // text that starts with no number gives 0, the older format.
            version4_ = std::atoi(data_->version.c_str()) >= 4;
        } else {
            // With no version given, the shape of skins decides. The flag has to be settled before
            // the constraints, linked meshes and curves are read, as it chooses their member names
            // and number layout.
            version4_ = skins && skins->IsArray();
        }

        // The order matters: slots name bones, path constraints name slots, and newer skins list
        // bones and constraints. Linked meshes can be joined only when all skins are there, and
        // event keys in the animations need the events.
        readBones(doc);
        readSlots(doc);
        readIk(doc);
        readTransform(doc);
        readPath(doc);
        readPhysics(doc);
        if (skins) readSkins(*skins);
        resolveLinkedMeshes();
        readEvents(doc);
    }

    // Only counts what it does not know; an extra part does not fail the load. A new top-level
    // part needs its name added here besides a call in readParts.
    void checkParts(const Value& doc) {
        for (const auto& m : doc.GetObject()) {
            std::string_view key = nameOf(m.name);
            if (key != "skeleton" && key != "bones" && key != "slots" && key != "ik" && key != "transform" &&
                key != "path" && key != "physics" && key != "skins" && key != "events" && key != "animations")
                unsupported("part " + std::string(key));
        }
    }

    // ---- bones and slots ----

    void readBones(const Value& doc) {
        // A file without bones is accepted here, but then any slot or constraint naming one fails.
        const Value* bones = optArray(doc, "bones");
        if (!bones) return;
        for (const auto& b : bones->GetArray()) {
            requireObject(b, "a bone");
            std::string_view name;
            if (!str(b, "name", name)) fail("a bone has no name");
            BoneData* parent = nullptr;
            std::string_view parentName;
            if (str(b, "parent", parentName)) {
                // Searches only the bones read so far, so a parent listed after its child fails.
                // This gives the list its parents-first order and rules out a circle of parents.
                auto it = boneIndex_.find(parentName);
                if (it == boneIndex_.end()) fail("parent bone not found: " + std::string(parentName));
                parent = data_->bones[it->second].get();
            }
            // The index equals the place in data_->bones, so an index found by name can be used on
            // the vector directly.
            int index = static_cast<int>(data_->bones.size());
            auto bd = std::make_unique<BoneData>(index, std::string(name), parent);
            bd->length = num(b, "length", 0) * scale_;
            bd->x = num(b, "x", 0) * scale_;
            bd->y = num(b, "y", 0) * scale_;
            bd->rotation = num(b, "rotation", 0);
            bd->scaleX = num(b, "scaleX", 1);
            bd->scaleY = num(b, "scaleY", 1);
            bd->shearX = num(b, "shearX", 0);
            bd->shearY = num(b, "shearY", 0);
            bd->skinRequired = boolean(b, "skin", false);
            std::string_view mode;
            // "transform" is tried first and "inherit" only when it is absent. Both names lead to
            // the same set of modes.
            if (str(b, "transform", mode) || str(b, "inherit", mode)) {
                bd->transformMode = parseTransformMode(mode);
            } else {
                // The oldest exports name the two inherited parts separately.
                bool inheritRotation = boolean(b, "inheritRotation", true);
                bool inheritScale = boolean(b, "inheritScale", true);
                // Both flags default to true, and then nothing is assigned: the bone keeps the
                // mode BoneData starts with. Rotation off alone gives NoRotationOrReflection,
                // scale off alone gives NoScale.
                if (!inheritRotation && !inheritScale) bd->transformMode = TransformMode::OnlyTranslation;
                else if (!inheritRotation) bd->transformMode = TransformMode::NoRotationOrReflection;
                else if (!inheritScale) bd->transformMode = TransformMode::NoScale;
            }
            // The key is a view of the name inside the BoneData, which stays where it is when the
            // unique_ptr moves into the list. emplace keeps an existing entry, so with a repeated
            // name the first bone is the one found, as in SkeletonData::findBone.
            boneIndex_.emplace(bd->getName(), index);
            data_->bones.push_back(std::move(bd));
        }
    }

    // Shared by the bones' setup and the inherit timeline. The match is exact, including case, and
    // an unknown name fails instead of falling back to normal.
    static TransformMode parseTransformMode(std::string_view s) {
        if (s == "normal") return TransformMode::Normal;
        if (s == "onlyTranslation") return TransformMode::OnlyTranslation;
        if (s == "noRotationOrReflection") return TransformMode::NoRotationOrReflection;
        if (s == "noScale") return TransformMode::NoScale;
        if (s == "noScaleOrReflection") return TransformMode::NoScaleOrReflection;
        fail("unknown bone transform: " + std::string(s));
    }

    void readSlots(const Value& doc) {
        const Value* slots = optArray(doc, "slots");
        if (!slots) return;
        for (const auto& s : slots->GetArray()) {
            requireObject(s, "a slot");
            std::string_view name, boneName;
            if (!str(s, "name", name)) fail("a slot has no name");
            if (!str(s, "bone", boneName)) fail("slot " + std::string(name) + " has no bone");
            // Needs the index that readBones filled; a slot cannot exist without its bone.
            auto it = boneIndex_.find(boneName);
            if (it == boneIndex_.end()) fail("slot bone not found: " + std::string(boneName));
            int index = static_cast<int>(data_->slots.size());
            auto sd = std::make_unique<SlotData>(index, std::string(name), data_->bones[it->second].get());
            sd->color = readColor(s, "color", Color(), true);
            // Presence is asked separately because readColor gives the same black for an absent
            // colour and for one written as black, and only the second turns on two-colour
            // tinting.
            if (member(s, "dark")) {
                sd->darkColor = readColor(s, "dark", Color(0, 0, 0, 1), false);
                sd->hasDarkColor = true;
            }
            // Kept as a name and not looked up, since the skins that hold the attachments are read
            // later. It is empty when the slot names none.
            sd->attachmentName = std::string(strOr(s, "attachment", ""));
            std::string_view blend;
            // With no blend given, the slot keeps the mode SlotData starts with.
            if (str(s, "blend", blend)) {
                if (blend == "normal") sd->blendMode = BlendMode::Normal;
                else if (blend == "additive") sd->blendMode = BlendMode::Additive;
                else if (blend == "multiply") sd->blendMode = BlendMode::Multiply;
                else if (blend == "screen") sd->blendMode = BlendMode::Screen;
                else fail("unknown blend mode: " + std::string(blend));
            }
            slotIndex_.emplace(sd->getName(), index);
            data_->slots.push_back(std::move(sd));
        }
    }

    // Unlike the find methods of SkeletonData it throws for an unknown name, so callers can index
    // with the result at once. The hash index makes it cheap enough to call for each timeline and
    // offset.
    int findSlot(std::string_view name) const {
        auto it = slotIndex_.find(name);
        if (it == slotIndex_.end()) fail("slot not found: " + std::string(name));
        return it->second;
    }

    // The counterpart for bones: throws rather than giving -1, so data_->bones[findBone(name)]
    // needs no check.
    int findBone(std::string_view name) const {
        auto it = boneIndex_.find(name);
        if (it == boneIndex_.end()) fail("bone not found: " + std::string(name));
        return it->second;
    }

    // ---- constraints ----

    // The parts every constraint has; fails on a duplicate name within its kind.
    template <class T>
    T& newConstraint(const Value& c, std::vector<std::unique_ptr<T>>& list, const char* kind) {
        requireObject(c, std::string("a ") + kind + " constraint");
        std::string_view name;
        if (!str(c, "name", name)) fail(std::string("a ") + kind + " constraint has no name");
        // Names are how skins and timelines refer to a constraint, and lookups stop at the first
        // match, so a second one of the same name could not be reached. Different kinds may share
        // a name.
        for (const auto& other : list)
            if (other->getName() == name) fail(std::string("two ") + kind + " constraints named " + std::string(name));
        // Added to the list before its other members are read. The reference stays good while the
        // list grows, because the vector moves only the pointers. If a later member fails, the
        // whole data_ is dropped, so a half-read constraint does not get out.
        list.push_back(std::make_unique<T>(std::string(name)));
        T& d = *list.back();
        d.order = static_cast<int>(integer(c, "order", 0, INT32_MIN, INT32_MAX));
        d.skinRequired = boolean(c, "skin", false);
        return d;
    }

    // Gives the bones in file order, which the ik check for parent and child relies on. An empty
    // list is refused like a missing one, so callers may use the first bone freely. The pointers
    // are borrowed from data_.
    std::vector<BoneData*> boneList(const Value& c, const std::string& what) {
        const Value* bones = optArray(c, "bones");
        if (!bones || bones->Empty()) fail(what + " has no bones");
        std::vector<BoneData*> out;
        for (const auto& b : bones->GetArray()) {
            if (!b.IsString()) fail(what + " names a bone with something other than a text");
            out.push_back(data_->bones[findBone(nameOf(b))].get());
        }
        return out;
    }

    BoneData* targetBone(const Value& c, const std::string& what) {
        std::string_view t;
        if (!str(c, "target", t)) fail(what + " has no target");
        return data_->bones[findBone(t)].get();
    }

    void readIk(const Value& doc) {
        const Value* list = optArray(doc, "ik");
        if (!list) return;
        for (const auto& c : list->GetArray()) {
            auto& d = newConstraint(c, data_->ikConstraints, "ik");
            std::string what = "ik constraint " + d.getName();
            d.bones = boneList(c, what);
            if (d.bones.size() > 2) fail(what + " has more than two bones");
            // Two bones have to be a parent and its direct child, in that order; a grandchild or a
            // swapped pair fails.
            if (d.bones.size() == 2 && d.bones[1]->getParent() != d.bones[0])
                fail(what + ": the second bone is not the child of the first");
            d.target = targetBone(c, what);
            d.mix = num(c, "mix", 1);
            // Softness is a length, so it takes the scale; mix is a plain factor and does not.
            d.softness = num(c, "softness", 0) * scale_;
            // Stored as a sign, 1 or -1, in place of the file's true or false.
            d.bendDirection = boolean(c, "bendPositive", true) ? 1 : -1;
            d.compress = boolean(c, "compress", false);
            d.stretch = boolean(c, "stretch", false);
            d.uniform = boolean(c, "uniform", false);
        }
    }

    void readTransform(const Value& doc) {
        const Value* list = optArray(doc, "transform");
        if (!list) return;
        for (const auto& c : list->GetArray()) {
            auto& d = newConstraint(c, data_->transformConstraints, "transform");
            std::string what = "transform constraint " + d.getName();
            d.bones = boneList(c, what);
            d.target = targetBone(c, what);
            d.local = boolean(c, "local", false);
            d.relative = boolean(c, "relative", false);
            // Offsets for x and y are lengths and get scaled; rotation, scale and shear offsets
            // are used as written.
            d.offsetRotation = num(c, "rotation", 0);
            d.offsetX = num(c, "x", 0) * scale_;
            d.offsetY = num(c, "y", 0) * scale_;
            d.offsetScaleX = num(c, "scaleX", 0);
            d.offsetScaleY = num(c, "scaleY", 0);
            d.offsetShearY = num(c, "shearY", 0);
            // Either a newer member name or the version selects the newer form, so a file with no
            // usable version still reads correctly when it carries one of these names.
            if (member(c, "mixRotate") || member(c, "mixX") || member(c, "mixScaleX") || member(c, "mixShearY") ||
                version4_) {
                d.mixRotate = num(c, "mixRotate", 1);
                d.mixX = num(c, "mixX", 1);
                // The y mix falls back to the x mix just read, so mixX must come first: mixX 0.5
                // with no mixY gives 0.5 for both. mixScaleY follows mixScaleX the same way.
                d.mixY = num(c, "mixY", d.mixX);
                d.mixScaleX = num(c, "mixScaleX", 1);
                d.mixScaleY = num(c, "mixScaleY", d.mixScaleX);
                d.mixShearY = num(c, "mixShearY", 1);
            } else {
                d.mixRotate = num(c, "rotateMix", 1);
                // The older form has one mix for both axes, so it is copied to x and y.
                d.mixX = d.mixY = num(c, "translateMix", 1);
                d.mixScaleX = d.mixScaleY = num(c, "scaleMix", 1);
                d.mixShearY = num(c, "shearMix", 1);
            }
        }
    }

    void readPath(const Value& doc) {
        const Value* list = optArray(doc, "path");
        if (!list) return;
        for (const auto& c : list->GetArray()) {
            auto& d = newConstraint(c, data_->pathConstraints, "path");
            std::string what = "path constraint " + d.getName();
            d.bones = boneList(c, what);
            std::string_view t;
            if (!str(c, "target", t)) fail(what + " has no target");
            // The target of a path constraint is a slot, not a bone as for ik and transform, which
            // is why slots have to be read first.
            d.target = data_->slots[findSlot(t)].get();
            std::string_view s;
            if (str(c, "positionMode", s)) {
                if (s == "fixed") d.positionMode = PositionMode::Fixed;
                else if (s == "percent") d.positionMode = PositionMode::Percent;
                else fail(what + ": unknown position mode " + std::string(s));
            }
            if (str(c, "spacingMode", s)) {
                if (s == "length") d.spacingMode = SpacingMode::Length;
                else if (s == "fixed") d.spacingMode = SpacingMode::Fixed;
                else if (s == "percent") d.spacingMode = SpacingMode::Percent;
                else if (s == "proportional") d.spacingMode = SpacingMode::Proportional;
                else fail(what + ": unknown spacing mode " + std::string(s));
            }
            if (str(c, "rotateMode", s)) {
                if (s == "tangent") d.rotateMode = RotateMode::Tangent;
                else if (s == "chain") d.rotateMode = RotateMode::Chain;
                else if (s == "chainScale") d.rotateMode = RotateMode::ChainScale;
                else fail(what + ": unknown rotate mode " + std::string(s));
            }
            d.offsetRotation = num(c, "rotation", 0);
            d.position = num(c, "position", 0);
            // Only a fixed position is a length; a percent position is a share of the path and
            // must not be scaled. With a scale of 0.5, a fixed 100 becomes 50 while a percent 0.25
            // stays 0.25. The mode therefore has to be read before this line.
            if (d.positionMode == PositionMode::Fixed) d.position *= scale_;
            d.spacing = num(c, "spacing", 0);
            // The same rule for spacing: Length and Fixed are lengths, Percent and Proportional
            // are not. readPathTimelines repeats both rules for its keys, so they must change
            // together.
            if (d.spacingMode == SpacingMode::Length || d.spacingMode == SpacingMode::Fixed) d.spacing *= scale_;
            if (member(c, "mixRotate") || member(c, "mixX") || version4_) {
                d.mixRotate = num(c, "mixRotate", 1);
                d.mixX = num(c, "mixX", 1);
                d.mixY = num(c, "mixY", d.mixX);
            } else {
                d.mixRotate = num(c, "rotateMix", 1);
                d.mixX = d.mixY = num(c, "translateMix", 1);
            }
        }
    }

    void readPhysics(const Value& doc) {
        const Value* list = optArray(doc, "physics");
        if (!list) return;
        for (const auto& c : list->GetArray()) {
            auto& d = newConstraint(c, data_->physicsConstraints, "physics");
            std::string what = "physics constraint " + d.getName();
            std::string_view bone;
            if (!str(c, "bone", bone)) fail(what + " has no bone");
            d.bone = data_->bones[findBone(bone)].get();
            // These five go in unscaled, x and y included; of the numbers read here only the limit
            // takes the scale.
            d.x = num(c, "x", 0);
            d.y = num(c, "y", 0);
            d.rotate = num(c, "rotate", 0);
            d.scaleX = num(c, "scaleX", 0);
            d.shearX = num(c, "shearX", 0);
            d.limit = num(c, "limit", 5000) * scale_;
            float fps = num(c, "fps", 60);
            // Keeps the division below well behaved: the step lies between 0.001 and 1 second, and
            // the default of 60 gives about 0.0167.
            if (!(fps >= 1 && fps <= 1000)) fail(what + ": steps per second out of range");
            d.step = 1 / fps;
            d.inertia = num(c, "inertia", 1);
            d.strength = num(c, "strength", 100);
            d.damping = num(c, "damping", 1);
            float mass = num(c, "mass", 1);
            // Zero would divide by zero and a negative mass would turn the effect of forces round.
            // The inverse is what is stored: a mass of 2 becomes 0.5.
            if (!(mass > 0)) fail(what + ": mass must be above zero");
            d.massInverse = 1 / mass;
            d.wind = num(c, "wind", 0);
            d.gravity = num(c, "gravity", 0);
            d.mix = num(c, "mix", 1);
            d.inertiaGlobal = boolean(c, "inertiaGlobal", false);
            d.strengthGlobal = boolean(c, "strengthGlobal", false);
            d.dampingGlobal = boolean(c, "dampingGlobal", false);
            d.massGlobal = boolean(c, "massGlobal", false);
            d.windGlobal = boolean(c, "windGlobal", false);
            d.gravityGlobal = boolean(c, "gravityGlobal", false);
            d.mixGlobal = boolean(c, "mixGlobal", false);
        }
    }

    // Skin-required bones and constraints a skin (newer form) brings in.
    void readSkinParts(const Value& s, Skin& skin) {
        // Walks one list of names and passes each to `add`; a missing list adds nothing. Used once
        // per kind below, so the type check and its message are written only here.
        auto names = [&](const char* key, auto&& add) {
            const Value* list = optArray(s, key);
            if (!list) return;
            for (const auto& n : list->GetArray()) {
                if (!n.IsString()) fail(std::string("skin ") + skin.getName() + ": " + key + " lists a non-text");
                add(nameOf(n));
            }
        };
        names("bones", [&](std::string_view n) { skin.bones.push_back(data_->bones[findBone(n)].get()); });
        // Takes the base pointer so that one lambda serves the four kinds: a null result of any
        // find method converts to a null base pointer and fails here. The skin borrows the
        // constraints; data_ owns them.
        auto constraint = [&](ConstraintData* d, std::string_view n) {
            if (!d) fail("skin " + skin.getName() + " names an unknown constraint " + std::string(n));
            skin.constraints.push_back(d);
        };
        names("ik", [&](std::string_view n) { constraint(data_->findIkConstraint(n), n); });
        names("transform", [&](std::string_view n) { constraint(data_->findTransformConstraint(n), n); });
        names("path", [&](std::string_view n) { constraint(data_->findPathConstraint(n), n); });
        names("physics", [&](std::string_view n) { constraint(data_->findPhysicsConstraint(n), n); });
    }

    // Gives the place within the list of its kind, which is what timelines store. The same number
    // therefore means different constraints for ik and for path.
    template <class T> int constraintIndex(const std::vector<std::unique_ptr<T>>& list, std::string_view name,
                                           const char* kind) const {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->getName() == name) return static_cast<int>(i);
        fail(std::string(kind) + " constraint not found: " + std::string(name));
    }

    // operator[] starts a new entry at zero, so the first occurrence counts as 1.
    void unsupported(const std::string& what) { ++unsupported_[what]; }

    // ---- skins and attachments ----

    void readSkins(const Value& skins) {
        // Any skin form is read through readSkin; the two branches differ only in where the name
        // and the attachments stand.
        if (skins.IsObject()) {
            // Older form: skin name -> slot name -> attachments.
            for (const auto& m : skins.GetObject()) readSkin(std::string(nameOf(m.name)), m.value);
        } else if (skins.IsArray()) {
            // Newer form: a list of skins, each with its name and attachments.
            for (const auto& s : skins.GetArray()) {
                requireObject(s, "a skin");
                std::string_view name;
                if (!str(s, "name", name)) fail("a skin has no name");
                const Value* atts = optObject(s, "attachments");
                // A skin without attachments is still created, since it may exist only to bring in
                // bones or constraints.
                readSkin(std::string(name), atts ? *atts : Value::emptyObject());
                // back() is the skin that readSkin has just added, so this has to follow it
                // directly.
                readSkinParts(s, *data_->skins.back());
            }
        } else {
            fail("skins is neither an object nor a list");
        }
    }

    void readSkin(std::string name, const Value& slots) {
        requireObject(slots, "skin " + name);
        // The skin joins the list before its attachments are read, because the loader is given the
        // skin while it makes them.
        data_->skins.push_back(std::make_unique<Skin>(name));
        Skin& skin = *data_->skins.back();
        // Points at the Skin object itself, not at the vector's entry, so it stays valid when more
        // skins are added. Without a skin of exactly this name it stays null.
        if (name == "default") data_->defaultSkin = &skin;
        for (const auto& slotEntry : slots.GetObject()) {
            int slotIndex = findSlot(nameOf(slotEntry.name));
            requireObject(slotEntry.value, "skin slot ", nameOf(slotEntry.name));
            for (const auto& attEntry : slotEntry.value.GetObject()) {
                // The key is the name the attachment is looked up by within the skin and slot; the
                // attachment's own name may differ when the file gives one.
                std::string key(nameOf(attEntry.name));
                auto att = readAttachment(attEntry.value, skin, slotIndex, key);
                if (att) skin.setAttachment(slotIndex, key, std::move(att));
            }
        }
    }

    std::unique_ptr<Attachment> readAttachment(const Value& map, Skin& skin, int slotIndex, const std::string& key) {
        requireObject(map, "attachment ", key);
        // The name falls back to the key and, further down, the path to the name: an entry "head"
        // with neither uses "head" for all three.
        std::string name(strOr(map, "name", key));
        std::string_view type = strOr(map, "type", "region");
        std::string err;
        if (type == "region") {
            std::string path(strOr(map, "path", name));
            // Read before the loader is asked, because an attachment with a sequence gets its
            // region from the path of the first frame rather than from the plain path.
            auto sequence = readSequence(map, path, name);
            auto att = loader_->newRegionAttachment(skin, name, sequence ? sequence->framePath(path, 0) : path, err);
            // The loader explains itself through err; the general text is used when it gives no
            // reason.
            if (!att) fail(err.empty() ? "cannot make region attachment " + name : err);
            att->path = path;
            att->sequence = std::move(sequence);
            att->x = num(map, "x", 0) * scale_;
            att->y = num(map, "y", 0) * scale_;
            att->scaleX = num(map, "scaleX", 1);
            att->scaleY = num(map, "scaleY", 1);
            att->rotation = num(map, "rotation", 0);
            // Without a size a region is 32 by 32 before scaling.
            att->width = num(map, "width", 32) * scale_;
            att->height = num(map, "height", 32) * scale_;
            if (att->width < 0 || att->height < 0) fail("negative size of attachment " + name);
            att->color = readColor(map, "color", Color(), true);
            // Goes after the assignments above, so that it works with the final position, rotation
            // and size.
            att->updateOffset();
            return att;
        }
        // The two kinds share the image, colour and size. After that a linked mesh leaves early,
        // since its geometry comes from the parent, and a plain mesh goes on to its own vertices
        // and triangles.
        if (type == "mesh" || type == "linkedmesh") {
            std::string path(strOr(map, "path", name));
            auto sequence = readSequence(map, path, name);
            auto mesh = loader_->newMeshAttachment(skin, name, sequence ? sequence->framePath(path, 0) : path, err);
            if (!mesh) fail(err.empty() ? "cannot make mesh attachment " + name : err);
            mesh->path = path;
            mesh->sequence = std::move(sequence);
            mesh->color = readColor(map, "color", Color(), true);
            mesh->width = num(map, "width", 0) * scale_;
            mesh->height = num(map, "height", 0) * scale_;
            if (mesh->width < 0 || mesh->height < 0) fail("negative size of attachment " + name);
            if (type == "linkedmesh") {
                std::string_view parent;
                if (!str(map, "parent", parent)) fail("linked mesh " + name + " has no parent");
                // Whether the parent's deform (and sequence) timelines play on it.
                bool inherit = boolean(map, version4_ ? "timelines" : "deform", true);
                // Only noted here, as the parent may not have been read yet; resolveLinkedMeshes
                // finishes it. With no skin named the parent is sought in the default skin. The
                // raw pointer stays valid because returning the mesh passes on ownership without
                // moving the object.
                linked_.push_back({mesh.get(), std::string(strOr(map, "skin", "default")), slotIndex,
                                   std::string(parent), inherit});
                return mesh;
            }
            const Value* uvs = optArray(map, "uvs");
            if (!uvs) fail("mesh " + name + " has no uvs");
            // The uv list settles the vertex count, two numbers per vertex, and the vertices and
            // triangles below are checked against it.
            size_t uvCount = uvs->Size();
            if (uvCount % 2 != 0) fail("mesh " + name + " has an odd uv count");
            // Triangle indices are 16 bits wide, so 65535 is the highest vertex they can reach and
            // 65536 vertices the most a mesh can have.
            if (uvCount / 2 > 65536) fail("mesh " + name + " has too many vertices");
            mesh->regionUVs.reserve(uvCount);
            for (const auto& u : uvs->GetArray()) mesh->regionUVs.push_back(toFloat(u, "uv"));
            readVertices(map, *mesh, uvCount);
            const Value* tris = optArray(map, "triangles");
            if (!tris) fail("mesh " + name + " has no triangles");
            if (tris->Size() % 3 != 0) fail("mesh " + name + " has a broken triangle list");
            long long vertexCount = static_cast<long long>(uvCount / 2);
            mesh->triangles.reserve(tris->Size());
            // Each index is checked against the vertex count, which keeps the cast from cutting it
            // off and later lookups inside the arrays. With no vertices the upper bound is -1, so
            // only an empty triangle list passes.
            for (const auto& t : tris->GetArray())
                mesh->triangles.push_back(static_cast<uint16_t>(toInt(t, "triangle index", 0, vertexCount - 1)));
            // The file counts hull vertices, the field counts floats: a hull of 4 becomes 8.
            mesh->hullLength = static_cast<int>(integer(map, "hull", 0, 0, vertexCount)) * 2;
            mesh->updateUVs();
            return mesh;
        }
        if (type == "boundingbox") {
            auto box = loader_->newBoundingBoxAttachment(skin, name, err);
            if (!box) fail(err.empty() ? "cannot make bounding box " + name : err);
            // The file states the vertex count here, as there are no uvs to take it from;
            // readVertices needs it to tell plain vertices from weighted ones.
            long long count = integer(map, "vertexCount", 0, 0, 1 << 20);
            readVertices(map, *box, static_cast<size_t>(count) * 2);
            return box;
        }
        if (type == "path") {
            // Made directly and not by the loader: a path has no image, so nothing has to be found
            // in an atlas. The point and clipping attachments below are made the same way.
            auto path = std::make_unique<PathAttachment>(name);
            path->closed = boolean(map, "closed", false);
            path->constantSpeed = boolean(map, "constantSpeed", true);
            long long count = integer(map, "vertexCount", 0, 0, 1 << 20);
            // Path vertices come in groups of three, so 6 passes and 7 fails.
            if (count % 3 != 0) fail("path " + name + " has a vertex count that is not a multiple of three");
            readVertices(map, *path, static_cast<size_t>(count) * 2);
            if (const Value* lengths = optArray(map, "lengths")) {
                path->lengths.reserve(lengths->Size());
                // Scaled like the vertices, because the lengths are measured along them.
                for (const auto& l : lengths->GetArray()) path->lengths.push_back(toFloat(l, "path length") * scale_);
            }
            path->color = readColor(map, "color", Color(1, 0.5f, 0, 1), true);
            return path;
        }
        if (type == "point") {
            auto point = std::make_unique<PointAttachment>(name);
            point->x = num(map, "x", 0) * scale_;
            point->y = num(map, "y", 0) * scale_;
            point->rotation = num(map, "rotation", 0);
            point->color = readColor(map, "color", Color(0.9f, 0.9f, 0, 1), true);
            return point;
        }
        if (type == "clipping") {
            auto clip = std::make_unique<ClippingAttachment>(name);
            std::string_view end;
            // The end slot must exist when one is named; without it endSlot keeps its starting
            // value. The pointer is borrowed from data_.
            if (str(map, "end", end)) clip->endSlot = data_->slots[findSlot(end)].get();
            // Clipping polygons are cut into convex pieces every frame: a few dozen corners is
            // what an editor makes; far more only costs time.
            long long count = integer(map, "vertexCount", 0, 0, kMaxClipVertices);
            readVertices(map, *clip, static_cast<size_t>(count) * 2);
            clip->color = readColor(map, "color", Color(0.8f, 0.8f, 0.8f, 1), true);
            return clip;
        }
        fail("unknown attachment type: " + std::string(type));
    }

    // Null when the attachment has no sequence. The frames' regions are all found now, so a
    // missing image fails the load and cannot show up in the middle of playback.
    std::unique_ptr<Sequence> readSequence(const Value& map, const std::string& path, const std::string& name) {
        const Value* s = optObject(map, "sequence");
        if (!s) return nullptr;
        auto seq = std::make_unique<Sequence>();
        long long count = integer(*s, "count", 0, 1, 4096);
        seq->start = static_cast<int>(integer(*s, "start", 1, 0, 1 << 24));
        seq->digits = static_cast<int>(integer(*s, "digits", 0, 0, 16));
        // The upper bound is the last frame, so with 5 frames the setup index can be 0 to 4.
        seq->setupIndex = static_cast<int>(integer(*s, "setup", 0, 0, count - 1));
        for (long long i = 0; i < count; ++i) {
            // framePath is called on the sequence itself, so start and digits have to be set
            // before this loop. A region's place in the list is its frame index.
            std::string framePath = seq->framePath(path, static_cast<int>(i));
            const AtlasRegion* region = loader_->findRegion(framePath);
            if (!region) fail("region not found in atlas: " + framePath + " (sequence of " + name + ")");
            // Stored as a borrowed pointer: whatever owns the regions must outlive the skeleton
            // data.
            seq->regions.push_back(region);
        }
        return seq;
    }

    // `length`: twice the vertex count.
    void readVertices(const Value& map, VertexAttachment& att, size_t length) {
        const Value* verts = optArray(map, "vertices");
        if (!verts) fail("attachment " + att.getName() + " has no vertices");
        att.worldVerticesLength = static_cast<int>(length);
        size_t n = verts->Size();
        // The size alone tells the two layouts apart. Plain vertices take two numbers each; a
        // weighted one takes at least five, a count and four for one bone, so a valid weighted
        // list is always longer than `length`.
        if (n == length) {
            att.vertices.reserve(n);
            for (const auto& v : verts->GetArray()) att.vertices.push_back(toFloat(v, "vertex") * scale_);
            return;
        }
        // Weighted: per vertex a bone count, then bone index, x, y and weight per bone.
        long long boneCount = static_cast<long long>(data_->bones.size());
        size_t i = 0, vertices = 0;
        const Value* at = verts->GetArray().first; // entries in order (each check reads its entry first)
        // Moves `at` and `i` together, so `i` is the number of entries taken so far. It does not
        // test for the end; the loop condition and the cut-off check do that before it is called.
        auto take = [&]() -> const Value& {
            const Value& v = *at;
            at = at->next();
            ++i;
            return v;
        };
        while (i < n) {
            // At least one bone, and no more than the skeleton has.
            long long count = toInt(take(), "vertex bone count", 1, boneCount);
            // Each bone needs four entries, so this makes sure the loop below stays inside the
            // list. With 9 entries in all and the count just taken, 8 are left: a count of 2 fits,
            // 3 fails.
            if (static_cast<size_t>(count) > (n - i) / 4) fail("attachment " + att.getName() + " has cut-off weights");
            // The result is two parallel lists: bones gets the count and then the indices,
            // vertices gets x, y and weight per bone. A vertex on two bones adds 3 integers and 6
            // floats. isWeighted and the deform code depend on this form.
            att.bones.push_back(static_cast<int>(count));
            for (long long k = 0; k < count; ++k) {
                att.bones.push_back(static_cast<int>(toInt(take(), "vertex bone", 0, boneCount - 1)));
                att.vertices.push_back(toFloat(take(), "vertex") * scale_);
                att.vertices.push_back(toFloat(take(), "vertex") * scale_);
                // A weight is a share, so it is the one of the three that takes no scale.
                att.vertices.push_back(toFloat(take(), "weight"));
            }
            ++vertices;
        }
        // Catches a list that is well formed in itself but describes another number of vertices
        // than the uvs or vertexCount promise.
        if (vertices * 2 != length) fail("attachment " + att.getName() + " has a wrong vertex count");
    }

    // Joins linked meshes to their parents. A parent may be a linked mesh too, so it goes round
    // until none is pending and handles a mesh only once its parent is complete. If A links to B
    // and B to a plain mesh, with A first in the list, the first round settles B and the second A.
    void resolveLinkedMeshes() {
        std::unordered_set<const MeshAttachment*> pending;
        for (const auto& l : linked_) pending.insert(l.mesh);
        bool progress = true;
        while (!pending.empty() && progress) {
            progress = false;
            for (const auto& l : linked_) {
                if (!pending.count(l.mesh)) continue;
                Skin* skin = data_->findSkin(l.skin);
                if (!skin) fail("skin not found for linked mesh: " + l.skin);
                Attachment* parent = skin->getAttachment(l.slotIndex, l.parent);
                // The type is checked before the cast below, since the name may belong to a region
                // or another kind.
                if (!parent || parent->getType() != AttachmentType::Mesh)
                    fail("parent mesh not found: " + l.parent);
                auto* parentMesh = static_cast<MeshAttachment*>(parent);
                // The parent is itself unfinished, so this one waits for a later round. A mesh
                // that names itself waits for ever and ends in the circle error.
                if (pending.count(parentMesh)) continue;
                l.mesh->setParentMesh(*parentMesh);
                // Set after setParentMesh so that this choice stands: a mesh that does not inherit
                // takes only timelines made for itself.
                if (!l.inheritTimelines) l.mesh->setTimelineAttachment(l.mesh);
                l.mesh->updateUVs();
                pending.erase(l.mesh);
                progress = true;
            }
        }
        // A round without progress leaves only meshes that wait for one another.
        if (!pending.empty()) fail("linked meshes refer to each other in a circle");
    }

    // ---- events ----

    void readEvents(const Value& doc) {
        // The values read here are the defaults of the event's keys: readEventKeys falls back to
        // them for whatever a key leaves out.
        const Value* events = optObject(doc, "events");
        if (!events) return;
        for (const auto& m : events->GetObject()) {
            requireObject(m.value, "event " + std::string(nameOf(m.name)));
            auto ed = std::make_unique<EventData>(std::string(nameOf(m.name)));
            ed->intValue = static_cast<int>(integer(m.value, "int", 0, INT32_MIN, INT32_MAX));
            ed->floatValue = num(m.value, "float", 0);
            ed->stringValue = std::string(strOr(m.value, "string", ""));
            ed->audioPath = std::string(strOr(m.value, "audio", ""));
            ed->volume = num(m.value, "volume", 1);
            ed->balance = num(m.value, "balance", 0);
            data_->events.push_back(std::move(ed));
        }
    }

    // ---- animations ----

    template <class... Parts> const Value& keyList(const Value& v, const Parts&... what) {
        // Checks the list and all its keys up front, so the loops over the result can read members
        // of a key without testing its type. An empty list passes, and the callers skip it.
        if (!v.IsArray()) fail(joined(what...) + " keys are not a list");
        for (const auto& k : v.GetArray())
            if (!k.IsObject()) fail(joined(what...) + " has a key that is not an object");
        return v;
    }

    // Reads time and values of every key, then the curves between them.
    template <class ValuesFn>
    void readCurveKeys(const Value& keys, CurveTimeline& tl, ValuesFn valuesOf, const float* curveScale,
                       bool unwrapRotation, float& duration) {
        // Goes through the keys twice, because a curve needs the time and value of the key after
        // it, and unwrapping a rotation changes those values. Curves taken in the first pass would
        // be built from unfinished frames.
        auto arr = keys.GetArray();
        // Room for the widest timeline: two colours with one alpha use 7 values. A wider timeline
        // needs a larger array.
        float v[8];
        // Lets the first key have any time, negative ones included. Equal times are allowed, as
        // only a smaller one fails.
        float last = -FLT_MAX;
        uint32_t i = 0;
        for (const Value& key : arr) {
            float time = num(key, "time", 0);
            if (time < last) fail("keys out of time order");
            last = time;
            valuesOf(key, v);
            tl.setFrame(i++, time, v);
        }
        if (unwrapRotation) {
            // Older exports turn the short way between keys.
            for (size_t i = 1; i < tl.getFrameCount(); ++i) {
                // Compares with the value already unwrapped, so turns add up along the keys: 170
                // and then -170 differ by -340, which wraps to 20, and the second key becomes 190.
                // The bone turns 20 degrees on instead of 340 back.
                float prev = tl.getValue(i - 1, 0);
                tl.setValue(i, 0, prev + wrap180(tl.getValue(i, 0) - prev));
            }
        }
        i = 0;
        for (const Value& key : arr) {
            // The last key has nothing to run to, so its curve is ignored; readCurve would
            // otherwise reach for a frame past the end.
            if (i + 1 >= arr.Size()) break;
            readCurve(key, tl, i++, curveScale);
        }
        // Times do not fall, so the last key has the latest one. The duration is shared by all
        // timelines of an animation and only grows.
        if (arr.Size() > 0) duration = std::max(duration, tl.getTime(arr.Size() - 1));
    }

    void readCurve(const Value& key, CurveTimeline& tl, size_t frame, const float* curveScale) {
        const Value* c = member(key, "curve");
        // No curve leaves the frame as the timeline set it up, and the name "linear" below does
        // the same.
        if (!c) return;
        int values = tl.getValueCount();
        float t0 = tl.getTime(frame), t1 = tl.getTime(frame + 1);
        // Maps control points from the unit square onto the stretch between two keys, with the
        // same shape for each value. For times 1 to 3 and values 10 to 20, the point (0.25, 0.5)
        // becomes time 1.5 and value 15.
        auto normalised = [&](float c1, float c2, float c3, float c4) {
            for (int k = 0; k < values; ++k) {
                float v0 = tl.getValue(frame, k), v1 = tl.getValue(frame + 1, k);
                tl.setBezier(frame, k, t0 + c1 * (t1 - t0), v0 + c2 * (v1 - v0), t0 + c3 * (t1 - t0),
                             v0 + c4 * (v1 - v0));
            }
        };
        if (c->IsString()) {
            std::string_view s(c->GetString(), c->GetStringLength());
            if (s == "stepped") tl.setStepped(frame);
            else if (s != "linear") fail("unknown curve: " + std::string(s));
        } else if (c->IsNumber()) {
            // One number and c2..c4 beside it: a Bézier over the unit square.
            normalised(toFloat(*c, "curve"), num(key, "c2", 0), num(key, "c3", 1), num(key, "c4", 1));
        } else if (c->IsArray()) {
            auto a = c->GetArray();
            if (!version4_) {
                // Exactly four numbers, shared by all the timeline's values.
                if (a.Size() != 4) fail("a curve needs four numbers");
                normalised(toFloat(a[0], "curve"), toFloat(a[1], "curve"), toFloat(a[2], "curve"),
                           toFloat(a[3], "curve"));
            } else {
                // Four numbers per value, in the timeline's own time and value units.
                if (a.Size() < static_cast<uint32_t>(values * 4)) fail("a curve has too few numbers");
                // Deform curves run from 0 to 1 between keys; their value is the key's index.
                float off = percentCurve_ ? static_cast<float>(frame) : 0.0f;
                for (int k = 0; k < values; ++k) {
                    // Control point values are in the file's units, so they need the same factor
                    // the key values got; otherwise the curve would leave the line between its
                    // keys. No list of factors means the values were not scaled.
                    float s = curveScale ? curveScale[k] : 1.0f;
                    // Value k owns the four numbers from k * 4 on: time and value of the first
                    // control point, then of the second. In a deform, frame 2 with a value of 0.25
                    // becomes 2.25, between the key values 2 and 3.
                    tl.setBezier(frame, k, toFloat(a[k * 4], "curve"), toFloat(a[k * 4 + 1], "curve") * s + off,
                                 toFloat(a[k * 4 + 2], "curve"), toFloat(a[k * 4 + 3], "curve") * s + off);
                }
            }
        } else {
            fail("a curve is neither a name, a number nor a list");
        }
    }

    // Adds one timeline to `out` per slot and kind that has keys, and raises `duration` to its
    // last key. Slots are stored by index, so readSlots must have run.
    void readSlotTimelines(const Value& slots, std::vector<std::unique_ptr<Timeline>>& out, float& duration) {
        for (const auto& slotEntry : slots.GetObject()) {
            std::string_view slotName = nameOf(slotEntry.name);
            int slot = findSlot(slotName);
            requireObject(slotEntry.value, "slot timelines of ", slotName);
            for (const auto& tlEntry : slotEntry.value.GetObject()) {
                std::string_view kind = nameOf(tlEntry.name);
                const Value& keys = keyList(tlEntry.value, slotName, " ", kind);
                size_t n = keys.Size();
                // Skipped before a timeline is made, so there are none without frames.
                if (n == 0) continue;
                if (kind == "attachment") {
                    // Attachment changes happen at once, with nothing to blend, so they bypass
                    // readCurveKeys and check the time order themselves.
                    auto tl = std::make_unique<AttachmentTimeline>(slot, n);
                    float last = -FLT_MAX;
                    uint32_t i = 0;
                    for (const auto& k : keys.GetArray()) {
                        float time = num(k, "time", 0);
                        if (time < last) fail("keys out of time order");
                        last = time;
                        // An absent or null name becomes an empty text.
                        tl->setFrame(i++, time, std::string(strOr(k, "name", "")));
                    }
                    duration = std::max(duration, last);
                    out.push_back(std::move(tl));
                    continue;
                }
                ColorTimeline::Kind ck;
                const char* colorKey = "color";
                bool alphaInKey = true;
                // Older and newer names lead to the same kinds. Two-colour keys hold their first
                // colour under "light" instead of "color", and kinds without alpha expect none in
                // the text.
                if (kind == "color" || kind == "rgba") ck = ColorTimeline::Kind::Rgba;
                else if (kind == "twoColor" || kind == "rgba2") { ck = ColorTimeline::Kind::Rgba2; colorKey = "light"; }
                else if (kind == "rgb") { ck = ColorTimeline::Kind::Rgb; alphaInKey = false; }
                else if (kind == "rgb2") { ck = ColorTimeline::Kind::Rgb2; colorKey = "light"; alphaInKey = false; }
                else if (kind == "alpha") ck = ColorTimeline::Kind::Alpha;
                else {
                    unsupported("slot timeline " + std::string(kind));
                    continue;
                }
                bool dark = ck == ColorTimeline::Kind::Rgba2 || ck == ColorTimeline::Kind::Rgb2;
                // The key arrays come from the data's own arena, so the timeline is usable only as
                // long as that SkeletonData lives.
                auto tl = std::make_unique<ColorTimeline>(ck, slot, n, &data_->keyStore);
                readCurveKeys(
                    keys, *tl,
                    [&](const Value& k, float* v) {
                        if (ck == ColorTimeline::Kind::Alpha) {
                            v[0] = num(k, "value", 1);
                            return;
                        }
                        Color c = readColor(k, colorKey, Color(), alphaInKey);
                        int i = 0;
                        // The order is fixed: red, green, blue, alpha if the kind has it, then the
                        // dark red, green and blue. Rgba2 fills 7 values and Rgb2 6. Newer curves
                        // list their numbers in the same order.
                        v[i++] = c.r; v[i++] = c.g; v[i++] = c.b;
                        if (alphaInKey) v[i++] = c.a;
                        if (dark) {
                            Color d = readColor(k, "dark", Color(0, 0, 0, 1), false);
                            v[i++] = d.r; v[i++] = d.g; v[i++] = d.b;
                        }
                    },
                    nullptr, false, duration);
                out.push_back(std::move(tl));
            }
        }
    }

    // Works like the slot timelines, but bones are found by index and most kinds share one
    // timeline class with one or two values.
    void readBoneTimelines(const Value& bones, std::vector<std::unique_ptr<Timeline>>& out, float& duration) {
        using K = BoneTimeline::Kind;
        for (const auto& boneEntry : bones.GetObject()) {
            std::string_view boneName = nameOf(boneEntry.name);
            int bone = findBone(boneName);
            requireObject(boneEntry.value, "bone timelines of ", boneName);
            for (const auto& tlEntry : boneEntry.value.GetObject()) {
                std::string_view kind = nameOf(tlEntry.name);
                const Value& keys = keyList(tlEntry.value, boneName, " ", kind);
                size_t n = keys.Size();
                if (n == 0) continue;
                K k;
                // The value a key stands for when it leaves one out: 0 for rotation, translation
                // and shear, 1 for scale, where 0 would collapse the bone.
                float def = 0;
                if (kind == "rotate") k = K::Rotate;
                else if (kind == "translate") k = K::Translate;
                else if (kind == "translatex") k = K::TranslateX;
                else if (kind == "translatey") k = K::TranslateY;
                else if (kind == "scale") { k = K::Scale; def = 1; }
                else if (kind == "scalex") { k = K::ScaleX; def = 1; }
                else if (kind == "scaley") { k = K::ScaleY; def = 1; }
                else if (kind == "shear") k = K::Shear;
                else if (kind == "shearx") k = K::ShearX;
                else if (kind == "sheary") k = K::ShearY;
                else if (kind == "inherit") {
                    // A mode cannot be blended, so these keys have no curves and are read on their
                    // own.
                    auto tl = std::make_unique<InheritTimeline>(bone, n);
                    float last = -FLT_MAX;
                    uint32_t i = 0;
                    for (const auto& key : keys.GetArray()) {
                        float time = num(key, "time", 0);
                        if (time < last) fail("keys out of time order");
                        last = time;
                        tl->setFrame(i++, time, parseTransformMode(strOr(key, "inherit", "normal")));
                    }
                    duration = std::max(duration, last);
                    out.push_back(std::move(tl));
                    continue;
                } else {
                    unsupported("bone timeline " + std::string(kind));
                    continue;
                }
                bool translate = k == K::Translate || k == K::TranslateX || k == K::TranslateY;
                // Translations are lengths; angles, shears and scale factors are not. The same
                // factor goes into curveScale, to keep the control points in step with the keys.
                float valueScale = translate ? scale_ : 1.0f;
                float curveScale[2] = {valueScale, valueScale};
                auto tl = std::make_unique<BoneTimeline>(k, bone, n, &data_->keyStore);
                bool twoValues = BoneTimeline::valueCountOf(k) == 2;
                // Only rotations of the older format are unwrapped. In the newer one the angles
                // are taken as written, so a key pair from 0 to 350 really turns through 350
                // degrees.
                readCurveKeys(
                    keys, *tl,
                    [&](const Value& key, float* v) {
                        if (k == K::Rotate) {
                            const Value* a = member(key, "angle");
                            // Older keys call it "angle", newer ones "value"; "angle" wins when it
                            // is there.
                            v[0] = a ? toFloat(*a, "angle") : num(key, "value", 0);
                        } else if (twoValues) {
                            v[0] = num(key, "x", def) * valueScale;
                            v[1] = num(key, "y", def) * valueScale;
                        } else {
                            v[0] = num(key, "value", def) * valueScale;
                        }
                    },
                    curveScale, k == K::Rotate && !version4_, duration);
                out.push_back(std::move(tl));
            }
        }
    }

    // Turns the offsets of each key into a full order, where order[place] is the index of the slot
    // drawn there.
    void readDrawOrder(const Value& keys, std::vector<std::unique_ptr<Timeline>>& out, float& duration) {
        keyList(keys, "draw order");
        size_t n = keys.Size();
        if (n == 0) return;
        int slotCount = static_cast<int>(data_->slots.size());
        auto tl = std::make_unique<DrawOrderTimeline>(n);
        float last = -FLT_MAX;
        uint32_t i = 0;
        for (const auto& k : keys.GetArray()) {
            float time = num(k, "time", 0);
            if (time < last) fail("keys out of time order");
            last = time;
            std::vector<int> order;
            // A key without offsets passes on an empty order, which is distinct from a full list.
            if (const Value* offsets = optArray(k, "offsets")) {
                // -1 marks a place not yet taken. With four slots and slot 0 moved by 2, order[2]
                // becomes 0, slots 1, 2 and 3 are unchanged, and filling from the back gives 1, 2,
                // 0, 3.
                order.assign(slotCount, -1);
                std::vector<int> unchanged(slotCount);
                int original = 0, unchangedCount = 0;
                for (const auto& o : offsets->GetArray()) {
                    requireObject(o, "a draw order offset");
                    std::string_view slotName;
                    if (!str(o, "slot", slotName)) fail("a draw order offset has no slot");
                    int slot = findSlot(slotName);
                    // `original` only moves forward, so offsets must come in slot order. Since it
                    // already stands one past the last moved slot, naming a slot twice fails here
                    // too.
                    if (slot < original) fail("draw order offsets out of slot order");
                    // Slots before this one keep their relative order.
                    while (original != slot) unchanged[unchangedCount++] = original++;
                    long long to = original + integer(o, "offset", 0, -slotCount, slotCount);
                    // The place must exist and be free. Two slots sent to the same place would
                    // leave another one empty and a slot lost.
                    if (to < 0 || to >= slotCount || order[to] != -1) fail("draw order offset out of range");
                    order[to] = original++;
                }
                while (original < slotCount) unchanged[unchangedCount++] = original++;
                // Fills the free places from the back with the unmoved slots from the back, which
                // keeps their order among themselves. Each offset used up one slot and one place,
                // so both run out together.
                for (int j = slotCount - 1; j >= 0; --j)
                    if (order[j] == -1) order[j] = unchanged[--unchangedCount];
            }
            tl->setFrame(i++, time, std::move(order));
        }
        duration = std::max(duration, last);
        out.push_back(std::move(tl));
    }

    // Reads keys that fire events. The duration counts them, so an animation lasts at least until
    // its last event.
    void readEventKeys(const Value& keys, std::vector<std::unique_ptr<Timeline>>& out, float& duration) {
        keyList(keys, "events");
        size_t n = keys.Size();
        if (n == 0) return;
        auto tl = std::make_unique<EventTimeline>(n);
        float last = -FLT_MAX;
        uint32_t i = 0;
        for (const auto& k : keys.GetArray()) {
            std::string_view name;
            if (!str(k, "name", name)) fail("an event key has no name");
            const EventData* ed = data_->findEvent(name);
            if (!ed) fail("event not found: " + std::string(name));
            Event e;
            e.data = ed;
            e.time = num(k, "time", 0);
            if (e.time < last) fail("keys out of time order");
            last = e.time;
            // Each value not given in the key comes from the event's definition, so a key often
            // holds no more than a time and a name.
            e.intValue = static_cast<int>(integer(k, "int", ed->intValue, INT32_MIN, INT32_MAX));
            e.floatValue = num(k, "float", ed->floatValue);
            e.stringValue = std::string(strOr(k, "string", ed->stringValue));
            e.volume = num(k, "volume", ed->volume);
            e.balance = num(k, "balance", ed->balance);
            tl->setFrame(i++, std::move(e));
        }
        duration = std::max(duration, last);
        out.push_back(std::move(tl));
    }

    // Reads one animation completely before adding it to data_, so a failure inside leaves no
    // half-filled entry. It is called once per animation, either during streaming or from readAll.
    void readAnimation(const Value& map, std::string name) {
        requireObject(map, "animation " + name);
        std::vector<std::unique_ptr<Timeline>> timelines;
        size_t expected = 0; // a timeline per kind keyed for each slot and bone, about
        // Only an estimate for the reservation. Wrong types are passed over silently, because the
        // readers below report them properly.
        for (const char* part : {"slots", "bones"})
            if (const Value* p = member(map, part); p && p->IsObject())
                for (const auto& m : p->GetObject()) expected += m.value.IsObject() ? m.value.Size() : 0;
        timelines.reserve(expected);
        float duration = 0;
        if (const Value* slots = optObject(map, "slots")) readSlotTimelines(*slots, timelines, duration);
        if (const Value* bones = optObject(map, "bones")) readBoneTimelines(*bones, timelines, duration);
        const Value* drawOrder = member(map, "drawOrder");
        // The lower-case spelling is tried only when the usual one is absent.
        if (!drawOrder) drawOrder = member(map, "draworder");
        if (drawOrder) readDrawOrder(*drawOrder, timelines, duration);
        if (const Value* events = member(map, "events")) readEventKeys(*events, timelines, duration);
        if (const Value* ik = optObject(map, "ik")) readIkTimelines(*ik, timelines, duration);
        if (const Value* tc = optObject(map, "transform")) readTransformTimelines(*tc, timelines, duration);
        if (const Value* pc = optObject(map, "path")) readPathTimelines(*pc, timelines, duration);
        if (const Value* ph = optObject(map, "physics")) readPhysicsTimelines(*ph, timelines, duration);
        // Both members lead to the same reader; the flag says whether keys stand directly under
        // the attachment or one level deeper, under the kind.
        if (const Value* deform = optObject(map, "deform")) readAttachmentTimelines(*deform, true, timelines, duration);
        if (const Value* atts = optObject(map, "attachments")) readAttachmentTimelines(*atts, false, timelines, duration);
        // Everything known was read above by name, so this loop only counts the rest. A new part
        // has to be added to this list too, or it is reported as not played.
        for (const auto& m : map.GetObject()) {
            std::string_view key = nameOf(m.name);
            if (key != "slots" && key != "bones" && key != "drawOrder" && key != "draworder" && key != "events" &&
                key != "ik" && key != "transform" && key != "path" && key != "physics" && key != "deform" &&
                key != "attachments")
                unsupported("animation part " + std::string(key));
        }
        // The duration is the time of the latest key of any timeline and stays 0 when there are
        // none.
        data_->animations.push_back(std::make_unique<Animation>(std::move(name), std::move(timelines), duration));
    }

    // ---- constraint and attachment timelines ----

    // Keys of one timeline: time order checked, values read by `valuesOf`, curves after.
    template <class TL, class ValuesFn>
    void curveTimeline(const Value& keys, const std::string& what, std::unique_ptr<TL> tl, ValuesFn valuesOf,
                       const float* curveScale, std::vector<std::unique_ptr<Timeline>>& out, float& duration) {
        // Rotation is not unwrapped here: the values of these timelines are mixes, lengths and
        // offsets, not bone angles.
        readCurveKeys(keys, *tl, valuesOf, curveScale, false, duration);
        (void)what;
        out.push_back(std::move(tl));
    }

    // Stores the constraint's place in its list, so readIk must have filled that list first.
    void readIkTimelines(const Value& map, std::vector<std::unique_ptr<Timeline>>& out, float& duration) {
        for (const auto& m : map.GetObject()) {
            std::string name(nameOf(m.name));
            int index = constraintIndex(data_->ikConstraints, name, "ik");
            const Value& keys = keyList(m.value, "ik ", name);
            if (keys.Empty()) continue;
            auto tl = std::make_unique<IkConstraintTimeline>(index, keys.Size(), &data_->keyStore);
            uint32_t i = 0;
            // The switches jump from key to key and are not part of the curves, so they are set in
            // a pass of their own. Its frame numbers match those of the pass that sets times and
            // values.
            for (const auto& k : keys.GetArray())
                tl->setSwitches(i++, boolean(k, "bendPositive", true) ? 1 : -1, boolean(k, "compress", false),
                                boolean(k, "stretch", false));
            // One factor per value, in the order the lambda writes them: mix as it is, softness as
            // a length. The factor for softness has to be the one used in the lambda.
            float scales[2] = {1, scale_};
            curveTimeline(keys, name, std::move(tl),
                          [&](const Value& k, float* v) {
                              v[0] = num(k, "mix", 1);
                              v[1] = num(k, "softness", 0) * scale_;
                          },
                          scales, out, duration);
        }
    }

    void readTransformTimelines(const Value& map, std::vector<std::unique_ptr<Timeline>>& out, float& duration) {
        for (const auto& m : map.GetObject()) {
            std::string name(nameOf(m.name));
            int index = constraintIndex(data_->transformConstraints, name, "transform");
            const Value& keys = keyList(m.value, "transform ", name);
            if (keys.Empty()) continue;
            curveTimeline(keys, name, std::make_unique<TransformConstraintTimeline>(index, keys.Size(), &data_->keyStore),
                          [&](const Value& k, float* v) {
                              // Decided for each key, by the version or by the newer names in it.
                              // The older form has one mix for translation and one for scale,
                              // which fill both axes.
                              if (!version4_ && !member(k, "mixRotate") && !member(k, "mixX")) {
                                  v[0] = num(k, "rotateMix", 1);
                                  v[1] = v[2] = num(k, "translateMix", 1);
                                  v[3] = v[4] = num(k, "scaleMix", 1);
                                  v[5] = num(k, "shearMix", 1);
                                  return;
                              }
                              // Six values in fixed order: rotation, x, y, scale x, scale y, shear
                              // y. The y entries default to the x entries, so those must be
                              // written first.
                              v[0] = num(k, "mixRotate", 1);
                              v[1] = num(k, "mixX", 1);
                              v[2] = num(k, "mixY", v[1]);
                              v[3] = num(k, "mixScaleX", 1);
                              v[4] = num(k, "mixScaleY", v[3]);
                              v[5] = num(k, "mixShearY", 1);
                          },
                          nullptr, out, duration);
        }
    }

    void readPathTimelines(const Value& map, std::vector<std::unique_ptr<Timeline>>& out, float& duration) {
        using K = PathConstraintTimeline::Kind;
        for (const auto& m : map.GetObject()) {
            std::string name(nameOf(m.name));
            int index = constraintIndex(data_->pathConstraints, name, "path");
            // The constraint's own modes say whether the keys below are lengths, so its setup has
            // to be known before its timelines are read.
            const PathConstraintData& d = *data_->pathConstraints[index];
            requireObject(m.value, "path timelines of " + name);
            for (const auto& t : m.value.GetObject()) {
                std::string_view kind = nameOf(t.name);
                const Value& keys = keyList(t.value, "path ", name, " ", kind);
                if (keys.Empty()) continue;
                if (kind == "position") {
                    // Follows readPath: only a fixed position is scaled. Its address serves as the
                    // list of curve factors, which is enough since the timeline has one value.
                    float s = d.positionMode == PositionMode::Fixed ? scale_ : 1;
                    curveTimeline(keys, name, std::make_unique<PathConstraintTimeline>(K::Position, index, keys.Size(), &data_->keyStore),
                                  [&](const Value& k, float* v) { v[0] = num(k, "position", 0) * s; }, &s, out,
                                  duration);
                } else if (kind == "spacing") {
                    // Follows readPath again: only length and fixed spacing take the scale.
                    float s = d.spacingMode == SpacingMode::Length || d.spacingMode == SpacingMode::Fixed ? scale_ : 1;
                    curveTimeline(keys, name, std::make_unique<PathConstraintTimeline>(K::Spacing, index, keys.Size(), &data_->keyStore),
                                  [&](const Value& k, float* v) { v[0] = num(k, "spacing", 0) * s; }, &s, out,
                                  duration);
                } else if (kind == "mix") {
                    curveTimeline(keys, name, std::make_unique<PathConstraintTimeline>(K::Mix, index, keys.Size(), &data_->keyStore),
                                  [&](const Value& k, float* v) {
                                      // The same choice between older and newer names as in the
                                      // transform timelines, with three values: rotation, x and y.
                                      if (!version4_ && !member(k, "mixRotate") && !member(k, "mixX")) {
                                          v[0] = num(k, "rotateMix", 1);
                                          v[1] = v[2] = num(k, "translateMix", 1);
                                          return;
                                      }
                                      v[0] = num(k, "mixRotate", 1);
                                      v[1] = num(k, "mixX", 1);
                                      v[2] = num(k, "mixY", v[1]);
                                  },
                                  nullptr, out, duration);
                } else {
                    unsupported("path timeline " + std::string(kind));
                }
            }
        }
    }

    void readPhysicsTimelines(const Value& map, std::vector<std::unique_ptr<Timeline>>& out, float& duration) {
        using K = PhysicsConstraintTimeline::Kind;
        for (const auto& m : map.GetObject()) {
            std::string name(nameOf(m.name));
            // An empty name: every constraint that follows the skeleton-wide setting.
            int index = name.empty() ? -1 : constraintIndex(data_->physicsConstraints, name, "physics");
            requireObject(m.value, "physics timelines of " + name);
            for (const auto& t : m.value.GetObject()) {
                std::string_view kind = nameOf(t.name);
                const Value& keys = keyList(t.value, "physics ", name, " ", kind);
                if (keys.Empty()) continue;
                if (kind == "reset") {
                    // A reset has a time and no value, so there is nothing to curve and only the
                    // time order is checked.
                    auto tl = std::make_unique<PhysicsResetTimeline>(index, keys.Size());
                    float last = -FLT_MAX;
                    uint32_t i = 0;
                    for (const auto& k : keys.GetArray()) {
                        float time = num(k, "time", 0);
                        if (time < last) fail("keys out of time order");
                        last = time;
                        tl->setFrame(i++, time);
                    }
                    duration = std::max(duration, last);
                    out.push_back(std::move(tl));
                    continue;
                }
                K k;
                // The defaults match those in readPhysics: 100 for strength, 1 for inertia,
                // damping, mass and mix, 0 for wind and gravity. Change them in both places.
                float def = 0;
                if (kind == "inertia") { k = K::Inertia; def = 1; }
                else if (kind == "strength") { k = K::Strength; def = 100; }
                else if (kind == "damping") { k = K::Damping; def = 1; }
                else if (kind == "mass") { k = K::Mass; def = 1; }
                else if (kind == "wind") k = K::Wind;
                else if (kind == "gravity") k = K::Gravity;
                else if (kind == "mix") { k = K::Mix; def = 1; }
                else {
                    unsupported("physics timeline " + std::string(kind));
                    continue;
                }
                // Values go in as written. A mass key holds the mass itself, although the
                // constraint's setup stores its inverse.
                curveTimeline(keys, name, std::make_unique<PhysicsConstraintTimeline>(k, index, keys.Size(), &data_->keyStore),
                              [&](const Value& key, float* v) { v[0] = num(key, "value", def); }, nullptr, out,
                              duration);
            }
        }
    }

    // Older form (`deform`): skin -> slot -> attachment -> keys. Newer form (`attachments`): skin
    // -> slot -> attachment -> {deform, sequence} -> keys.
    void readAttachmentTimelines(const Value& map, bool olderForm, std::vector<std::unique_ptr<Timeline>>& out,
                                 float& duration) {
        // Finds the attachment through skin, slot and key, so skins must be read and linked meshes
        // joined before. Each level fails on an unknown name instead of skipping it.
        for (const auto& skinEntry : map.GetObject()) {
            std::string skinName(nameOf(skinEntry.name));
            Skin* skin = data_->findSkin(skinName);
            if (!skin) fail("skin not found: " + skinName);
            requireObject(skinEntry.value, "timelines of skin " + skinName);
            for (const auto& slotEntry : skinEntry.value.GetObject()) {
                std::string slotName(nameOf(slotEntry.name));
                int slot = findSlot(slotName);
                requireObject(slotEntry.value, "attachment timelines of " + slotName);
                for (const auto& attEntry : slotEntry.value.GetObject()) {
                    std::string attName(nameOf(attEntry.name));
                    Attachment* att = skin->getAttachment(slot, attName);
                    if (!att) fail("attachment not found for its timeline: " + attName);
                    if (olderForm) {
                        readDeform(attEntry.value, slot, *att, out, duration);
                        continue;
                    }
                    requireObject(attEntry.value, "timelines of attachment " + attName);
                    for (const auto& t : attEntry.value.GetObject()) {
                        std::string_view kind = nameOf(t.name);
                        if (kind == "deform") readDeform(t.value, slot, *att, out, duration);
                        else if (kind == "sequence") readSequenceKeys(t.value, slot, *att, out, duration);
                        else unsupported("attachment timeline " + std::string(kind));
                    }
                }
            }
        }
    }

    void readDeform(const Value& keysValue, int slot, Attachment& att, std::vector<std::unique_ptr<Timeline>>& out,
                    float& duration) {
        const Value& keys = keyList(keysValue, "deform of ", att.getName());
        if (keys.Empty()) return;
        AttachmentType type = att.getType();
        // These are the kinds with vertices, and only they may be cast to VertexAttachment below;
        // for a region or a point the cast would be invalid.
        if (type != AttachmentType::Mesh && type != AttachmentType::BoundingBox && type != AttachmentType::Path &&
            type != AttachmentType::Clipping)
            fail("deform of " + att.getName() + ", which has no vertices");
        auto& va = static_cast<VertexAttachment&>(att);
        bool weighted = va.isWeighted();
        size_t length = va.getDeformLength();
        auto tl = std::make_unique<DeformTimeline>(slot, &va, keys.Size(), &data_->keyStore);
        uint32_t i = 0;
        for (const auto& k : keys.GetArray()) {
            // A frame of an unweighted attachment holds finished positions, so it starts from the
            // setup vertices: a setup x of 10 and a change of 3 give 13. A weighted one holds only
            // the changes, so it starts from zero and gives 3. A key without vertices thus means
            // the setup shape.
            std::vector<float> v = weighted ? std::vector<float>(length, 0.0f) : va.vertices;
            // Makes the size equal to `length` in both cases, which the bounds check below counts
            // on.
            v.resize(length);
            if (const Value* verts = optArray(k, "vertices")) {
                // Counted in floats, not in vertices. Keys leave out unchanged numbers at the
                // front and the back, and those keep their starting values.
                long long start = integer(k, "offset", 0, 0, static_cast<long long>(length));
                // The subtraction cannot wrap round, because the offset was limited to `length`.
                // With 8 floats and an offset of 6, two numbers fit and three fail.
                if (verts->Size() > length - static_cast<size_t>(start))
                    fail("deform of " + att.getName() + " has more vertices than the attachment");
                size_t j = static_cast<size_t>(start);
                for (const auto& x : verts->GetArray()) v[j++] += toFloat(x, "deform vertex") * scale_;
            }
            tl->setVertices(i++, std::move(v));
        }
        // Set only while this timeline's curves are read, as it makes readCurve add the frame
        // number to the control point values. Left on, it would shift the curves of later
        // timelines.
        percentCurve_ = true;
        // The curve value of a deform is the key's number: 0, 1, 2 and so on. Between keys 1 and 2
        // it runs from 1 to 2, and the part beyond 1 is the share of the second shape. The counter
        // in the lambda works because readCurveKeys asks for values once per key and in order.
        readCurveKeys(keys, *tl, [&, n = 0.0f](const Value&, float* v) mutable { v[0] = n++; }, nullptr, false,
                      duration);
        percentCurve_ = false;
        out.push_back(std::move(tl));
    }

    // Reads frame-by-frame image changes. Keys hold a mode, a starting index and a delay rather
    // than a blend, so there are no curves.
    void readSequenceKeys(const Value& keysValue, int slot, Attachment& att,
                          std::vector<std::unique_ptr<Timeline>>& out, float& duration) {
        const Value& keys = keyList(keysValue, "sequence of ", att.getName());
        if (keys.Empty()) return;
        auto tl = std::make_unique<SequenceTimeline>(slot, &att, keys.Size());
        float last = -FLT_MAX;
        uint32_t i = 0;
        for (const auto& k : keys.GetArray()) {
            float time = num(k, "time", 0);
            if (time < last) fail("keys out of time order");
            last = time;
            std::string_view m = strOr(k, "mode", "hold");
            SequenceMode mode;
            if (m == "hold") mode = SequenceMode::Hold;
            else if (m == "once") mode = SequenceMode::Once;
            else if (m == "loop") mode = SequenceMode::Loop;
            else if (m == "pingpong") mode = SequenceMode::Pingpong;
            else if (m == "onceReverse") mode = SequenceMode::OnceReverse;
            else if (m == "loopReverse") mode = SequenceMode::LoopReverse;
            else if (m == "pingpongReverse") mode = SequenceMode::PingpongReverse;
            else fail("unknown sequence mode: " + std::string(m));
            // Without a mode the key holds its frame; index and delay default to 0.
            tl->setFrame(i++, time, mode, static_cast<int>(integer(k, "index", 0, 0, 1 << 24)), num(k, "delay", 0));
        }
        duration = std::max(duration, last);
        out.push_back(std::move(tl));
    }

    // Borrowed; it has to live at least as long as the read.
    AttachmentLoader* loader_;
    float scale_;
    // True for the newer format. Set once in readParts and used for mix names, the linked mesh
    // flag, the layout of curves and the unwrapping of rotations.
    bool version4_ = false;
    // True only inside readDeform, while readCurve works on a deform timeline.
    bool percentCurve_ = false;
    // Sorted by text, which gives the warnings a stable order from run to run.
    std::map<std::string, int> unsupported_;
    // Filled step by step and moved out at the end of a successful read, after which the Reader is
    // used up apart from its counts.
    std::unique_ptr<SkeletonData> data_;
    std::string buffer_; // the text parsed in place; the document points into it
    // Keyed by view so that a name from the parsed text can be looked up without building a
    // string. The views refer to names owned by data_, so the entries are valid only while it is.
    std::unordered_map<std::string_view, int> boneIndex_, slotIndex_;
    std::vector<LinkedMesh> linked_;
};

} // namespace

// The loader stays the caller's and must outlive this object. Null is accepted here and reported
// by readSkeletonData.
SkeletonJson::SkeletonJson(AttachmentLoader* loader) : loader_(loader) {}

SkeletonJson::SkeletonJson(Atlas* atlas)
    : loader_(nullptr), ownLoader_(std::make_unique<AtlasAttachmentLoader>(atlas)) {
    // Set in the body, when ownLoader_ is sure to exist, whatever order the two members are
    // declared in. From here on both constructors lead to the same code.
    loader_ = ownLoader_.get();
}

// Defined here, where the loader's full type is known, as the unique_ptr needs it to delete the
// loader.
SkeletonJson::~SkeletonJson() = default;

// Returns null on failure and leaves the reason in error_; on success error_ is empty and
// warnings_ lists what was skipped. Both are cleared first, so they describe the latest call only.
std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonData(std::string_view json) {
    error_.clear();
    warnings_.clear();
    if (!loader_) {
        error_ = "no attachment loader";
    } else {
        try {
            // New for each call, so nothing carries over from one file to the next. If the read
            // throws, its destructor frees whatever was built so far.
            Reader reader(loader_, scale_);
            auto data = reader.read(json);
            warnings_.clear();
            for (const auto& [what, count] : reader.unsupported())
                warnings_.push_back(what + (count > 1 ? " (" + std::to_string(count) + " times)" : ""));
            if (!warnings_.empty()) {
                // One line per skeleton, however often each kind occurs.
                std::string line = "skeleton json: not played:";
                for (size_t i = 0; i < warnings_.size(); ++i) line += (i ? ", " : " ") + warnings_[i];
                logLine(line);
            }
            return data;
        } catch (const Failure& f) {
            error_ = f.message;
        } catch (const std::bad_alloc&) {
            error_ = "out of memory";
        }
    }
    // Reached only on failure, since a good read returns from inside the try block.
    logLine("skeleton json: " + error_);
    return nullptr;
}

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonDataFile(const std::string& path) {
    std::string contents;
    bool ok;
    // An installed reader replaces file access entirely; the path is passed to it as given and it
    // fills `contents`.
    if (auto& reader = fileReader()) {
        ok = reader(path, contents);
    } else {
        // Binary, so that no line ending is translated and error offsets match the bytes of the
        // file.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        // Reading through rdbuf may leave the stream good or at its end; both count as success,
        // provided the file was opened at all.
        ok = in.good() || in.eof();
        ok = ok && static_cast<bool>(in.is_open());
        contents = ss.str();
    }
    // An empty file is treated as unreadable, so the error names the path instead of complaining
    // about JSON.
    if (!ok || contents.empty()) {
        error_ = "cannot read skeleton file: " + path;
        logLine("skeleton json: " + error_);
        return nullptr;
    }
    return readSkeletonData(contents);
}

// Applies to all later loads in the process. Setting an empty reader brings back plain file
// access, as readSkeletonDataFile tests it before use.
void SkeletonJson::setFileReader(FileReader reader) { fileReader() = std::move(reader); }

} // namespace skel
