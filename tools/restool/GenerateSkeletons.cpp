/*
 * Turns one JSON recipe into a picture page, an atlas that says where each picture lies on it, and
 * a skeleton JSON with bones, slots, skins and animations. SkeletonBuild reads the recipe into
 * parts, regions and bones, then has Motion fill timelines from named presets, which find their
 * bones by role. A part's name doubles as the name of its bone, its slot and its first picture,
 * and that shared name is how the stages find each other's data. The stages share the builder's
 * fields and run in a fixed order, because later ones keep pointers and indices into lists that
 * earlier ones finished. The first failure stops the run with a message in the caller's error
 * string.
 */
#include "GenerateSkeletons.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include <cairo.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "GenerateFiles.h"
#include "GenerateImages.h"
#include "GenerateManifest.h"

namespace restool {

namespace {

using Value = rapidjson::Value;

// A missing key and a value of the wrong type both give the default, so the caller can't tell them
// apart. The value passed in must be a JSON object, because FindMember asserts on that.
double num(const Value& v, const char* key, double def) {
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsNumber() ? it->value.GetDouble() : def;
}

// Same rule as num: a number where text is expected is not converted but replaced by the default.
// Callers use the empty default to mean "not given".
std::string str(const Value& v, const char* key, const std::string& def = "") {
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString()) : def;
}

// The surface is a plain pointer, so copying a Region copies the pointer and not the picture.
// SkeletonBuild::releaseRegions is what destroys it, which lets the list be sorted and grown
// freely.
struct Region {
    std::string name;
    cairo_surface_t* surface = nullptr;
    int w = 0, h = 0, x = 0, y = 0; // place on the page
};

// Positions are already multiplied by the recipe's scale when they are stored here. The size comes
// from the rendered picture, so one picture pixel is one skeleton unit.
struct Part {
    std::string name, role, parent;
    double x = 0, y = 0;   // centre, skeleton coordinates
    double px = 0, py = 0; // pivot (bone position), skeleton coordinates
    double w = 0, h = 0;   // size in skeleton units
    bool hidden = false;
    std::vector<std::string> attachments; // first one is the setup attachment
};

// Positions and rotations are absolute while the skeleton is being built, and writeBones turns
// them into values relative to the parent. Bones are created with brace lists, so the order of
// these fields matters.
struct Bone {
    std::string name, parent, role;
    double ax = 0, ay = 0;  // absolute position
    double rotation = 0;    // absolute rotation, degrees
    double length = 0;
};

// Timelines of one animation.
struct Key {
    // Rotation keys hold the angle in a and leave b at 0; translation and scale keys hold x in a
    // and y in b. Nothing sorts the keys before they are written, so a preset has to list them in
    // time order.
    double t, a, b;
};
struct BoneTl {
    std::vector<Key> rotate, translate, scale;
};
struct SlotTl {
    std::vector<std::pair<double, std::string>> attachment;
    std::vector<std::pair<double, std::string>> color;
    std::vector<std::pair<double, std::string>> dark; // two-colour keys: white light, this dark (rrggbb)
};
struct Anim {
    // A map keeps the names sorted, so the same recipe writes its timelines in the same order each
    // time.
    std::map<std::string, BoneTl> bones;
    std::map<std::string, SlotTl> slots;
    // Mouth meshes: per slot, keys of how far the mouth is open (0 closed … 1 open).
    std::map<std::string, std::vector<std::pair<double, double>>> mouthOpen;
};

// Fills one Anim from a preset name and a duration d. Key times are mostly fractions of d, and
// bones are looked up by role, so a robot without a mouth or a prop simply gets no keys for it. A
// preset that ends on the values it starts with can loop without a jump.
class Motion {
public:
    Motion(const std::vector<Bone>& bones, const std::vector<Part>& parts) : bones_(bones), parts_(parts) {}

    // An unknown preset returns false before a key is written. The sign step runs after the preset
    // on purpose: its setters replace the hip and arm keys the preset made, so in the other order
    // the sign pose would be lost.
    bool build(const std::string& preset, double d, const Value& opts, Anim& a, std::string& error) {
        a_ = &a;
        if (preset == "idle") idle(d);
        else if (preset == "assemble") assemble(d);
        else if (preset == "slump") slump(d, false);
        else if (preset == "slumped") slump(d, true);
        else if (preset == "jump") jump(d);
        else if (preset == "wave") wave(d, false);
        else if (preset == "wave_both") wave(d, true);
        else if (preset == "spin") spin(d);
        else if (preset == "talk") talk(d);
        else if (preset == "cheer") cheer(d);
        else if (preset == "trumpet") trumpet(d);
        else if (preset == "opening") opening(d);
        else if (preset == "pop_in") popIn(d);
        else {
            error = "unknown motion '" + preset + "'";
            return false;
        }
        // A sign slot shows the attachment the animation names.
        std::string show = str(opts, "sign");
        if (!show.empty()) sign(d, show);
        return true;
    }

private:
    // Names come back in bone order and include bones the recipe adds itself, so an extra bone
    // with a fitting role moves along with the parts.
    std::vector<std::string> role(const std::string& r) const {
        std::vector<std::string> out;
        for (const auto& b : bones_)
            if (b.role == r) out.push_back(b.name);
        return out;
    }
    // Each call sets the whole timeline of one bone (a later call for the same bone replaces it).
    void rot(const std::string& bone, std::initializer_list<std::pair<double, double>> keys) {
        // The index operator creates the bone's entry when it is missing. Clearing first is what
        // makes a later call replace an earlier one instead of adding keys whose times run
        // backwards.
        auto& tl = a_->bones[bone].rotate;
        tl.clear();
        for (auto [t, v] : keys) tl.push_back({t, v, 0});
    }
    void mov(const std::string& bone, std::initializer_list<Key> keys) {
        a_->bones[bone].translate.assign(keys.begin(), keys.end());
    }
    void scl(const std::string& bone, std::initializer_list<Key> keys) {
        a_->bones[bone].scale.assign(keys.begin(), keys.end());
    }
    // The blink sits in the last fifth of the animation. With d = 2 the eye starts to close at
    // 1.6, is squeezed to a tenth of its height at 1.72 and is open again at 1.84.
    void blink(double d) {
        for (const auto& e : role("eye")) scl(e, {{0, 1, 1}, {d * 0.8, 1, 1}, {d * 0.86, 1, 0.1}, {d * 0.92, 1, 1}, {d, 1, 1}});
    }
    void idle(double d) {
        mov("hip", {{0, 0, 0}, {d / 2, 0, 6}, {d, 0, 0}});
        for (const auto& h : role("head")) rot(h, {{0, 0}, {d / 4, 3}, {d / 2, 0}, {d * 0.75, -3}, {d, 0}});
        for (const auto& b : role("arm_l")) rot(b, {{0, 0}, {d / 2, -6}, {d, 0}});
        for (const auto& b : role("arm_r")) rot(b, {{0, 0}, {d / 2, 6}, {d, 0}});
        for (const auto& b : role("prop")) rot(b, {{0, 0}, {d / 2, 4}, {d, 0}});
        blink(d);
    }
    void assemble(double d) {
        // Parts fly in from around the robot, one after another, then the robot settles.
        int i = 0;
        // Bone 1 is the hip: placeBones adds it right after the root, and orderBones keeps it
        // there. The directions in which parts fly in are measured from its height.
        const double cx = 0, cy = bones_.size() > 1 ? bones_[1].ay : 0;
        for (const auto& b : bones_) {
            if (b.name == "root" || b.name == "hip") continue;
            double dx = b.ax - cx, dy = b.ay - cy;
            double len = std::sqrt(dx * dx + dy * dy);
            // A bone sitting on the hip has no direction of its own, so it comes from straight
            // above. Setting len to 1 also avoids a division by zero below.
            if (len < 1) dx = 0, dy = 1, len = 1;
            // The start lies 110 units out along the bone's direction, then 50 higher. A bone 30
            // right of and 40 above the hip has len 50, so it starts at 30 / 50 * 110 = 66 and 40
            // / 50 * 110 + 50 = 138.
            const double ox = dx / len * 110, oy = dy / len * 110 + 50;
            // The counter advances just for bones that fly, so skipped ones leave no gap. With d =
            // 1.4 the first lands at 0.25 and the second at 0.31. The cap of 0.98 holds for the
            // fourteenth and later ones, which keeps landings ahead of the hip's dip at 0.72 of d.
            const double t = std::min(d * 0.7, 0.25 + 0.06 * i++);
            mov(b.name, {{0, ox, oy}, {t, 0, 0}, {d, 0, 0}});
            scl(b.name, {{0, 0.4, 0.4}, {t, 1, 1}, {d, 1, 1}});
        }
        mov("hip", {{0, 0, 0}, {d * 0.72, 0, 0}, {d * 0.84, 0, -14}, {d, 0, 0}});
        scl("hip", {{0, 1, 1}, {d * 0.72, 1, 1}, {d * 0.84, 1.06, 0.92}, {d, 1, 1}});
    }
    // With hold false the robot sinks from the setup pose; with hold true it breathes in the
    // sunken one. The end values of the first branch are the start values of the second (head -18
    // and -20, arms 14 and -14, hip -16, eyes 0.35). Change them together, or the step from slump
    // to slumped will jump.
    void slump(double d, bool hold) {
        if (!hold) {
            for (const auto& h : role("head")) {
                rot(h, {{0, 0}, {d, -18}});
                mov(h, {{0, 0, 0}, {d, 0, -20}});
            }
            for (const auto& b : role("arm_l")) rot(b, {{0, 0}, {d, 14}});
            for (const auto& b : role("arm_r")) rot(b, {{0, 0}, {d, -14}});
            mov("hip", {{0, 0, 0}, {d, 0, -16}});
            for (const auto& e : role("eye")) scl(e, {{0, 1, 1}, {d, 1, 0.35}});
        } else {
            for (const auto& h : role("head")) {
                rot(h, {{0, -18}, {d / 2, -13}, {d, -18}});
                mov(h, {{0, 0, -20}, {d, 0, -20}});
            }
            for (const auto& b : role("arm_l")) rot(b, {{0, 14}, {d / 2, 10}, {d, 14}});
            for (const auto& b : role("arm_r")) rot(b, {{0, -14}, {d / 2, -10}, {d, -14}});
            mov("hip", {{0, 0, -16}, {d / 2, 0, -19}, {d, 0, -16}});
            for (const auto& e : role("eye")) scl(e, {{0, 1, 0.35}, {d * 0.5, 1, 0.25}, {d, 1, 0.35}});
        }
    }
    // The hip crouches at 0.12 of d, peaks 90 units up at 0.4 and is back on the ground at 0.72.
    // The squash key comes slightly later, at 0.78, so the body flattens after it touches down.
    void jump(double d) {
        mov("hip", {{0, 0, 0}, {d * 0.12, 0, -8}, {d * 0.4, 0, 90}, {d * 0.72, 0, 0}, {d, 0, 0}});
        scl("hip", {{0, 1, 1}, {d * 0.12, 1.1, 0.88}, {d * 0.4, 0.95, 1.06}, {d * 0.78, 1.1, 0.9}, {d, 1, 1}});
        for (const auto& b : role("arm_l")) rot(b, {{0, 0}, {d * 0.4, -40}, {d * 0.8, 0}, {d, 0}});
        for (const auto& b : role("arm_r")) rot(b, {{0, 0}, {d * 0.4, 40}, {d * 0.8, 0}, {d, 0}});
        blink(d);
    }
    void wave(double d, bool both) {
        auto arms = role("arm_r");
        // A robot without a right arm waves with the left one. If both arms were asked for, the
        // later left-arm loop overwrites these keys with mirrored angles.
        if (arms.empty()) arms = role("arm_l");
        for (const auto& b : arms) rot(b, {{0, 0}, {d * 0.2, 120}, {d * 0.4, 90}, {d * 0.6, 120}, {d * 0.8, 90}, {d, 0}});
        if (both)
            for (const auto& b : role("arm_l"))
                rot(b, {{0, 0}, {d * 0.2, -120}, {d * 0.4, -90}, {d * 0.6, -120}, {d * 0.8, -90}, {d, 0}});
        for (const auto& h : role("head")) rot(h, {{0, 0}, {d * 0.3, 8}, {d * 0.7, 8}, {d, 0}});
        mov("hip", {{0, 0, 0}, {d / 2, 0, 8}, {d, 0, 0}});
    }
    void spin(double d) {
        // Steps of 120 degrees stay below half a turn, so a player that takes the shorter way
        // between two angles still goes all the way round. The final 360 looks like 0, so the loop
        // closes.
        for (const auto& h : role("head")) rot(h, {{0, 0}, {d * 0.25, 120}, {d * 0.5, 240}, {d * 0.75, 360}, {d, 360}});
        scl("hip", {{0, 1, 1}, {d * 0.25, 1.12, 1.12}, {d * 0.5, 1, 1}, {d * 0.75, 1.12, 1.12}, {d, 1, 1}});
        for (const auto& b : role("arm_l")) rot(b, {{0, 0}, {d / 2, -25}, {d, 0}});
        for (const auto& b : role("arm_r")) rot(b, {{0, 0}, {d / 2, 25}, {d, 0}});
    }
    void talk(double d) {
        // The openness keys are stored under the mouth's name, and writeDeform uses them only for
        // the part the rig names as its face mesh. The scale keys below are set in either case, so
        // a mouth drawn as a plain picture moves too.
        for (const auto& m : role("mouth"))
            a_->mouthOpen[m] = {{0, 0}, {d * 0.15, 1}, {d * 0.3, 0.2}, {d * 0.45, 1}, {d * 0.6, 0.3}, {d * 0.8, 0.8}, {d, 0}};
        for (const auto& h : role("head")) rot(h, {{0, 0}, {d * 0.25, 5}, {d * 0.5, -4}, {d * 0.75, 5}, {d, 0}});
        for (const auto& m : role("mouth"))
            scl(m, {{0, 1, 1}, {d * 0.15, 1, 0.4}, {d * 0.3, 1, 1.2}, {d * 0.45, 1, 0.4}, {d * 0.6, 1, 1.2},
                    {d * 0.8, 1, 0.5}, {d, 1, 1}});
        for (const auto& b : role("arm_r")) rot(b, {{0, 0}, {d / 2, 30}, {d, 0}});
    }
    void cheer(double d) {
        for (const auto& m : role("mouth")) a_->mouthOpen[m] = {{0, 0.6}, {d / 2, 1}, {d, 0.6}};
        mov("hip", {{0, 0, 0}, {d * 0.25, 0, 30}, {d * 0.5, 0, 0}, {d * 0.75, 0, 30}, {d, 0, 0}});
        // The arms start raised instead of at 0. The first and last keys match, so the cheer
        // repeats smoothly, though it does not begin in the setup pose.
        for (const auto& b : role("arm_l")) rot(b, {{0, -140}, {d / 2, -110}, {d, -140}});
        for (const auto& b : role("arm_r")) rot(b, {{0, 140}, {d / 2, 110}, {d, 140}});
        for (const auto& h : role("head")) rot(h, {{0, -5}, {d / 2, 5}, {d, -5}});
    }
    void trumpet(double d) {
        for (const auto& b : role("prop")) {
            rot(b, {{0, 0}, {d * 0.25, 8}, {d * 0.5, -4}, {d * 0.75, 8}, {d, 0}});
            scl(b, {{0, 1, 1}, {d * 0.25, 1.08, 1.08}, {d * 0.5, 1, 1}, {d * 0.75, 1.08, 1.08}, {d, 1, 1}});
        }
        mov("hip", {{0, 0, 0}, {d / 2, 0, 6}, {d, 0, 0}});
        for (const auto& h : role("head")) rot(h, {{0, 0}, {d / 2, 4}, {d, 0}});
    }
    // Unlike the other presets this one uses fixed times, so d has to be long enough for the keys
    // to stay in order. The title's key at d * 0.5 must come after 1.05, which needs d above 2.1,
    // and every extra prop or misc bone pushes the last pop 0.3 later.
    void opening(double d) {
        // The title drops in and settles; the other pieces pop in one after another and keep moving.
        for (const auto& b : role("title")) {
            mov(b, {{0, 0, 500}, {0.6, 0, -20}, {0.85, 0, 10}, {1.05, 0, 0}, {d, 0, 0}});
            scl(b, {{0, 0.6, 0.6}, {0.6, 1.1, 0.9}, {0.85, 0.95, 1.05}, {1.05, 1, 1}, {d * 0.5, 1.06, 1.06}, {d, 1, 1}});
        }
        int i = 0;
        for (const auto& b : bones_) {
            if (b.role != "prop" && b.role != "misc") continue;
            // Pieces start 0.3 apart. The third one stays at zero size until 1.4, overshoots to
            // 1.25 at 1.65 and settles at 1.85.
            const double t0 = 0.8 + 0.3 * i++;
            // Two zero keys hold the piece invisible until its turn; without the second it would
            // grow slowly from time 0.
            scl(b.name, {{0, 0, 0}, {t0, 0, 0}, {t0 + 0.25, 1.25, 1.25}, {t0 + 0.45, 1, 1}, {d, 1, 1}});
            if (b.role == "prop") rot(b.name, {{0, 0}, {d / 3, 120}, {2 * d / 3, 240}, {d, 360}});
        }
        // The body waits 400 units below its place until 1.2, then rises into it by 1.8.
        for (const auto& b : role("body")) mov(b, {{0, 0, -400}, {1.2, 0, -400}, {1.8, 0, 0}, {d, 0, 0}});
    }
    void popIn(double d) {
        for (const auto& b : bones_) {
            if (b.name == "root" || b.name == "hip") continue;
            // Scale keys on an arm make ikFollowsSwings switch that arm's IK off for the whole
            // animation. The same happens in assemble.
            scl(b.name, {{0, 0, 0}, {d * 0.4, 1.2, 1.2}, {d * 0.6, 1, 1}, {d, 1, 1}});
        }
    }
    // Goes through the parts, since an attachment key belongs to a slot, and reuses the part's
    // name for the bone. The key at time 0 also brings up a sign whose part is hidden in the setup
    // pose.
    void sign(double d, const std::string& attachment) {
        for (const auto& p : parts_) {
            if (p.role != "sign") continue;
            a_->slots[p.name].attachment.push_back({0, attachment});
            scl(p.name, {{0, 0, 0}, {d * 0.15, 1.2, 1.2}, {d * 0.25, 1, 1}, {d * 0.6, 1.08, 1.08}, {d, 1, 1}});
            rot(p.name, {{0, 0}, {d * 0.35, 6}, {d * 0.7, -6}, {d, 0}});
        }
        // Replaces the preset's hip movement but not its hip scale, so a jump keeps its squash and
        // stretch under the sign pose.
        mov("hip", {{0, 0, 0}, {d * 0.2, 0, 50}, {d * 0.4, 0, 0}, {d, 0, 0}});
        for (const auto& b : role("arm_l")) rot(b, {{0, -130}, {d, -130}});
        for (const auto& b : role("arm_r")) rot(b, {{0, 130}, {d, 130}});
    }

    // References, not copies: both lists must outlive this object and stay unchanged while it is
    // used.
    const std::vector<Bone>& bones_;
    const std::vector<Part>& parts_;
    // Set at the start of build; the presets and setters use it without a check, so they can't be
    // called on their own.
    Anim* a_ = nullptr;
};

// `glow` (rrggbb) scaled by k (0 black … 1 the glow … 2 white).
std::string glowAt(const std::string& glow, double k) {
    // Six digits and the terminator. Each snprintf writes two digits and a zero byte, which the
    // next one overwrites.
    char out[7];
    for (int i = 0; i < 3; ++i) {
        // Needs six hex digits, since stoi throws on anything it can't read. readRig checks the
        // colour with isHexColour before it gets here.
        double c = std::stoi(glow.substr(static_cast<size_t>(i) * 2, 2), nullptr, 16);
        // Up to 1 the channel is scaled towards black, above 1 it covers part of the way to 255.
        // For a channel of 40 hex (64), k = 0.5 gives 32, written 20, and k = 1.6 gives 64 + 191 *
        // 0.6 = 178.6, rounded to 179 and written b3.
        double v = k <= 1 ? c * k : c + (255 - c) * (k - 1);
        std::snprintf(out + i * 2, 3, "%02x", static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))));
    }
    return std::string(out, 6);
}

bool isHexColour(const std::string& s) {
    // The cast matters: isxdigit is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Glowing eyes: a robot's eye pictures are a screen whose dark parts (the pupil, the rim) light
// up in the glow colour, by the slot's dark colour (two-colour tint), while their light parts stay
// as drawn. Clicks flare it towards white, tiring dims it out, assembling switches it on at the end,
// idling breathes.
void eyeGlow(const std::vector<Part>& parts, const std::string& preset, double d, const std::string& glow, Anim& a) {
    // A preset not listed below, such as talk, returns without keys, and the eyes then keep the
    // slot's own dark colour from writeSlots. The slump and slumped levels meet at 0.15, as their
    // poses do.
    std::vector<std::pair<double, std::string>> keys;
    if (preset == "idle") keys = {{0, glowAt(glow, 1)}, {d / 2, glowAt(glow, 0.7)}, {d, glowAt(glow, 1)}};
    else if (preset == "jump" || preset == "wave" || preset == "wave_both" || preset == "spin" || preset == "cheer")
        keys = {{0, glowAt(glow, 1)}, {d * 0.3, glowAt(glow, 1.6)}, {d * 0.7, glowAt(glow, 1.3)}, {d, glowAt(glow, 1)}};
    else if (preset == "slump") keys = {{0, glowAt(glow, 1)}, {d, glowAt(glow, 0.15)}};
    else if (preset == "slumped") keys = {{0, glowAt(glow, 0.15)}, {d / 2, glowAt(glow, 0.05)}, {d, glowAt(glow, 0.15)}};
    else if (preset == "assemble") keys = {{0, glowAt(glow, 0)}, {d * 0.72, glowAt(glow, 0)}, {d * 0.84, glowAt(glow, 1.6)}, {d, glowAt(glow, 1)}};
    else return;
    for (const auto& p : parts)
        if (p.role == "eye") a.slots[p.name].dark = keys;
}

// Places the pictures on shelves, tallest first, trying page widths of 128, 256 and so on until
// they fit. Regions of 100 x 50 and 20 x 30 on a 128 page go to (2, 2) and (104, 2). The shelf is
// 50 high, so 54 rows are used and the page becomes 128 x 64.
void packRegions(std::vector<Region>& regions, int& pageW, int& pageH) {
    // Names are unique, so breaking ties by name makes the layout the same on every run.
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) {
        return a.h != b.h ? a.h > b.h : a.name < b.name;
    });
    const int pad = 2;
    for (pageW = 128;; pageW *= 2) {
        int x = pad, y = pad, shelf = 0;
        bool fits = true;
        for (auto& r : regions) {
            // A picture wider than the page can't be placed on a new shelf either, so this width
            // is given up and the next one tried. Places already set are overwritten by that next
            // attempt.
            if (r.w + 2 * pad > pageW) {
                fits = false;
                break;
            }
            if (x + r.w + pad > pageW) {
                x = pad;
                y += shelf + pad;
                shelf = 0;
            }
            r.x = x;
            r.y = y;
            x += r.w + pad;
            // The shelf is as high as its tallest picture, and the next shelf starts below that
            // plus the padding.
            shelf = std::max(shelf, r.h);
        }
        const int used = y + shelf + pad;
        // The used height may not exceed the width, which keeps pages square or flat. From a width
        // of 4096 on, height no longer counts and the page may grow taller than wide.
        if (fits && (used <= pageW || pageW >= 4096)) {
            // The loop header does the work: it leaves the smallest power of two from 16 up that
            // holds the used rows.
            for (pageH = 16; pageH < used; pageH *= 2) {
            }
            return;
        }
    }
}

// Expects to be called right after its key was written, and writes the whole array. Only a is
// used; b has no meaning for an angle.
template <typename W>
void writeKeysRotate(W& w, const std::vector<Key>& ks) {
    w.StartArray();
    for (const auto& k : ks) {
        w.StartObject();
        w.Key("time");
        w.Double(k.t);
        w.Key("angle");
        w.Double(k.a);
        w.EndObject();
    }
    w.EndArray();
}

// Serves translation and scale alike, since both are written as an x and a y.
template <typename W>
void writeKeysXY(W& w, const std::vector<Key>& ks) {
    w.StartArray();
    for (const auto& k : ks) {
        w.StartObject();
        w.Key("time");
        w.Double(k.t);
        w.Key("x");
        w.Double(k.a);
        w.Key("y");
        w.Double(k.b);
        w.EndObject();
    }
    w.EndArray();
}

// Halves round away from zero, so 12.3456 becomes 12.35. Used for positions and sizes to keep the
// JSON short and stable.
double round2(double v) { return std::round(v * 100) / 100; }

constexpr double kPi = 3.14159265358979323846;

// A two-bone arm: the part's bone becomes the upper arm (pointing down the arm), a forearm bone
// starts at the elbow, and an IK target at the hand is what animations move. The arm's picture
// becomes a mesh weighted over both bones so the elbow bends it.
struct IkArm {
    // An index into the builder's parts. It stays valid because drawing order is kept in a
    // separate list and the parts themselves are not moved after reading.
    size_t part;
    std::string upper, lower, target;
    double px, py, ex, ey, tx, ty; // shoulder, elbow, hand (skeleton coordinates)
    bool bendPositive;
};

// Rotates (x, y) by -degrees: a world offset into the space of a bone turned by `degrees`.
void intoBone(double degrees, double& x, double& y) {
    // With degrees = -90 the offset (0, -50) becomes (50, 0): a point 50 below the shoulder lies
    // 50 along a bone that points down.
    double r = -degrees * kPi / 180, cs = std::cos(r), sn = std::sin(r);
    double nx = x * cs - y * sn, ny = x * sn + y * cs;
    x = nx;
    y = ny;
}

// Gives the rig reference something to bind to when the recipe has no rig object. Lookups on this
// empty object find nothing, so the rig features stay off without extra checks.
const Value& noRig() {
    static const Value none(rapidjson::kObjectType);
    return none;
}

// One skeleton in the making: the recipe read into parts, regions, bones and animations, then
// written out as a page picture, an atlas and the skeleton's JSON. Each stage is one function.
class SkeletonBuild {
public:
    // The manifest, recipe, root and error are kept as references, so they must outlive the
    // builder.
    SkeletonBuild(const Manifest& manifest, const Value& recipe, const std::string& root, std::string& error)
        : m(manifest), recipe(recipe), root(root), error(error), out(str(recipe, "out")),
          scale(num(recipe, "scale", 1)),
          rig(recipe.HasMember("rig") && recipe["rig"].IsObject() ? recipe["rig"] : noRig()), w(sb) {}
    // Frees the pictures when a stage fails before writePage could. After a full run there is
    // nothing left to do, as releaseRegions sets the pointers to null.
    ~SkeletonBuild() { releaseRegions(); }
    // A copy would share the surface pointers, and both destructors would destroy them.
    SkeletonBuild(const SkeletonBuild&) = delete;
    SkeletonBuild& operator=(const SkeletonBuild&) = delete;

    // The order matters. The rig and the recipe add bones before orderBones sorts them, pointers
    // to bones are taken just after that, and arm swings can be converted only once the animations
    // exist. Files go out as page, atlas, JSON, so a late failure leaves the earlier ones written.
    bool run() {
        if (!findPartList() || !readParts()) return false;
        placeBones();
        rigArms();
        if (!readRig() || !addRecipeBones() || !orderBones() || !buildAnimations()) return false;
        ikFollowsSwings();
        if (!writePage() || !writeAtlas()) return false;
        return writeJson();
    }

private:
    // ---- reading ----
    bool findPartList();
    bool readParts();
    bool readPart(const Value& pv, std::set<std::string>& names);
    bool addRegion(const std::string& name, const Value& pv, double& rw, double& rh);
    void placeBones();
    void rigArms();
    bool readRig();
    bool addRecipeBones();
    bool orderBones();
    bool buildAnimations();
    void ikFollowsSwings();
    void releaseRegions() {
        for (auto& r : regions)
            if (r.surface) cairo_surface_destroy(r.surface), r.surface = nullptr;
    }

    // ---- writing ----
    bool writePage();
    bool writeAtlas();
    bool writeJson();
    void writeHeader();
    void writeBones();
    void writeIk();
    void orderSlots();
    void findVisor();
    void writeSlots();
    void writeSkins();
    void writeSkin();
    void writeArmMesh(const Part& p, const IkArm& arm, const Region& r);
    void writeFaceMesh(const Part& p, const Region& r);
    void writeVisor(const Part& p);
    void writeAnimations();
    void writeSlotTimelines(const Anim& a);
    void writeBoneTimelines(const Anim& a);
    void writeIkMix(const std::string& name);
    void writeDeform(const Anim& a);

    const Manifest& m;
    const Value& recipe;
    const std::string& root;
    std::string& error;
    const std::string out;
    const double scale;
    // Points into the recipe or the manifest and is not owned. orderSlots reads it again for the
    // drawing order.
    const Value* partList = nullptr;
    std::vector<Part> parts;
    std::vector<Region> regions;
    std::vector<Bone> bones;
    std::vector<IkArm> ikArms;
    const Value& rig;
    std::string faceMesh, visor, glow;
    // Points into bones, so that list must not grow or be reordered once orderBones has filled
    // this.
    std::map<std::string, const Bone*> byName;
    // Arm meshes name their bones by position in the written list, not by name.
    std::map<std::string, size_t> boneIndex;
    std::map<std::string, Anim> anims;
    std::map<std::string, std::map<std::string, double>> ikMixOff; // animation -> constraint -> 0
    // Points into regions. It is filled after packRegions has sorted them; sorting again would
    // make the names point at the wrong pictures.
    std::map<std::string, Region*> regionByName;
    int pageW = 0, pageH = 0;
    std::vector<size_t> order; // the parts in drawing order
    // Null means that no visor is written, whatever the rig asked for.
    const Part* visorPart = nullptr;
    std::string visorEnd, visorSlot;
    // The writer below keeps hold of this buffer, so it is declared first and destroyed last.
    rapidjson::StringBuffer sb;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w;
};

// A parts array in the recipe wins over a named partset. An empty list is an error, and
// writeHeader counts on that when it measures the parts.
bool SkeletonBuild::findPartList() {
    if (recipe.HasMember("parts") && recipe["parts"].IsArray()) partList = &recipe["parts"];
    else if (recipe.HasMember("partset")) {
        partList = m.partset(str(recipe, "partset"));
        if (!partList || !partList->IsArray()) {
            error = "unknown partset '" + str(recipe, "partset") + "'";
            return false;
        }
    }
    if (!partList || partList->Empty()) {
        error = "a skeleton needs parts";
        return false;
    }
    return true;
}

// Pictures of the parts: one region per attachment.
bool SkeletonBuild::addRegion(const std::string& name, const Value& pv, double& rw, double& rh) {
    // The picture's recipe is either written inline or found in the manifest by its output name,
    // and then it must be an image item.
    const Value* irecipe = nullptr;
    if (pv.HasMember("recipe") && pv["recipe"].IsObject()) irecipe = &pv["recipe"];
    else {
        const Item* it = m.findByOutput(str(pv, "image"));
        if (!it || it->kind != ItemKind::Image) {
            error = "part '" + name + "': no image '" + str(pv, "image") + "' in the manifest";
            return false;
        }
        irecipe = it->recipe.get();
    }
    // The two scales multiply: a skeleton scale of 2 with a part scale of 0.5 renders the picture
    // at 1. The part's own scale changes just its picture, while its position follows the skeleton
    // scale alone.
    const double s = scale * num(pv, "scale", 1);
    cairo_surface_t* surf = renderImage(m, *irecipe, s, error);
    if (!surf) {
        // Puts the part's name in front of the message renderImage left in the same string.
        error = "part '" + name + "': " + error;
        return false;
    }
    Region r;
    r.name = name;
    r.surface = surf;
    r.w = cairo_image_surface_get_width(surf);
    r.h = cairo_image_surface_get_height(surf);
    rw = r.w;
    rh = r.h;
    // From here on the list holds the surface, and releaseRegions will destroy it. The local copy
    // has no destructor that could do so first.
    regions.push_back(r);
    return true;
}

bool SkeletonBuild::readParts() {
    // One set for parts and attachments together, because a region is looked up by its bare name
    // in the atlas and in regionByName.
    std::set<std::string> names;
    for (const auto& pv : partList->GetArray())
        if (!readPart(pv, names)) return false;
    return true;
}

bool SkeletonBuild::readPart(const Value& pv, std::set<std::string>& names) {
    Part p;
    p.name = str(pv, "name");
    // Root and hip are taken by the bones placeBones adds.
    if (p.name.empty() || names.count(p.name) || p.name == "root" || p.name == "hip") {
        error = "part names must be given and unique ('" + p.name + "')";
        return false;
    }
    names.insert(p.name);
    p.role = str(pv, "role", "misc");
    p.parent = str(pv, "parent");
    p.x = num(pv, "x", 0) * scale;
    p.y = num(pv, "y", 0) * scale;
    p.hidden = pv.HasMember("hidden") && pv["hidden"].IsBool() && pv["hidden"].GetBool();
    if (!addRegion(p.name, pv, p.w, p.h)) return false;
    p.attachments.push_back(p.name);
    if (pv.HasMember("attachments") && pv["attachments"].IsArray()) {
        for (const auto& av : pv["attachments"].GetArray()) {
            const std::string an = str(av, "name");
            // The size of an extra attachment is not kept on the part. Layout and pivot follow the
            // first picture, and writeSkin takes each picture's size from its region.
            double aw, ah;
            if (an.empty() || names.count(an)) {
                error = "attachment names must be given and unique ('" + an + "')";
                return false;
            }
            names.insert(an);
            if (!addRegion(an, av, aw, ah)) return false;
            p.attachments.push_back(an);
        }
    }
    // Arms and legs turn about their upper end, everything else about its centre.
    if (pv.HasMember("pivot") && pv["pivot"].IsArray() && pv["pivot"].Size() == 2) {
        // The pivot is given in the same unscaled skeleton coordinates as x and y, not as an
        // offset from the centre.
        p.px = pv["pivot"][0].GetDouble() * scale;
        p.py = pv["pivot"][1].GetDouble() * scale;
    } else if (p.role == "arm_l" || p.role == "arm_r" || p.role == "leg") {
        p.px = p.x;
        // The joint lies 15 percent of the height below the top, but at most 20 units. A part 100
        // high turns at y + 35, one 200 high at y + 80.
        p.py = p.y + p.h / 2 - std::min(p.h * 0.15, 20.0);
    } else {
        p.px = p.x;
        p.py = p.y;
    }
    parts.push_back(p);
    return true;
}

// Bones: root, hip, then one per part, parented by role.
void SkeletonBuild::placeBones() {
    bones.push_back({"root", "", "root", 0, 0});
    // The hip sits at the height of the first body's pivot, or at 0 when there is no body.
    double hipY = 0;
    for (const auto& p : parts)
        if (p.role == "body") {
            hipY = p.py;
            break;
        }
    bones.push_back({"hip", "root", "hip", 0, hipY});
    auto firstOf = [&](const std::string& role) -> std::string {
        for (const auto& p : parts)
            if (p.role == role) return p.name;
        return "";
    };
    const std::string body = firstOf("body"), head = firstOf("head");
    for (const auto& p : parts) {
        std::string parent = p.parent;
        // A parent given in the recipe is kept. Otherwise the role decides, falling back when a
        // part is absent: an eye goes to the head, without a head to the body, and without both to
        // the hip.
        if (parent.empty()) {
            if (p.role == "head") parent = body.empty() ? "hip" : body;
            else if (p.role == "top" || p.role == "eye" || p.role == "lid" || p.role == "mouth")
                parent = !head.empty() ? head : (body.empty() ? "hip" : body);
            else if (p.role == "arm_l" || p.role == "arm_r" || p.role == "misc" || p.role == "prop")
                parent = body.empty() || p.name == body ? "hip" : body;
            else if (p.role == "sign" || p.role == "title") parent = "root";
            else parent = "hip";
        }
        // This overrides even a parent given in the recipe, provided there is an eye. At equal
        // distance the first eye in the list wins.
        if (p.role == "lid") {
            // An eyelid moves with the eye under it.
            double best = 1e9;
            for (const auto& e : parts)
                if (e.role == "eye") {
                    double d = std::hypot(e.x - p.x, e.y - p.y);
                    if (d < best) best = d, parent = e.name;
                }
        }
        bones.push_back({p.name, parent, p.role, p.px, p.py});
    }
}

// Rig features a real character export has: two-bone IK arms (here), a mouth mesh that deforms
// and a visor clipping the face (readRig).
void SkeletonBuild::rigArms() {
    if (!rig.HasMember("ikArms") || !rig["ikArms"].IsBool() || !rig["ikArms"].GetBool()) return;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        if (p.role != "arm_l" && p.role != "arm_r") continue;
        bool hasChild = false;
        for (const auto& q : parts) hasChild = hasChild || q.parent == p.name;
        // A part hung on the arm would follow the upper arm and not the forearm, and the mesh is
        // built for a single picture. Such arms stay plain, one-bone parts.
        if (hasChild || p.attachments.size() != 1) continue;
        IkArm a;
        a.part = i;
        a.upper = p.name;
        a.lower = p.name + "_fore";
        a.target = p.name + "_ik";
        a.px = p.px;
        a.py = p.py;
        a.tx = p.px;
        // The hand sits a little above the lower edge. For an arm centred at 0, 20 wide and 100
        // high, the shoulder is at 35, the hand at -50 + 10 = -40 and the elbow halfway at -2.5,
        // so both bones are 37.5 long.
        a.ty = p.y - p.h / 2 + std::min(p.w / 2, p.h * 0.15);
        a.ex = a.px;
        a.ey = (a.py + a.ty) / 2;
        a.bendPositive = p.role == "arm_l"; // elbows bend outward
        ikArms.push_back(a);
    }
    for (const IkArm& a : ikArms) {
        std::string shoulderParent;
        for (auto& b : bones)
            if (b.name == a.upper) {
                // Minus 90 degrees points the bone straight down. writeArmMesh assumes this angle
                // for both arm bones, so the two places must agree.
                b.rotation = -90;
                b.length = a.py - a.ey;
                shoulderParent = b.parent;
                break;
            }
        // Added after the loop: growing the list would move the bone being changed.
        bones.push_back({a.lower, a.upper, "forearm", a.ex, a.ey, -90, a.ey - a.ty});
        // The target hangs beside the arm, on the shoulder's parent. It follows the body but not
        // the arm it steers.
        bones.push_back({a.target, shoulderParent, "ik", a.tx, a.ty, 0, 0});
    }
}

bool SkeletonBuild::readRig() {
    faceMesh = str(rig, "faceMesh");
    visor = str(rig, "visor");
    glow = str(rig, "eyeGlow");
    // An empty colour means no glow. Checking here lets glowAt parse the digits without a check of
    // its own.
    if (!glow.empty() && !isHexColour(glow)) {
        error = "rig.eyeGlow '" + glow + "' is not an rrggbb colour";
        return false;
    }
    return true;
}

bool SkeletonBuild::addRecipeBones() {
    // Recipe bones are placed in absolute coordinates, like parts, and hang from the root unless
    // they say otherwise.
    if (recipe.HasMember("bones") && recipe["bones"].IsArray())
        for (const auto& bv : recipe["bones"].GetArray())
            bones.push_back({str(bv, "name"), str(bv, "parent", "root"), str(bv, "role", "extra"),
                             num(bv, "x", 0) * scale, num(bv, "y", 0) * scale});
    // Checked once all bones exist, since a part may name a recipe bone as its parent and the
    // other way round. Without this, orderBones would report a missing parent as a cycle.
    std::set<std::string> names;
    for (const auto& b : bones) names.insert(b.name);
    for (const auto& b : bones)
        if (!b.parent.empty() && !names.count(b.parent)) {
            error = "bone '" + b.name + "' has an unknown parent '" + b.parent + "'";
            return false;
        }
    return true;
}

// The format lists every bone after its parent; keep the given order otherwise.
bool SkeletonBuild::orderBones() {
    std::vector<Bone> ordered;
    std::set<std::string> placed;
    // Each pass places the bones whose parent is already placed. Given root, hip, A under C, then
    // C under root, the first pass places root, hip and C, and the second places A. A pass that
    // places nothing means the rest wait for each other.
    while (ordered.size() < bones.size()) {
        bool progress = false;
        for (const auto& b : bones)
            if (!placed.count(b.name) && (b.parent.empty() || placed.count(b.parent))) {
                ordered.push_back(b);
                placed.insert(b.name);
                progress = true;
            }
        if (!progress) {
            error = "the bones' parents form a cycle";
            return false;
        }
    }
    bones.swap(ordered);
    for (const auto& b : bones) byName[b.name] = &b;
    for (size_t i = 0; i < bones.size(); ++i) boneIndex[bones[i].name] = i;
    return true;
}

bool SkeletonBuild::buildAnimations() {
    // A skeleton without animations is allowed and gets an empty animations object.
    if (!recipe.HasMember("animations") || !recipe["animations"].IsObject()) return true;
    Motion motion(bones, parts);
    for (const auto& av : recipe["animations"].GetObject()) {
        std::string preset;
        double d = 1.0;
        // Stands in for the options when an animation is given as a plain preset name, so the
        // lookup of a sign finds nothing.
        static const Value empty(rapidjson::kObjectType);
        const Value* opts = &empty;
        if (av.value.IsString()) preset = av.value.GetString();
        else if (av.value.IsObject()) {
            preset = str(av.value, "motion");
            d = num(av.value, "dur", 1.0);
            opts = &av.value;
        }
        if (av.value.IsString()) {
            // These durations apply only to the short form. "idle" as a string lasts 2.0, while an
            // object with the motion idle and no dur lasts 1.0.
            static const std::map<std::string, double> durations = {
                {"idle", 2.0}, {"assemble", 1.4}, {"slump", 1.0}, {"slumped", 2.4}, {"jump", 1.0},
                {"wave", 1.2}, {"wave_both", 1.6}, {"spin", 1.2}, {"talk", 1.2}, {"cheer", 1.2},
                {"trumpet", 0.8}, {"opening", 9.0}, {"pop_in", 0.6}};
            auto it = durations.find(preset);
            d = it == durations.end() ? 1.0 : it->second;
        }
        if (!motion.build(preset, d, *opts, anims[av.name.GetString()], error)) {
            error = std::string("animation '") + av.name.GetString() + "': " + error;
            return false;
        }
        // Runs after build, so the dark keys join a slot map that may already hold sign
        // attachments.
        if (!glow.empty()) eyeGlow(parts, preset, d, glow, anims[av.name.GetString()]);
    }
    return true;
}

// IK arms: a motion that swings the arm moves the hand's target where the swing would take the
// hand; a translation of the arm moves the target along; the IK lets the elbow bend.
void SkeletonBuild::ikFollowsSwings() {
    for (auto& [name, a] : anims) {
        for (const IkArm& arm : ikArms) {
            auto it = a.bones.find(arm.upper);
            if (it == a.bones.end()) continue;
            BoneTl& tl = it->second;
            // While the arm itself is scaled (popping in), the IK is off and the arm plays as
            // keyed, its swing included.
            if (!tl.scale.empty()) {
                // The key must match the constraint name writeIk builds, or the mix would address
                // a constraint that does not exist.
                ikMixOff[name][arm.upper + "_reach"] = 0;
                continue;
            }
            // This may insert a new entry, but inserting into a std::map does not move the others,
            // so tl stays valid.
            BoneTl& target = a.bones[arm.target];
            if (!tl.rotate.empty()) {
                double vx = arm.tx - arm.px, vy = arm.ty - arm.py;
                for (const Key& k : tl.rotate) {
                    double r = k.a * kPi / 180, cs = std::cos(r), sn = std::sin(r);
                    // Turns the shoulder-to-hand vector by the swing and stores the difference
                    // from the setup pose. With the hand 75 below the shoulder, a swing of 90
                    // gives (75, 75): the target ends level with the shoulder, 75 to its right.
                    target.translate.push_back({k.t, vx * cs - vy * sn - vx, vx * sn + vy * cs - vy});
                }
                // The target now carries the swing. Left in place, these keys would also turn the
                // arm bone that the IK is steering.
                tl.rotate.clear();
            }
            // Both a swing and a move: the hand follows the swing; the shoulder's move is kept
            // on the arm.
            if (!tl.translate.empty() && target.translate.empty()) target.translate = tl.translate;
        }
    }
}

// ---- the page and the atlas ----

bool SkeletonBuild::writePage() {
    packRegions(regions, pageW, pageH);
    // Must follow packRegions, which sorts the list and so changes which region each address
    // holds.
    for (auto& r : regions) regionByName[r.name] = &r;
    cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pageW, pageH);
    cairo_t* cr = cairo_create(page);
    for (auto& r : regions) {
        cairo_set_source_surface(cr, r.surface, r.x, r.y);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(page);
    // The result is kept until the surfaces are released, so a failed write cleans up too. Later
    // stages need the regions' sizes and places, not their pictures.
    const bool ok = writePng(page, root + "/" + out + ".png", error);
    cairo_surface_destroy(page);
    releaseRegions();
    return ok;
}

bool SkeletonBuild::writeAtlas() {
    // The atlas names the picture without its folder, since the two lie side by side. "anim/robot"
    // becomes "robot"; with no slash, npos + 1 wraps to 0 and the whole name is kept.
    const std::string base = out.substr(out.find_last_of('/') + 1);
    std::string atlas = "\n" + base + ".png\nsize: " + std::to_string(pageW) + "," + std::to_string(pageH) +
                        "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    // Sorts pointers and leaves the regions where they are, because regionByName points at them.
    std::vector<const Region*> sorted;
    for (const auto& r : regions) sorted.push_back(&r);
    std::sort(sorted.begin(), sorted.end(), [](const Region* a, const Region* b) { return a->name < b->name; });
    for (const Region* r : sorted) {
        const std::string sz = std::to_string(r->w) + ", " + std::to_string(r->h);
        // Pictures are neither turned nor trimmed, so the original size equals the packed size and
        // the offset is zero.
        atlas += r->name + "\n  rotate: false\n  xy: " + std::to_string(r->x) + ", " + std::to_string(r->y) +
                 "\n  size: " + sz + "\n  orig: " + sz + "\n  offset: 0, 0\n  index: -1\n";
    }
    return writeFileAtomic(root + "/" + out + ".atlas", atlas, error);
}

// ---- the skeleton JSON ----

bool SkeletonBuild::writeJson() {
    w.SetIndent(' ', 1);
    // The writer cuts off further digits instead of rounding, which is why positions pass through
    // round2 first.
    w.SetMaxDecimalPlaces(3);
    w.StartObject();
    writeHeader();
    writeBones();
    writeIk();
    // Drawing order comes first, then the visor, which depends on it; the slots and skins below
    // use both.
    orderSlots();
    findVisor();
    writeSlots();
    writeSkins();
    writeAnimations();
    w.EndObject();
    return writeFileAtomic(root + "/" + out + ".json", std::string(sb.GetString(), sb.GetSize()) + "\n", error);
}

void SkeletonBuild::writeHeader() {
    // Start values that the first part replaces. The box covers the parts in their setup places,
    // hidden ones included, using the first picture's size.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const auto& p : parts) {
        minX = std::min(minX, p.x - p.w / 2);
        maxX = std::max(maxX, p.x + p.w / 2);
        minY = std::min(minY, p.y - p.h / 2);
        maxY = std::max(maxY, p.y + p.h / 2);
    }
    w.Key("skeleton");
    w.StartObject();
    w.Key("hash");
    w.String(hashHex(toJson(recipe)).c_str());
    w.Key("spine");
    w.String("3.8.99");
    w.Key("x");
    w.Double(round2(minX));
    w.Key("y");
    w.Double(round2(minY));
    w.Key("width");
    w.Double(round2(maxX - minX));
    w.Key("height");
    w.Double(round2(maxY - minY));
    w.Key("images");
    w.String("./");
    w.EndObject();
}

void SkeletonBuild::writeBones() {
    w.Key("bones");
    w.StartArray();
    for (const auto& b : bones) {
        w.StartObject();
        w.Key("name");
        w.String(b.name.c_str());
        if (!b.parent.empty()) {
            // Always found, because addRecipeBones has refused unknown parents.
            const Bone* par = byName[b.parent];
            double x = b.ax - par->ax, y = b.ay - par->ay;
            // Rotations are stored as absolute angles, so turning the offset back by the parent's
            // own angle is enough and no chain of ancestors has to be walked.
            intoBone(par->rotation, x, y);
            w.Key("parent");
            w.String(b.parent.c_str());
            w.Key("x");
            w.Double(round2(x));
            w.Key("y");
            w.Double(round2(y));
            // Written only when it differs from the parent's. A forearm shares its upper arm's -90
            // and gets none, while an upright bone hung under that arm gets 0 - (-90) = 90.
            if (b.rotation != par->rotation) {
                w.Key("rotation");
                w.Double(round2(b.rotation - par->rotation));
            }
        } else if (b.rotation != 0) {
            w.Key("rotation");
            w.Double(round2(b.rotation));
        }
        if (b.length > 0) {
            w.Key("length");
            w.Double(round2(b.length));
        }
        w.EndObject();
    }
    w.EndArray();
}

void SkeletonBuild::writeIk() {
    if (ikArms.empty()) return;
    w.Key("ik");
    w.StartArray();
    for (const IkArm& a : ikArms) {
        w.StartObject();
        w.Key("name");
        w.String((a.upper + "_reach").c_str());
        w.Key("bones");
        // The upper arm has to come before the forearm: a two-bone constraint takes the parent
        // first, then its child.
        w.StartArray();
        w.String(a.upper.c_str());
        w.String(a.lower.c_str());
        w.EndArray();
        w.Key("target");
        w.String(a.target.c_str());
        w.Key("bendPositive");
        w.Bool(a.bendPositive);
        w.EndObject();
    }
    w.EndArray();
}

// Slots in drawing order: parts sorted by their "z" (stable), default list order.
void SkeletonBuild::orderSlots() {
    order.resize(parts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<double> z(parts.size());
    // Relies on readParts having added one part per list entry in the same order, so position i
    // means the same part in both lists.
    size_t i = 0;
    for (const auto& pv : partList->GetArray()) z[i++] = num(pv, "z", 0);
    // Sorts indices, not parts. With z values 0, -1, 0 the order becomes 1, 0, 2, and equal values
    // keep their list order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return z[a] < z[b]; });
}

// The visor: a clipping polygon inside the head's outline, from the slot after the head to the
// last face part (eyes, lids, mouth) drawn over it.
void SkeletonBuild::findVisor() {
    visorSlot = visor + "_visor";
    if (visor.empty()) return;
    bool after = false;
    for (size_t i : order) {
        const Part& p = parts[i];
        if (p.name == visor) {
            visorPart = &p;
            after = true;
            continue;
        }
        // Overwritten at each match, so the last one in drawing order remains. Face parts drawn
        // before the head do not count.
        if (after && (p.role == "eye" || p.role == "lid" || p.role == "mouth" || p.role == "top")) visorEnd = p.name;
    }
    // With no face part over the head, the clipping would have no slot to end at, so no visor is
    // written.
    if (visorEnd.empty()) visorPart = nullptr;
}

void SkeletonBuild::writeSlots() {
    w.Key("slots");
    w.StartArray();
    for (size_t i : order) {
        const Part& p = parts[i];
        w.StartObject();
        w.Key("name");
        w.String(p.name.c_str());
        w.Key("bone");
        w.String(p.name.c_str());
        // The setup pose glows at full strength, and the keys from eyeGlow vary it from there.
        if (!glow.empty() && p.role == "eye") {
            w.Key("dark");
            w.String(glow.c_str());
        }
        // A hidden part still gets its slot, just without a picture, so an animation can show it
        // later.
        if (!p.hidden) {
            w.Key("attachment");
            w.String(p.attachments.front().c_str());
        }
        w.EndObject();
        // Compares addresses, which works because the parts list no longer changes. The clipping
        // slot comes directly after the head, so the head itself is drawn unclipped.
        if (visorPart && &p == visorPart) {
            w.StartObject();
            w.Key("name");
            w.String(visorSlot.c_str());
            w.Key("bone");
            w.String(p.name.c_str());
            w.Key("attachment");
            w.String("visor");
            w.EndObject();
        }
    }
    w.EndArray();
}

void SkeletonBuild::writeSkins() {
    w.Key("skins");
    w.StartObject();
    w.Key("default");
    writeSkin();
    if (recipe.HasMember("skins") && recipe["skins"].IsArray())
        for (const auto& s : recipe["skins"].GetArray()) {
            // The default skin has just been written, and a second one would repeat its key. Other
            // named skins receive the same contents as the default.
            if (!s.IsString() || std::string(s.GetString()) == "default") continue;
            w.Key(s.GetString());
            writeSkin();
        }
    w.EndObject();
}

void SkeletonBuild::writeSkin() {
    w.StartObject();
    for (size_t i : order) {
        const Part& p = parts[i];
        w.Key(p.name.c_str());
        w.StartObject();
        const IkArm* arm = nullptr;
        for (const IkArm& a : ikArms)
            if (a.part == i) arm = &a;
        for (const auto& an : p.attachments) {
            const Region* r = regionByName[an];
            w.Key(an.c_str());
            w.StartObject();
            // An arm under IK takes the bending mesh, and the face part takes the grid for its
            // first picture. Other pictures, a mouth's alternatives included, are placed as plain
            // rectangles.
            if (arm) writeArmMesh(p, *arm, *r);
            else if (!faceMesh.empty() && p.name == faceMesh && an == p.attachments.front()) writeFaceMesh(p, *r);
            else {
                w.Key("x");
                // The bone sits at the pivot, so the picture is shifted back to its centre. An arm
                // centred at 0 with its joint at 35 gets y = -35.
                w.Double(round2(p.x - p.px));
                w.Key("y");
                w.Double(round2(p.y - p.py));
            }
            w.Key("width");
            w.Int(r->w);
            w.Key("height");
            w.Int(r->h);
            w.EndObject();
        }
        w.EndObject();
        if (visorPart && &p == visorPart) writeVisor(p);
    }
    w.EndObject();
}

// Two columns, five rows down the arm; the elbow row is shared by both bones. The arm narrows a
// little towards the hand, so no row is an upright rectangle: a software renderer copies such
// rectangles as separate pictures, rounded to whole pixels, with a hairline gap between them.
constexpr double kArmTaper = 0.12; // how much narrower the arm is at the hand than at the shoulder

void SkeletonBuild::writeArmMesh(const Part& p, const IkArm& arm, const Region&) {
    const double top = p.y + p.h / 2;
    // The rows run from top to bottom with the elbow in the middle. For a centre of 0, a height of
    // 100 and an elbow at -2.5 they lie at 50, 23.75, -2.5, -26.25 and -50.
    const double rows[5] = {top, (top + arm.ey) / 2, arm.ey, (arm.ey + p.y - p.h / 2) / 2, p.y - p.h / 2};
    // The top row keeps the full width and the bottom row 88 percent of it. An arm 20 wide goes
    // from 10 on either side to 8.8.
    auto halfWidth = [&](double ry) { return p.w / 2 * (1 - kArmTaper * (top - ry) / p.h); };
    w.Key("type");
    w.String("mesh");
    w.Key("uvs");
    w.StartArray();
    for (double ry : rows)
        for (int col = 0; col < 2; ++col) {
            w.Double(col);
            w.Double(round2((top - ry) / p.h * 1000) / 1000);
        }
    w.EndArray();
    w.Key("triangles");
    w.StartArray();
    for (int row = 0; row < 4; ++row) {
        // Vertices are numbered two per row, left then right. Row 0 gives the triangles 0, 1, 3
        // and 3, 2, 0.
        int a0 = row * 2, a1 = a0 + 1, b0 = a0 + 2, b1 = a0 + 3;
        for (int v : {a0, a1, b1, b1, b0, a0}) w.Int(v);
    }
    w.EndArray();
    w.Key("vertices");
    w.StartArray();
    auto influence = [&](const std::string& bone, double bx, double by, double vx, double vy, double weight) {
        double lx = vx - bx, ly = vy - by;
        // Both arm bones lie at -90 in the setup pose. For a shoulder at (0, 35), the corner (-10,
        // 50) is off by (-10, 15) and becomes (-15, -10): 15 behind the joint, 10 to the side.
        intoBone(-90, lx, ly);
        w.Int(static_cast<int>(boneIndex[bone]));
        w.Double(round2(lx));
        w.Double(round2(ly));
        w.Double(weight);
    };
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 2; ++col) {
            double vy = rows[row], vx = p.x + (col ? 1 : -1) * halfWidth(vy);
            // Each vertex starts with its number of bones, followed by index, x, y and weight for
            // each one. The elbow row counts half for either bone, which spreads the bend; rows
            // above follow the upper arm and rows below the forearm.
            if (row == 2) {
                w.Int(2);
                influence(arm.upper, arm.px, arm.py, vx, vy, 0.5);
                influence(arm.lower, arm.ex, arm.ey, vx, vy, 0.5);
            } else {
                w.Int(1);
                if (row < 2) influence(arm.upper, arm.px, arm.py, vx, vy, 1);
                else influence(arm.lower, arm.ex, arm.ey, vx, vy, 1);
            }
        }
    w.EndArray();
    w.Key("hull");
    // With two columns, all ten vertices lie on the edge.
    w.Int(10);
}

// A 3 x 3 grid in the bone's space; the mouth's deform moves its lower row.
void SkeletonBuild::writeFaceMesh(const Part& p, const Region&) {
    const double ox = p.x - p.px, oy = p.y - p.py;
    w.Key("type");
    w.String("mesh");
    w.Key("uvs");
    w.StartArray();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            w.Double(col * 0.5);
            w.Double(row * 0.5);
        }
    w.EndArray();
    w.Key("triangles");
    w.StartArray();
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            // Three vertices per row make four cells. The first cell gives the triangles 0, 1, 4
            // and 4, 3, 0.
            int a0 = row * 3 + col, a1 = a0 + 1, b0 = a0 + 3, b1 = b0 + 1;
            for (int v : {a0, a1, b1, b1, b0, a0}) w.Int(v);
        }
    w.EndArray();
    w.Key("vertices");
    w.StartArray();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Plain x and y pairs without weights, top row first. writeDeform counts on this order
            // when it addresses vertices 3 to 8.
            w.Double(round2(ox - p.w / 2 + col * p.w / 2));
            w.Double(round2(oy + p.h / 2 - row * p.h / 2));
        }
    w.EndArray();
    w.Key("hull");
    // Eight of the nine vertices are on the edge; the ninth is the centre.
    w.Int(8);
}

// An octagon just inside the head's outline, in the head bone's space.
void SkeletonBuild::writeVisor(const Part& p) {
    w.Key(visorSlot.c_str());
    w.StartObject();
    w.Key("visor");
    w.StartObject();
    w.Key("type");
    w.String("clipping");
    w.Key("end");
    w.String(visorEnd.c_str());
    w.Key("vertexCount");
    w.Int(8);
    w.Key("vertices");
    w.StartArray();
    for (int k = 0; k < 8; ++k) {
        // The half step puts corners at 22.5, 67.5 degrees and so on, which gives a flat top and
        // flat sides. They lie on the ellipse that fits the picture: for a head 100 x 100 the
        // first is 46.19 right of the centre and 19.13 above it.
        double a = (k + 0.5) * kPi / 4;
        w.Double(round2(p.x - p.px + std::cos(a) * p.w * 0.5));
        w.Double(round2(p.y - p.py + std::sin(a) * p.h * 0.5));
    }
    w.EndArray();
    w.EndObject();
    w.EndObject();
}

void SkeletonBuild::writeAnimations() {
    w.Key("animations");
    w.StartObject();
    // The sections below write nothing when they have no keys, so an animation may come out as an
    // empty object.
    for (const auto& [name, a] : anims) {
        w.Key(name.c_str());
        w.StartObject();
        writeSlotTimelines(a);
        writeBoneTimelines(a);
        writeIkMix(name);
        writeDeform(a);
        w.EndObject();
    }
    w.EndObject();
}

void SkeletonBuild::writeSlotTimelines(const Anim& a) {
    if (a.slots.empty()) return;
    // Keys of one string value: time and `key`, with the fixed light colour for two-colour keys.
    auto keys = [&](const char* timeline, const std::vector<std::pair<double, std::string>>& list, const char* key,
                    bool twoColor) {
        // Skips the timeline as a whole, so a slot with only a glow gets no empty attachment list.
        if (list.empty()) return;
        w.Key(timeline);
        w.StartArray();
        for (const auto& [t, v] : list) {
            w.StartObject();
            w.Key("time");
            w.Double(t);
            if (twoColor) {
                w.Key("light");
                // Opaque white leaves the light parts of the picture as drawn, so the keys change
                // just the dark tint.
                w.String("ffffffff");
            }
            w.Key(key);
            w.String(v.c_str());
            w.EndObject();
        }
        w.EndArray();
    };
    w.Key("slots");
    w.StartObject();
    for (const auto& [slot, tl] : a.slots) {
        w.Key(slot.c_str());
        w.StartObject();
        keys("attachment", tl.attachment, "name", false);
        keys("twoColor", tl.dark, "dark", true);
        keys("color", tl.color, "color", false);
        w.EndObject();
    }
    w.EndObject();
}

void SkeletonBuild::writeBoneTimelines(const Anim& a) {
    if (a.bones.empty()) return;
    w.Key("bones");
    w.StartObject();
    for (const auto& [bone, tl] : a.bones) {
        w.Key(bone.c_str());
        w.StartObject();
        // An arm under IK usually has no rotation left here, because ikFollowsSwings moved it to
        // the target's translation.
        if (!tl.rotate.empty()) {
            w.Key("rotate");
            writeKeysRotate(w, tl.rotate);
        }
        if (!tl.translate.empty()) {
            w.Key("translate");
            writeKeysXY(w, tl.translate);
        }
        if (!tl.scale.empty()) {
            w.Key("scale");
            writeKeysXY(w, tl.scale);
        }
        w.EndObject();
    }
    w.EndObject();
}

void SkeletonBuild::writeIkMix(const std::string& name) {
    // An animation without an entry keeps its arms' IK on. Otherwise a single key at time 0 turns
    // the constraint off for the whole length.
    auto off = ikMixOff.find(name);
    if (off == ikMixOff.end()) return;
    w.Key("ik");
    w.StartObject();
    for (const auto& [constraint, mix] : off->second) {
        w.Key(constraint.c_str());
        w.StartArray();
        w.StartObject();
        w.Key("time");
        w.Double(0);
        w.Key("mix");
        w.Double(mix);
        w.EndObject();
        w.EndArray();
    }
    w.EndObject();
}

// The older form: skin -> slot -> attachment -> keys; the lower row drops and the corners lift
// as the mouth opens.
void SkeletonBuild::writeDeform(const Anim& a) {
    bool deforms = false;
    // Mouth keys count only if they belong to the part that was written as a mesh, since a plain
    // picture has no vertices to move.
    for (const auto& [slot, keys] : a.mouthOpen) deforms = deforms || (slot == faceMesh && !keys.empty());
    if (!deforms) return;
    const Part* mouth = nullptr;
    for (const auto& p : parts)
        if (p.name == faceMesh) mouth = &p;
    w.Key("deform");
    w.StartObject();
    w.Key("default");
    w.StartObject();
    w.Key(faceMesh.c_str());
    w.StartObject();
    w.Key(mouth->attachments.front().c_str());
    w.StartArray();
    for (const auto& [t, open] : a.mouthOpen.at(faceMesh)) {
        w.StartObject();
        w.Key("time");
        w.Double(t);
        // A closed mouth writes the time alone, which stands for the undeformed setup shape.
        if (open > 0) {
            // Vertices 3 … 8 (middle and lower rows), x and y each.
            w.Key("offset");
            // Counts numbers, not vertices: the three top vertices with x and y each are skipped,
            // and the twelve values below cover the other two rows.
            w.Int(6);
            w.Key("vertices");
            w.StartArray();
            // For a mouth 40 high and fully open, drop is 20 and lift is 6. The outer middle
            // vertices rise by 6, the centre sinks by 6 and the middle of the lower edge sinks by
            // 20, while the lower corners stay put. At half open the amounts are halved.
            double drop = mouth->h * 0.5 * open, lift = mouth->h * 0.15 * open;
            const double mid[6] = {0, lift, 0, -drop * 0.3, 0, lift};
            const double low[6] = {0, 0, 0, -drop, 0, 0};
            for (double v : mid) w.Double(round2(v));
            for (double v : low) w.Double(round2(v));
            w.EndArray();
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    w.EndObject();
    w.EndObject();
}

} // namespace

bool generateSkeleton(const Manifest& m, const Value& recipe, const std::string& root, std::string& error) {
    // The builder lives just for this expression, which is long enough for the references it
    // keeps. Its destructor frees the remaining pictures on success and failure alike.
    return SkeletonBuild(m, recipe, root, error).run();
}

} // namespace restool
