/*
 * Feeds small JSON skeletons, mostly written inline, to the reader through load() and checks the
 * data that comes back, or the error when the text is bad. Good input is checked field by field,
 * and where animation matters a Skeleton is built over the loaded data and a timeline applied
 * straight to it, with no AnimationState in between. Tables of cases drive the parts that must
 * hold for several spellings of the same thing: the two skin forms, the three curve forms and the
 * long list of malformed files. The data has to stay alive as long as a Skeleton built over it, so
 * the tests keep the load result in a local declared before the skeleton.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SkeletonTestUtil.h"
#include "skeleton/core/MeshAttachment.h"
#include "skeleton/core/RegionAttachment.h"
#include "skeleton/core/Skeleton.h"

using skeltest::load;

namespace {

// The same skins in the object form (keyed by skin name) and the list form.
const char* kSkins3 = R"({
  "skeleton": {"spine": "3.8.99"},
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"},
            {"name": "hat", "bone": "root", "attachment": "hat"}],
  "skins": {
    "default": {"hat": {"hat": {"path": "box", "width": 10, "height": 10}}},
    "Red": {"body": {"body": {"path": "red", "width": 10, "height": 10}}},
    "NoSkin": {}
  }
})";

// "NoSkin" leaves out "attachments" altogether here, where the object form has an empty object. A
// skin without that member must still be read and counted among the three.
const char* kSkins4 = R"({
  "skeleton": {"spine": "4.0.64"},
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"},
            {"name": "hat", "bone": "root", "attachment": "hat"}],
  "skins": [
    {"name": "default", "attachments": {"hat": {"hat": {"path": "box", "width": 10, "height": 10}}}},
    {"name": "Red", "attachments": {"body": {"body": {"path": "red", "width": 10, "height": 10}}}},
    {"name": "NoSkin"}
  ]
})";

// The skins as an object by name (3.x) and as a list (4.x); a struct, so that the test's name
// does not carry the whole text.
struct SkinForm {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from case to case.
    const char* name;
    const char* json;
};
class SkinForms : public ::testing::TestWithParam<SkinForm> {};

// Runs the same steps on both forms. Each slot names its setup attachment, and which skin can
// supply it decides whether the slot ends up filled or empty.
TEST_P(SkinForms, SkinsSwapAttachmentsAndFallBackToTheDefaultSkin) {
    auto l = load(GetParam().json);
    ASSERT_TRUE(l.data) << l.error;
    ASSERT_EQ(l.data->skins.size(), 3u);
    ASSERT_TRUE(l.data->defaultSkin);
    EXPECT_EQ(l.data->defaultSkin->getName(), "default");

    skel::Skeleton sk(l.data.get());
    skel::Slot* body = sk.findSlot("body");
    skel::Slot* hat = sk.findSlot("hat");
    EXPECT_EQ(body->getAttachment(), nullptr); // only the "Red" skin has it
    ASSERT_TRUE(hat->getAttachment());

    // The slots go back to their setup pose after each change of skin, so the checks that follow
    // see attachments looked up by name in the new skin, with the default skin as fallback.
    ASSERT_TRUE(sk.setSkin("Red"));
    sk.setSlotsToSetupPose();
    ASSERT_TRUE(body->getAttachment());
    // The skin entry has no "type", which means a region, so the cast holds. The path "red"
    // differs from the entry's name "body", which shows that the two are kept apart.
    EXPECT_EQ(static_cast<skel::RegionAttachment*>(body->getAttachment())->path, "red");
    EXPECT_TRUE(hat->getAttachment()); // from the default skin

    // "NoSkin" has nothing of its own. The body slot, filled by "Red" just before, must be emptied
    // again and not keep its old attachment, while the hat still comes from the default skin.
    EXPECT_TRUE(sk.setSkin("NoSkin"));
    sk.setSlotsToSetupPose();
    EXPECT_EQ(body->getAttachment(), nullptr);
    EXPECT_TRUE(hat->getAttachment());
    // An unknown name is refused and leaves the current skin in place, as the next line checks.
    EXPECT_FALSE(sk.setSkin("Blue"));
    EXPECT_EQ(sk.getSkin()->getName(), "NoSkin");
}

INSTANTIATE_TEST_SUITE_P(ObjectAndList, SkinForms,
                         ::testing::Values(SkinForm{"v3_object", kSkins3}, SkinForm{"v4_list", kSkins4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A rotation from 0 to 90 degrees over one second with the curve written in each form.
std::string rotateWithCurve(const std::string& version, const std::string& curveMembers) {
    // The members are pasted straight after "value": 0, so the text must be empty or begin with a
    // comma. The keys carry both "angle" and "value", so one text serves the 3.x and the 4.x name
    // for the same number.
    return R"({"skeleton": {"spine": ")" + version + R"("}, "bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
      "animations": {"a": {"bones": {"b": {"rotate": [
        {"time": 0, "angle": 0, "value": 0)" + curveMembers + R"(}, {"time": 1, "angle": 90, "value": 90}]}}}}})";
}

// Reference: the curve sampled densely, the value at the sample whose time is nearest.
double referenceBezier(double c1, double c2, double c3, double c4, double x) {
    // The starting distance is larger than any real one, so the first sample always replaces it.
    double best = 0, bestDx = 1e9;
    for (int i = 0; i <= 200000; ++i) {
        double s = i / 200000.0, r = 1 - s;
        // A cubic Bezier from (0, 0) to (1, 1) with control points (c1, c2) and (c3, c4). The
        // start point adds nothing and the end point adds s cubed. For 0.5, 0, 1, 1 at s = 0.5 the
        // time is 0.1875 + 0.375 + 0.125 = 0.6875 and the value, from the same formula with c2 and
        // c4, is 0.375 + 0.125 = 0.5.
        double bx = 3 * r * r * s * c1 + 3 * r * s * s * c3 + s * s * s;
        if (std::fabs(bx - x) < bestDx) {
            bestDx = std::fabs(bx - x);
            best = 3 * r * r * s * c2 + 3 * r * s * s * c4 + s * s * s;
        }
    }
    return best;
}

// Gives the local rotation of bone "b" at one moment. Each call builds a fresh skeleton, so no
// earlier pose can leak into the result. The data needs a first animation and a bone named "b".
float rotationAt(const skel::SkeletonData& data, float time) {
    // The constructor takes a pointer to non-const data, hence the cast.
    skel::Skeleton sk(const_cast<skel::SkeletonData*>(&data));
    // The last time of -1 lies before the first key at 0. With full alpha and the Setup blend, and
    // a setup rotation of 0, the bone's rotation is the timeline's own value.
    data.animations[0]->apply(sk, -1, time, false, nullptr, 1, skel::MixBlend::Setup, skel::MixDirection::In);
    return sk.findBone("b")->rotation;
}

// One spelling of the curve as a whole JSON document; the first member names the test.
struct CurveCase {
    const char* what;
    std::string json;
};

// The plain tests further down use the same suite name without this fixture. They do not clash,
// because the parameterised suite is registered with its prefix, as Forms/CurveForms.
class CurveForms : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveForms, EaseInCurveMatchesTheReference) {
    auto l = load(GetParam().json);
    ASSERT_TRUE(l.data) << l.error;
    // The keys are one second apart, so the time is also the fraction along the curve. At 0.5 the
    // reference gives about 0.278, or 25 degrees, where a straight line would give 45; a curve
    // that was ignored would be far outside the tolerance.
    for (float t : {0.1f, 0.3f, 0.5f, 0.8f, 0.95f})
        EXPECT_NEAR(rotationAt(*l.data, t), 90 * referenceBezier(0.5, 0, 1, 1, t), 0.02) << "at " << t;
    // The last key's own value must come out, whatever the curve before it.
    EXPECT_NEAR(rotationAt(*l.data, 1), 90, 1e-4);
}

// All three spell the curve 0.5, 0, 1, 1. The second gives c1 as a bare number and leaves out c2
// and c4, which then count as 0 and 1. The third gives its control points in seconds and degrees,
// so the last number is 90 and not 1; its times look the same only because the keys are one second
// apart.
INSTANTIATE_TEST_SUITE_P(
    Forms, CurveForms,
    ::testing::Values(CurveCase{"list_of_four", rotateWithCurve("3.6.53", R"(, "curve": [0.5, 0, 1, 1])")},
                      CurveCase{"number_and_c2_c3_c4", rotateWithCurve("3.8.99", R"(, "curve": 0.5, "c3": 1)")},
                      CurveCase{"absolute_per_value", rotateWithCurve("4.0.64", R"(, "curve": [0.5, 0, 1, 90])")}),
    [](const auto& info) { return std::string(info.param.what); });

// A stepped key holds 0 degrees up to 0.99 s and jumps to 90 exactly at the next key. With no
// curve member the rotation is linear: a quarter of the way is 22.5 degrees.
TEST(CurveForms, SteppedHoldsTheKeyAndLinearIsStraight) {
    auto stepped = load(rotateWithCurve("3.8.99", R"(, "curve": "stepped")"));
    auto linear = load(rotateWithCurve("3.8.99", ""));
    ASSERT_TRUE(stepped.data && linear.data);
    EXPECT_FLOAT_EQ(rotationAt(*stepped.data, 0.99f), 0);
    EXPECT_FLOAT_EQ(rotationAt(*stepped.data, 1), 90);
    EXPECT_NEAR(rotationAt(*linear.data, 0.25f), 22.5f, 1e-4);
}

TEST(CurveForms, NewerCurvesGiveEachValueItsOwnCurve) {
    // x eases in, y is straight; translations are in skeleton units and scale with the reader.
    const char* json = R"({"skeleton": {"spine": "4.1.00"}, "bones": [{"name": "root"}],
      "animations": {"a": {"bones": {"root": {"translate": [
        {"time": 0, "x": 0, "y": 0, "curve": [0.5, 0, 1, 10, 0.333333, 3.333333, 0.666667, 6.666667]},
        {"time": 1, "x": 10, "y": 10}]}}}}})";
    // The second argument is the reader's scale, so the translations come out doubled, and the
    // control values given in the same units must be doubled with them.
    auto l = load(json, 2.0f);
    ASSERT_TRUE(l.data) << l.error;
    skel::Skeleton sk(l.data.get());
    // The eight curve numbers are two sets of four, first for x and then for y. The y set has its
    // control points a third and two thirds along the line, which makes it straight. Halfway, y is
    // 2 * 5 = 10 but x only about 2 * 10 * 0.278 = 5.56; if both values shared one curve, one of
    // the two checks would fail.
    l.data->animations[0]->apply(sk, -1, 0.5f, false, nullptr, 1, skel::MixBlend::Setup, skel::MixDirection::In);
    EXPECT_NEAR(sk.getRootBone()->x, 2 * 10 * referenceBezier(0.5, 0, 1, 1, 0.5), 0.02);
    EXPECT_NEAR(sk.getRootBone()->y, 2 * 5, 0.01);
}

// From 170 to -170 degrees the short way is 20 degrees through 180. Plain interpolation of the two
// numbers would pass through 0 instead.
TEST(CurveForms, OlderRotationsTurnTheShortWayBetweenKeys) {
    const char* json = R"({"skeleton": {"spine": "3.8.99"}, "bones": [{"name": "root"}],
      "animations": {"a": {"bones": {"root": {"rotate": [{"time": 0, "angle": 170}, {"time": 1, "angle": -170}]}}}}})";
    auto l = load(json);
    ASSERT_TRUE(l.data) << l.error;
    skel::Skeleton sk(l.data.get());
    l.data->animations[0]->apply(sk, -1, 0.5f, false, nullptr, 1, skel::MixBlend::Setup, skel::MixDirection::In);
    // The result may come as 180 or -180, which are the same direction. Adding 360 and taking the
    // remainder turns both into 180, while the long way round would give 0.
    EXPECT_NEAR(std::fmod(sk.getRootBone()->rotation + 360, 360), 180, 1e-3);
}

// One document with a bit of everything, so a single load shows which numbers follow the reader's
// scale and which do not.
TEST(SkeletonJson, ReadsBonesSlotsMeshesAndScalesLengths) {
    const char* json = R"({
      "skeleton": {"hash": "h", "spine": "3.7.94", "width": 100, "height": 50},
      "bones": [{"name": "root"},
                {"name": "arm", "parent": "root", "length": 20, "x": 5, "y": 6, "rotation": 30,
                 "scaleX": 2, "shearY": 4, "transform": "noScale"},
                {"name": "old", "parent": "arm", "inheritRotation": false}],
      "slots": [{"name": "s", "bone": "arm", "color": "ff000080", "attachment": "m", "blend": "additive"}],
      "skins": {"default": {"s": {
        "m": {"type": "mesh", "path": "skin", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
              "vertices": [0, 0, 10, 0, 10, 10], "hull": 3, "width": 100, "height": 100},
        "w": {"type": "mesh", "path": "skin", "uvs": [0, 0, 1, 1], "triangles": [],
              "vertices": [1, 0, 4, 5, 1, 2, 1, 10, 20, 0.5, 2, 30, 40, 0.5]},
        "l": {"type": "linkedmesh", "path": "box", "parent": "m"},
        "bb": {"type": "boundingbox", "vertexCount": 2, "vertices": [1, 2, 3, 4]},
        "p": {"type": "point"}
      }}},
      "events": {"hit": {"int": 3, "string": "x"}},
      "animations": {"idle": {"events": [{"time": 0.5, "name": "hit"}]}}
    })";
    // At scale 0.5 positions, bone lengths, vertex coordinates and the skeleton's size are halved.
    // Rotation, bone scale, shear, texture coordinates and weights must come through unchanged.
    auto l = load(json, 0.5f);
    ASSERT_TRUE(l.data) << l.error;
    const skel::SkeletonData& d = *l.data;
    EXPECT_EQ(d.version, "3.7.94");
    EXPECT_FLOAT_EQ(d.width, 50);
    const skel::BoneData& arm = *d.findBone("arm");
    EXPECT_EQ(arm.getParent(), d.findBone("root"));
    EXPECT_FLOAT_EQ(arm.length, 10);
    EXPECT_FLOAT_EQ(arm.x, 2.5f);
    EXPECT_FLOAT_EQ(arm.rotation, 30);
    EXPECT_FLOAT_EQ(arm.scaleX, 2);
    EXPECT_FLOAT_EQ(arm.shearY, 4);
    EXPECT_EQ(arm.transformMode, skel::TransformMode::NoScale);
    // The older boolean "inheritRotation": false is read as a transform mode.
    EXPECT_EQ(d.findBone("old")->transformMode, skel::TransformMode::NoRotationOrReflection);

    const skel::SlotData& s = *d.findSlot("s");
    EXPECT_EQ(s.blendMode, skel::BlendMode::Additive);
    // Colours are hex digits in the order red, green, blue, alpha; the last pair, 80, is 128 of
    // 255.
    EXPECT_NEAR(s.color.a, 128 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(s.color.r, 1);

    // Skins are keyed by slot index and attachment name. Slot "s" is the only slot, so its index
    // is 0.
    auto* m = static_cast<skel::MeshAttachment*>(d.defaultSkin->getAttachment(0, "m"));
    ASSERT_TRUE(m);
    // "m" has as many vertex numbers as texture coordinates, six of each, so they are plain x and
    // y pairs.
    EXPECT_FALSE(m->isWeighted());
    EXPECT_EQ(m->vertices, (std::vector<float>{0, 0, 5, 0, 5, 5}));
    EXPECT_EQ(m->triangles, (std::vector<uint16_t>{0, 1, 2}));
    // Region "skin" is at (0, 100) of a 256 page, 100 pixels wide.
    EXPECT_NEAR(m->uvs[2], 100 / 256.0, 1e-6);
    // The v of the third vertex: 1 maps to the lower edge of the region, 100 + 100 = 200 pixels
    // down the page.
    EXPECT_NEAR(m->uvs[5], 200 / 256.0, 1e-6);

    auto* w = static_cast<skel::MeshAttachment*>(d.defaultSkin->getAttachment(0, "w"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isWeighted());
    // The 14 numbers of "w" are split in two lists. This one keeps, for each vertex, the bone
    // count and then the bone indices: one bone, 0, and then two bones, 1 and 2.
    EXPECT_EQ(w->bones, (std::vector<int>{1, 0, 2, 1, 2}));
    // The other list holds x, y and weight for each bone of each vertex. Only x and y are scaled:
    // 4, 5, 1 becomes 2, 2.5, 1.
    EXPECT_EQ(w->vertices, (std::vector<float>{2, 2.5f, 1, 5, 10, 0.5f, 15, 20, 0.5f}));

    auto* linked = static_cast<skel::MeshAttachment*>(d.defaultSkin->getAttachment(0, "l"));
    ASSERT_TRUE(linked);
    // A linked mesh takes its triangles from its parent "m" but keeps its own path, so its texture
    // coordinates have to be worked out again for the region "box" and cannot be copied from the
    // parent.
    EXPECT_EQ(linked->triangles, m->triangles);
    EXPECT_EQ(linked->path, "box");
    EXPECT_NEAR(linked->uvs[2], 10 / 256.0, 1e-6); // its own region

    EXPECT_TRUE(d.defaultSkin->getAttachment(0, "bb"));
    auto* point = d.defaultSkin->getAttachment(0, "p");
    ASSERT_TRUE(point);
    EXPECT_EQ(point->getType(), skel::AttachmentType::Point);
    ASSERT_TRUE(d.findEvent("hit"));
    EXPECT_EQ(d.findEvent("hit")->intValue, 3);
    // The animation has no bone or slot timelines; its length comes from its last event key alone.
    EXPECT_FLOAT_EQ(d.findAnimation("idle")->getDuration(), 0.5f);
}

TEST(SkeletonJson, ReadsAFileThroughTheInstalledReader) {
    std::string asked;
    // The reader function is static, so it serves every SkeletonJson in the process and not just
    // the one made below.
    skel::SkeletonJson::setFileReader([&](const std::string& path, std::string& out) {
        asked = path;
        out = R"({"bones": [{"name": "root"}]})";
        return true;
    });
    // A null atlas will do here, because the file has no skins and so no region to look up.
    skel::SkeletonJson reader(static_cast<skel::Atlas*>(nullptr));
    auto data = reader.readSkeletonDataFile("spine/x.json");
    // The function is taken out before the first check. It holds a reference to a local, and a
    // failing ASSERT leaves the test at once, which would leave later tests calling it with that
    // local gone.
    skel::SkeletonJson::setFileReader({});
    ASSERT_TRUE(data) << reader.getError();
    EXPECT_EQ(asked, "spine/x.json");
    EXPECT_EQ(data->bones.size(), 1u);

    // The recorder starts only now, so it counts just the failed read: one log line, and an error
    // that says the file could not be read.
    skeltest::LogRecorder log;
    EXPECT_FALSE(reader.readSkeletonDataFile("/nonexistent/dir/x.json"));
    EXPECT_NE(reader.getError().find("cannot read"), std::string::npos);
    EXPECT_EQ(log.lines.size(), 1u);
}

// One faulty document; the first member becomes the test's name.
struct BadJson {
    const char* what;
    std::string json;
};

// Wraps the given members in a valid skeleton, so that the only fault is the one being tested. The
// text must begin with a comma. Bone "root" has index 0, bone "b" index 1, and slot "s" sits on
// "b".
std::string withBones(const std::string& rest) {
    return R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
              "slots": [{"name": "s", "bone": "b"}])" + rest + "}";
}

// Puts one attachment, named "a", on slot "s" in the default skin.
std::string withAttachment(const std::string& att) {
    return withBones(R"(, "skins": {"default": {"s": {"a": )" + att + "}}}");
}

// The text is the whole object of an animation named "x".
std::string withAnimation(const std::string& anim) { return withBones(R"(, "animations": {"x": )" + anim + "}"); }

// {"a":{"a":{ ... }}} nested `depth` deep.
std::string deepObjects(size_t depth) {
    // A depth of 2 gives {"a":{"a":0}}: the braces opened in the loop are closed in one go, so the
    // text is valid JSON and only its depth is unusual.
    std::string s;
    for (size_t i = 0; i < depth; ++i) s += R"({"a":)";
    s += "0";
    s += std::string(depth, '}');
    return s;
}

class MalformedJson : public ::testing::TestWithParam<BadJson> {};

// The promise for every kind of bad input: no data, an error text, and exactly one log line that
// contains this text. The recorder has to exist before the load to catch that line.
TEST_P(MalformedJson, GivesNullWithAnErrorAndALogLine) {
    skeltest::LogRecorder log;
    auto l = load(GetParam().json);
    EXPECT_FALSE(l.data);
    EXPECT_FALSE(l.error.empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(l.error), std::string::npos);
}

// Several cases sit just past a limit. 1e39 is a valid double but too large for a float.
// 4294967296 is 2 to the 32nd, which would become 0 if cut to 32 bits. In "weights_cut_off" the
// vertex announces two bones but has the four numbers of only one. In "deform_longer_than_mesh"
// two values from offset 1 reach 3 where the mesh has 2. "oversized" is one byte over the reader's
// limit. The deeply nested texts would exhaust the stack of a parser that recursed without a
// bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedJson,
    ::testing::Values(
        BadJson{"truncated", R"({"bones": [{"name": "root"}, {"name": "b", "par)"},
        BadJson{"empty", ""},
        BadJson{"not_an_object", "[1, 2]"},
        BadJson{"deep_nesting", std::string(100000, '[') + std::string(100000, ']')},
        BadJson{"bones_not_a_list", R"({"bones": {"name": "root"}})"},
        BadJson{"bone_without_name", R"({"bones": [{"x": 1}]})"},
        BadJson{"bone_name_a_number", R"({"bones": [{"name": 7}]})"},
        BadJson{"bone_x_a_text", R"({"bones": [{"name": "r", "x": "1"}]})"},
        BadJson{"unknown_parent", R"({"bones": [{"name": "r"}, {"name": "b", "parent": "nope"}]})"},
        BadJson{"parent_after_child", R"({"bones": [{"name": "b", "parent": "r"}, {"name": "r"}]})"},
        BadJson{"unknown_transform", R"({"bones": [{"name": "r", "transform": "sideways"}]})"},
        BadJson{"number_out_of_range", R"({"bones": [{"name": "r", "x": 1e39}]})"},
        BadJson{"slot_with_unknown_bone", R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "x"}]})"},
        BadJson{"bad_colour", R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "r", "color": "red"}]})"},
        BadJson{"skin_for_unknown_slot", withBones(R"(, "skins": {"default": {"nope": {}}})")},
        BadJson{"region_missing_from_atlas", withAttachment(R"({"path": "nothing"})")},
        BadJson{"negative_width", withAttachment(R"({"path": "box", "width": -10})")},
        BadJson{"unknown_attachment_type", withAttachment(R"({"type": "hologram"})")},
        BadJson{"mesh_without_uvs", withAttachment(R"({"type": "mesh", "path": "box", "triangles": [], "vertices": []})")},
        BadJson{"triangle_beyond_vertices",
                withAttachment(R"({"type": "mesh", "path": "box", "uvs": [0,0,1,1], "triangles": [0,1,2], "vertices": [0,0,1,1]})")},
        BadJson{"weights_on_missing_bone",
                withAttachment(R"({"type": "mesh", "path": "box", "uvs": [0,0], "triangles": [], "vertices": [1, 9, 0, 0, 1]})")},
        BadJson{"weights_cut_off",
                withAttachment(R"({"type": "mesh", "path": "box", "uvs": [0,0,1,1], "triangles": [], "vertices": [2, 0, 0, 0, 1]})")},
        BadJson{"huge_bone_count",
                withAttachment(R"({"type": "mesh", "path": "box", "uvs": [0,0,1,1], "triangles": [], "vertices": [4294967296, 0, 0, 0, 1]})")},
        BadJson{"huge_vertex_count", withAttachment(R"({"type": "boundingbox", "vertexCount": 1000000000, "vertices": [0, 0]})")},
        BadJson{"linked_mesh_without_parent", withAttachment(R"({"type": "linkedmesh", "path": "box", "parent": "none"})")},
        BadJson{"animation_of_unknown_bone", withAnimation(R"({"bones": {"nope": {"rotate": [{"time": 0}]}}})")},
        BadJson{"animation_of_unknown_slot", withAnimation(R"({"slots": {"nope": {"attachment": [{"time": 0}]}}})")},
        BadJson{"keys_not_a_list", withAnimation(R"({"bones": {"b": {"rotate": {"time": 0}}}})")},
        BadJson{"keys_out_of_order", withAnimation(R"({"bones": {"b": {"rotate": [{"time": 1}, {"time": 0}]}}})")},
        BadJson{"curve_of_three", withAnimation(R"({"bones": {"b": {"rotate": [{"time": 0, "curve": [1, 2, 3]}, {"time": 1}]}}})")},
        BadJson{"unknown_curve", withAnimation(R"({"bones": {"b": {"rotate": [{"time": 0, "curve": "wobbly"}, {"time": 1}]}}})")},
        BadJson{"unknown_event", withAnimation(R"({"events": [{"time": 0, "name": "boom"}]})")},
        BadJson{"draw_order_out_of_range", withAnimation(R"({"drawOrder": [{"time": 0, "offsets": [{"slot": "s", "offset": 5}]}]})")},
        BadJson{"oversized", std::string(skel::SkeletonJson::kMaxInputBytes + 1, ' ')},
        BadJson{"deep_objects_in_a_bone", R"({"bones": [{"name": "r", "x": )" + deepObjects(200000) + "}]}"},
        BadJson{"ik_without_bones", withBones(R"(, "ik": [{"name": "k", "target": "root"}])")},
        BadJson{"ik_of_unknown_bone", withBones(R"(, "ik": [{"name": "k", "bones": ["nope"], "target": "root"}])")},
        BadJson{"ik_of_three_bones", withBones(R"(, "ik": [{"name": "k", "bones": ["root", "b", "b"], "target": "root"}])")},
        BadJson{"ik_chain_not_parent_and_child", withBones(R"(, "ik": [{"name": "k", "bones": ["b", "root"], "target": "root"}])")},
        BadJson{"ik_without_target", withBones(R"(, "ik": [{"name": "k", "bones": ["b"]}])")},
        BadJson{"ik_twice_the_same_name", withBones(R"(, "ik": [{"name": "k", "bones": ["b"], "target": "root"},
                                                               {"name": "k", "bones": ["b"], "target": "root"}])")},
        BadJson{"transform_of_unknown_target", withBones(R"(, "transform": [{"name": "t", "bones": ["b"], "target": "x"}])")},
        BadJson{"path_of_unknown_slot", withBones(R"(, "path": [{"name": "p", "bones": ["b"], "target": "x"}])")},
        BadJson{"path_unknown_spacing", withBones(R"(, "path": [{"name": "p", "bones": ["b"], "target": "s", "spacingMode": "wide"}])")},
        BadJson{"physics_without_mass", withBones(R"(, "physics": [{"name": "p", "bone": "b", "mass": 0}])")},
        BadJson{"physics_of_unknown_bone", withBones(R"(, "physics": [{"name": "p", "bone": "x"}])")},
        BadJson{"path_vertices_not_in_threes", withAttachment(R"({"type": "path", "vertexCount": 4, "vertices": [0,0,1,1,2,2,3,3]})")},
        BadJson{"clipping_ends_at_unknown_slot", withAttachment(R"({"type": "clipping", "end": "x", "vertexCount": 3, "vertices": [0,0,1,0,0,1]})")},
        BadJson{"clipping_with_too_many_corners", withAttachment(R"({"type": "clipping", "vertexCount": 5000, "vertices": [0,0]})")},
        BadJson{"sequence_frame_missing", withAttachment(R"({"path": "box", "sequence": {"count": 2}})")},
        BadJson{"ik_timeline_of_unknown_constraint", withAnimation(R"({"ik": {"nope": [{"time": 0}]}})")},
        BadJson{"deform_of_unknown_attachment", withAnimation(R"({"deform": {"default": {"s": {"nope": [{"time": 0}]}}}})")},
        BadJson{"deform_of_unknown_skin",
                withBones(R"(, "skins": {"default": {"s": {"m": {"type": "mesh", "path": "box", "uvs": [0,0], "triangles": [], "vertices": [0,0]}}}},
                             "animations": {"x": {"deform": {"other": {"s": {"m": [{"time": 0}]}}}}})")},
        BadJson{"deform_longer_than_mesh",
                withBones(R"(, "skins": {"default": {"s": {"m": {"type": "mesh", "path": "box", "uvs": [0,0], "triangles": [], "vertices": [0,0]}}}},
                             "animations": {"x": {"deform": {"default": {"s": {"m": [{"time": 0, "offset": 1, "vertices": [1, 2]}]}}}}})")},
        BadJson{"deform_of_a_region",
                withBones(R"(, "skins": {"default": {"s": {"r": {"path": "box"}}}},
                             "animations": {"x": {"deform": {"default": {"s": {"r": [{"time": 0}]}}}}})")},
        BadJson{"unknown_sequence_mode",
                withBones(R"(, "skins": [{"name": "default", "attachments": {"s": {"r": {"path": "eye", "sequence": {"count": 2}}}}}],
                             "animations": {"x": {"attachments": {"default": {"s": {"r": {"sequence": [{"time": 0, "mode": "bounce"}]}}}}}})")}),
    [](const auto& info) { return std::string(info.param.what); });

// Slot "a" moves from place 0 to 0 + 2 = 2, and the slots without an offset fill the free places
// in their old order: b, c, then a, then d.
TEST(SkeletonJson, DrawOrderOffsetsMoveSlotsAndKeepTheRestInOrder) {
    const char* json = R"({"bones": [{"name": "root"}],
      "slots": [{"name": "a", "bone": "root"}, {"name": "b", "bone": "root"}, {"name": "c", "bone": "root"},
                {"name": "d", "bone": "root"}],
      "animations": {"x": {"drawOrder": [{"time": 0, "offsets": [{"slot": "a", "offset": 2}]}, {"time": 1}]}}})";
    auto l = load(json);
    ASSERT_TRUE(l.data) << l.error;
    skel::Skeleton sk(l.data.get());
    // Joins the one-letter slot names in drawing order, so an order can be compared as a short
    // string.
    auto order = [&] {
        std::string s;
        for (auto* slot : sk.getDrawOrder()) s += slot->getData().getName();
        return s;
    };
    const auto& anim = *l.data->animations[0];
    anim.apply(sk, -1, 0.5f, false, nullptr, 1, skel::MixBlend::Setup, skel::MixDirection::In);
    EXPECT_EQ(order(), "bcad");
    // The key at time 1 has no "offsets", which means the setup order and not the previous key's
    // order.
    anim.apply(sk, 0.5f, 1.0f, false, nullptr, 1, skel::MixBlend::Setup, skel::MixDirection::In);
    EXPECT_EQ(order(), "abcd");
}

TEST(SkeletonJson, SequenceFramesComeFromTheAtlasAndTheTimelinePlaysThem) {
    // Newer form: frames eye1 and eye2; the timeline loops them at 0.5 s a frame.
    auto l = load(R"({"skeleton": {"spine": "4.1.20"}, "bones": [{"name": "root"}],
      "slots": [{"name": "s", "bone": "root", "attachment": "eye"}],
      "skins": [{"name": "default", "attachments": {"s": {"eye": {"sequence": {"count": 2, "setup": 1}}}}}],
      "animations": {"blink": {"attachments": {"default": {"s": {"eye": {"sequence": [
        {"time": 0, "mode": "loop", "index": 0, "delay": 0.5}]}}}}}}})");
    ASSERT_TRUE(l.data) << l.error;
    // The attachment has no "path", so its own name "eye" is the base of the frame names, and the
    // numbering starts at 1: frame 0 is eye1 and frame 1 is eye2.
    auto* eye = static_cast<skel::RegionAttachment*>(l.data->defaultSkin->getAttachment(0, "eye"));
    ASSERT_TRUE(eye && eye->sequence);
    ASSERT_EQ(eye->sequence->regions.size(), 2u);
    EXPECT_EQ(eye->sequence->regions[1]->name, "eye2");
    // Frame 0 is at x 60 of the 256 page, frame 1 at x 80.
    EXPECT_NEAR(eye->getUVs(0)[0], 60 / 256.0, 1e-6);
    EXPECT_NEAR(eye->getUVs(1)[0], 80 / 256.0, 1e-6);

    skel::Skeleton sk(l.data.get());
    const skel::Slot& slot = *sk.findSlot("s");
    // Checked before any animation is applied. "setup" counts from 0, so 1 is the second frame.
    EXPECT_EQ(eye->sequence->frameFor(slot.sequenceIndex), 1); // the setup frame
    const auto& blink = *l.data->animations[0];
    // Each time is 0.1 s past a frame change, clear of rounding at the boundary. At 1.1 s two
    // whole delays have passed, and frame 2 of 2 wraps round to 0.
    for (auto [time, frame] : {std::pair{0.1f, 0}, {0.6f, 1}, {1.1f, 0}, {1.6f, 1}}) {
        blink.apply(sk, -1, time, false, nullptr, 1, skel::MixBlend::Setup, skel::MixDirection::In);
        EXPECT_EQ(eye->sequence->frameFor(slot.sequenceIndex), frame) << "at " << time;
    }
}

// The older and newer names of the same settings must give the same data. The document is put
// together for each version, and only the mix names and the name of the two-colour timeline
// differ.
TEST(SkeletonJson, ConstraintsAndTwoColourSlotsReadInBothForms) {
    for (const char* version : {"3.8.99", "4.2.11"}) {
        SCOPED_TRACE(version);
        // The first character of the version is enough to choose the spelling.
        bool newer = version[0] == '4';
        std::string json = std::string(R"({"skeleton": {"spine": ")") + version + R"("},
          "bones": [{"name": "root"}, {"name": "a", "parent": "root", "length": 4}, {"name": "b", "parent": "a"}],
          "slots": [{"name": "s", "bone": "root", "dark": "102030"}],
          "ik": [{"name": "k", "order": 3, "bones": ["a", "b"], "target": "root", "bendPositive": false,
                  "softness": 4, "mix": 0.25}],
          "transform": [{"name": "t", "bones": ["b"], "target": "root", "local": true, "x": 2, )" +
                           (newer ? R"("mixRotate": 0.5, "mixX": 0.25, "mixScaleX": 0.75)"
                                  : R"("rotateMix": 0.5, "translateMix": 0.25, "scaleMix": 0.75)") + R"(}],
          "path": [{"name": "p", "bones": ["a"], "target": "s", "positionMode": "fixed", "position": 3,
                    "spacingMode": "percent", "rotateMode": "chainScale"}],
          "animations": {"tint": {"slots": {"s": {")" + (newer ? "rgba2" : "twoColor") +
                           R"(": [{"time": 0, "light": "ff000080", "dark": "00ff00"}]}}}}})";
        auto l = load(json, 2);
        ASSERT_TRUE(l.data) << l.error;
        const auto& ik = *l.data->findIkConstraint("k");
        EXPECT_EQ(ik.order, 3);
        // "bendPositive": false is kept as a sign, -1.
        EXPECT_EQ(ik.bendDirection, -1);
        EXPECT_FLOAT_EQ(ik.softness, 8); // scaled
        EXPECT_FLOAT_EQ(ik.mix, 0.25f);
        const auto& t = *l.data->findTransformConstraint("t");
        EXPECT_TRUE(t.local);
        EXPECT_FLOAT_EQ(t.offsetX, 4);
        EXPECT_FLOAT_EQ(t.mixRotate, 0.5f);
        EXPECT_FLOAT_EQ(t.mixX, 0.25f);
        // Neither form writes a y mix. It takes the x value, just as the scale mix for y below
        // takes 0.75.
        EXPECT_FLOAT_EQ(t.mixY, 0.25f);
        EXPECT_FLOAT_EQ(t.mixScaleY, 0.75f);
        const auto& p = *l.data->findPathConstraint("p");
        EXPECT_EQ(p.positionMode, skel::PositionMode::Fixed);
        // A fixed position is a length along the path, so it is scaled: 3 * 2 = 6.
        EXPECT_FLOAT_EQ(p.position, 6);
        EXPECT_EQ(p.spacingMode, skel::SpacingMode::Percent);
        EXPECT_EQ(p.rotateMode, skel::RotateMode::ChainScale);
        // The slot has a dark colour because its JSON gives one.
        EXPECT_TRUE(l.data->findSlot("s")->hasDarkColor);

        skel::Skeleton sk(l.data.get());
        // The setup dark colour is 102030 and the key's is 00ff00, so the checks below on green
        // and red can pass only if the timeline has replaced it.
        l.data->animations[0]->apply(sk, -1, 0, false, nullptr, 1, skel::MixBlend::Setup, skel::MixDirection::In);
        const skel::Slot& s = *sk.findSlot("s");
        EXPECT_FLOAT_EQ(s.color.r, 1);
        EXPECT_NEAR(s.color.a, 128 / 255.0, 1e-6);
        EXPECT_FLOAT_EQ(s.darkColor.g, 1);
        EXPECT_FLOAT_EQ(s.darkColor.r, 0);
    }
}

// The reader takes the top-level parts in whatever order a file has them, and names written
// with escapes match the same names written plainly.
TEST(SkeletonJson, PartsInAnyOrderAndEscapedNamesReadTheSame) {
    // The bone's name contains quotation marks, written as an escaped quote here and once as a
    // Unicode escape in the slot below. Both must decode to the same name for the slot to find its
    // bone. The x of 1.5e1 is 15.
    const std::string bones = R"("bones": [{"name": "root"}, {"name": "arm \"L\"", "parent": "root", "x": 1.5e1}])";
    const std::string slots = R"("slots": [{"name": "s", "bone": "arm \u0022L\"", "attachment": "box"}])";
    const std::string skins = R"("skins": {"default": {"s": {"box": {"path": "box", "width": 10, "height": 10}}}})";
    const std::string ik = R"("ik": [{"name": "k", "bones": ["arm \"L\""], "target": "root"}])";
    const std::string anims = R"("animations": {"wave": {"bones": {"arm \"L\"": {"rotate": [
        {"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 0.5, "angle": 45}]}},
        "deform": {}, "ik": {"k": [{"time": 0.25, "mix": 0.5}]}}})";
    const std::string head = R"({"skeleton": {"spine": "3.8.99"}, )";
    auto inOrder = load(head + bones + ", " + slots + ", " + ik + ", " + skins + ", " + anims + "}");
    // Here the animations come first and the bones last, so each part names things that the text
    // has not defined yet.
    auto reversed = load(head + anims + ", " + skins + ", " + ik + ", " + slots + ", " + bones + "}");
    for (auto* l : {&inOrder, &reversed}) {
        ASSERT_TRUE(l->data) << l->error;
        const skel::SkeletonData& d = *l->data;
        const skel::BoneData* arm = d.findBone("arm \"L\"");
        ASSERT_TRUE(arm);
        EXPECT_FLOAT_EQ(arm->x, 15);
        EXPECT_EQ(d.findSlot("s")->getBoneData(), arm);
        EXPECT_TRUE(d.defaultSkin && d.defaultSkin->getAttachment(0, "box"));
        ASSERT_EQ(d.ikConstraints.size(), 1u);
        EXPECT_EQ(d.ikConstraints[0]->bones[0], arm);
        ASSERT_EQ(d.animations.size(), 1u);
        // One timeline for the rotation and one for the IK constraint; the empty "deform" adds
        // none. The duration is the later of their last keys, 0.5 and 0.25.
        EXPECT_EQ(d.animations[0]->getTimelines().size(), 2u);
        EXPECT_FLOAT_EQ(d.animations[0]->getDuration(), 0.5f);
    }
    // Animations are read while the file is still being parsed; a JSON fault after a bad
    // animation is still the error given, as it is for any other bad part.
    for (const char* tail : {R"(, "bones": [)", R"(}, "x")"}) {
        // The first tail breaks off inside a list; the second closes the document and then goes
        // on. Either way the unknown bone "nope" comes earlier in the text than the JSON fault.
        auto bad = load(head + bones + R"(, "animations": {"a": {"bones": {"nope": {"rotate": []}}}})" + tail);
        EXPECT_FALSE(bad.data);
        // Finding the text at position 0 checks that the error begins with it.
        EXPECT_EQ(bad.error.rfind("invalid JSON", 0), 0u) << bad.error;
    }
    // The same bad animation in well-formed JSON: now the missing bone is the error.
    auto unknownBone = load(head + bones + R"(, "animations": {"a": {"bones": {"nope": {"rotate": []}}}}})");
    EXPECT_EQ(unknownBone.error, "bone not found: nope");

    // Both skeletons go through the same calls and are compared for exact equality, since the
    // order of the parts in the file must not change even the last bit. The times lie inside the
    // curved stretch, where a curve lost in one of the two would show.
    skel::Skeleton a(inOrder.data.get()), b(reversed.data.get());
    for (float t : {0.1f, 0.3f}) {
        inOrder.data->animations[0]->apply(a, -1, t, false, nullptr, 1, skel::MixBlend::Setup, skel::MixDirection::In);
        reversed.data->animations[0]->apply(b, -1, t, false, nullptr, 1, skel::MixBlend::Setup, skel::MixDirection::In);
        EXPECT_EQ(a.findBone("arm \"L\"")->rotation, b.findBone("arm \"L\"")->rotation) << "at " << t;
    }
}

} // namespace
