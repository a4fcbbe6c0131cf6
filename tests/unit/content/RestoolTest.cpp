// restool generate and restool check, run as the build runs them, on small fixture folders.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <rapidjson/document.h>

namespace fs = std::filesystem;

namespace {

// What one restool run left behind. A status of -1 stands for a run without an exit code of its
// own: popen failed or the process did not exit normally.
struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun restool(const std::string& args) {
    ToolRun r;
    // The shell splits args at spaces and folds stderr into stdout, so an error message lands in
    // out along with the normal output and the tests can search both in one string.
    const std::string cmd = std::string(RESTOOL_BIN) + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    // The output is drained until fread returns 0, before pclose waits for the process. Appending
    // by count keeps zero bytes, and buf needs no terminator.
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = ::pclose(p);
    // pclose returns a wait status, not the exit code, so the code has to be unpacked: the tests
    // compare it with plain 0 and 1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Makes the parent folders first, so a test can name a path in a folder that does not exist yet.
// An existing file is replaced, and the temporary stream closes at the end of the statement, so
// the text is on disk before restool starts.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Reads in binary so that PNG and Ogg bytes can be compared exactly. A file that cannot be opened
// gives an empty string, not an error.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives each test its own folder under the temp directory. Process id and test name are both in
// the folder name, so tests running at the same time in separate processes do not share files.
class RestoolFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("restool-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same id and name may have left, since old output in
        // gen would change what generate has to make.
        fs::remove_all(dir);
        fs::create_directories(dir / "Classes");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Runs restool check on the fixture folder and keeps the whole run in last, so a caller reads
    // last.status after the call. With withContent the gen folder is compared too, so generate has
    // to run first; without it only the manifest and the sources are given.
    std::string check(bool withContent = false) {
        std::string a = "check --manifest " + (dir / "manifest.json").string() + " --classes " + (dir / "Classes").string();
        if (withContent) a += " --content " + (dir / "gen").string();
        last = restool(a);
        return last.out;
    }
    fs::path dir;
    ToolRun last;
};

// A manifest with a plain picture, a template family, a voice and a sound.
const char* kManifest = R"({
  "images": [
    {"out": "gfx/Title.png", "w": 40, "h": 20, "shape": "round", "fill": "#ff9800"},
    {"out": "gfx/TKB0700_SceneMenu/BGSceneMenu.png", "w": 30, "h": 30, "shape": "rect", "fill": "#123456"},
    {"vars": {"n": {"from": 1, "to": 3}}, "item": {"out": "gfx/TKB0700_SceneMenu/PilihRobot{n}.png", "w": 10, "h": 12,
      "shape": "circle", "fill": "#00ff00", "label": "{n}"}},
    {"out": "gfx/TKB0700_SceneMenu/RakitTitle.png", "outline_of": "gfx/Title.png"}
  ],
  "sounds": [{"out": "sfx/touch.ogg", "sox": "synth 0.05 sine 880"}],
  "voices": [{"name": "title", "id": "Halo", "en": "Hello"}],
  "external": ["internal/data/zelto.app"]
})";

TEST_F(RestoolFixture, CheckFindsEveryKindOfNameOrReportsTheMissingOne) {
    write(dir / "manifest.json", kManifest);
    // One line of game code, and whether restool is expected to accept all of it: found true means
    // exit status 0, false means 1.
    struct Case {
        const char* code;
        bool found;
    };
    // The cases mostly come in pairs, one that the manifest covers and one of the same form that
    // it does not. For example, n from 1 to 3 declares PilihRobot1.png to PilihRobot3.png, so a
    // name built from "PilihRobot" and a number passes, while "PilihMobil" has nothing behind it.
    const Case cases[] = {
        {R"(createSprite("Title.png");)", true},
        {R"(createSprite("Missing.png");)", false},
        // Built from a pattern that a template declares.
        {R"(auto s = "PilihRobot" + std::to_string(n) + ".png";)", true},
        {R"(auto s = StringUtils::format("PilihRobot%d.png", n);)", true},
        // Same shape of name, no template behind it.
        {R"(auto s = "PilihMobil" + std::to_string(n) + ".png";)", false},
        // The scene's asset prefix and a bare name in the scene's own file.
        {R"(createSprite(assetPrefix + "BGSceneMenu.png");)", true},
        {R"(createSprite("BGSceneMenu.png");)", true},
        {R"(createSprite(this->assetPrefix + "NoSuchPanel.png");)", false},
        // A voice is found in both language folders; a sound in the common folder.
        {R"(ZeltoAudio::playNaration("sfx/title");)", true},
        {R"(playEffect("sfx/touch");)", true},
        {R"(playEffect("sfx/quest_bermain9");)", false},
        {R"(auto folder = lang == 0 ? "sfx/voices_id" : "sfx/voices_en";)", true},
        {R"(auto folder = "sfx/voices_fr";)", false},
        {R"(auto f = "fonts/milkrun.ttf";)", false},
        {R"(ZeltoRes::createSkeletonByDataName("TKB0700_Diza", 1.0f, "samadenganjson");)", false},
        // Made by another tool, declared as such.
        {R"(getData("internal/data/zelto.app");)", true},
        // Not resource names: a folder prefix, a log format, a comment.
        {R"(playNaration("sfx/"); log("HILANG %s", p); // "Gone.png")", true},
    };
    for (const auto& c : cases) {
        // The same file is overwritten for each case, so only one snippet is in Classes at a time.
        // Its name matches the manifest's gfx/TKB0700_SceneMenu folder, which the assetPrefix and
        // bare BGSceneMenu.png cases depend on.
        write(dir / "Classes" / "menu" / "TKB0700_SceneMenu.cpp", std::string("void f() {\n  ") + c.code + "\n}\n");
        const std::string out = check();
        EXPECT_EQ(last.status, c.found ? 0 : 1) << c.code << "\n" << out;
        if (!c.found) {
            EXPECT_NE(out.find("TKB0700_SceneMenu.cpp:2"), std::string::npos) << out;
        }
    }
}

TEST_F(RestoolFixture, CheckReportsManifestFilesMissingFromTheContent) {
    write(dir / "manifest.json", kManifest);
    // A source that names no resource, so a failing check can only come from comparing the
    // manifest with the content.
    write(dir / "Classes" / "A.cpp", "int x;\n");
    ToolRun gen = restool("generate --manifest " + (dir / "manifest.json").string() + " --out " + (dir / "gen").string());
    ASSERT_EQ(gen.status, 0) << gen.out;
    // The complete set has to pass first; only then does the failure further down point to the
    // removed file.
    check(true);
    EXPECT_EQ(last.status, 0) << last.out;
    // The single voice "title" gives one file per language. Only the English one is removed, so
    // the report has to tell the two folders apart.
    fs::remove(dir / "gen" / "sfx" / "voices_en" / "title.ogg");
    const std::string out = check(true);
    EXPECT_EQ(last.status, 1);
    EXPECT_NE(out.find("not in the content: sfx/voices_en/title.ogg"), std::string::npos) << out;
}

// Three runs share one output folder: the first fills it, the second has to find nothing to do,
// and the third sees a manifest with one changed colour.
TEST_F(RestoolFixture, GenerateMakesEachFileOnceAndRemakesOnlyWhatChanged) {
    write(dir / "manifest.json", kManifest);
    const std::string args = "generate --manifest " + (dir / "manifest.json").string() + " --out " + (dir / "gen").string();
    ToolRun first = restool(args);
    ASSERT_EQ(first.status, 0) << first.out;
    // A sample with one file of each origin: a plain picture, the last number of a template (so
    // the range includes its upper end), an outline, a sound, and a voice in both languages.
    for (const char* f : {"gfx/Title.png", "gfx/TKB0700_SceneMenu/PilihRobot3.png", "gfx/TKB0700_SceneMenu/RakitTitle.png",
                          "sfx/touch.ogg", "sfx/voices_id/title.ogg", "sfx/voices_en/title.ogg"})
        EXPECT_TRUE(fs::is_regular_file(dir / "gen" / f)) << f;
    // PNG header: width and height as the recipe gives them.
    const std::string png = read(dir / "gen" / "gfx/Title.png");
    // The width is at bytes 16 to 19 and the height at 20 to 23, so be32 needs at least 24 bytes
    // to stay inside the string.
    ASSERT_GT(png.size(), 24u);
    // Reads four bytes, highest first: 0, 0, 0, 40 gives 40. The casts matter because char may be
    // signed, and a byte of 0x80 or more would then be sign-extended and spoil the other bits.
    auto be32 = [&](size_t at) {
        return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 | (unsigned char)png[at + 2] << 8 |
               (unsigned char)png[at + 3];
    };
    EXPECT_EQ(be32(16), 40);
    EXPECT_EQ(be32(20), 20);
    // Kept from the first run so that the bytes can be compared after the third.
    const std::string oggBefore = read(dir / "gen" / "sfx/touch.ogg");
    EXPECT_EQ(oggBefore.compare(0, 4, "OggS"), 0);

    ToolRun second = restool(args);
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.out.find("0 to make"), std::string::npos) << second.out;

    // Changing the title remakes the title and the outline drawn from it, nothing else.
    std::string m = kManifest;
    // This colour occurs once in kManifest, as the fill of Title.png, and 7 is its length with the
    // '#'. RakitTitle.png names Title.png in outline_of, which is why two pictures are due and not
    // one.
    m.replace(m.find("#ff9800"), 7, "#0000ff");
    write(dir / "manifest.json", m);
    ToolRun third = restool(args);
    EXPECT_NE(third.out.find("2 to make"), std::string::npos) << third.out;
    EXPECT_EQ(read(dir / "gen" / "sfx/touch.ogg"), oggBefore); // same recipe, same bytes
}

TEST_F(RestoolFixture, StudioFileGivenByCopyReplacesThePlaceholder) {
    // Plain text, not a real PNG: finding exactly these bytes in the output shows that the file
    // was copied as it is, not drawn or re-encoded.
    write(dir / "art" / "Title.png", "studio art");
    std::string m = kManifest;
    // Replacing 0 characters inserts, so the copy key goes in front of "w": 40, which only
    // Title.png has. The size and shape stay in the recipe, and the copied file still has to win
    // over them.
    m.replace(m.find("\"w\": 40"), 0, "\"copy\": \"art/Title.png\", ");
    write(dir / "manifest.json", m);
    const std::string args = "generate --manifest " + (dir / "manifest.json").string() + " --out " + (dir / "gen").string();
    ASSERT_EQ(restool(args).status, 0);
    EXPECT_EQ(read(dir / "gen/gfx/Title.png"), "studio art");
    // A newer studio file is copied again.
    write(dir / "art" / "Title.png", "studio art, second take");
    // The two writes can be so close together that their file times are equal. Moving the time 5
    // seconds ahead makes the second file newer whatever the clock's resolution.
    fs::last_write_time(dir / "art" / "Title.png", fs::last_write_time(dir / "art" / "Title.png") + std::chrono::seconds(5));
    ASSERT_EQ(restool(args).status, 0);
    EXPECT_EQ(read(dir / "gen/gfx/Title.png"), "studio art, second take");
}

TEST_F(RestoolFixture, SkeletonHasItsBonesSlotsSkinsAnimationsAndAMatchingAtlas) {
    // The body and right arm bring their own recipes, while the head borrows a picture from the
    // images list. BoneHand is a bone without a part, so bones and slots differ in number.
    write(dir / "manifest.json", R"({
      "images": [{"out": "gfx/Head.png", "w": 60, "h": 50, "shape": "circle", "fill": "#ffcc80"}],
      "skeletons": [{"out": "spine/Dialog/Buddy", "skins": ["NoSkin"],
        "parts": [{"name": "body", "role": "body", "x": 0, "y": 60, "recipe": {"w": 80, "h": 90, "shape": "round", "fill": "#e91e63"}},
                  {"name": "head", "role": "head", "x": 0, "y": 140, "image": "gfx/Head.png"},
                  {"name": "arm_r", "role": "arm_r", "x": 50, "y": 70, "recipe": {"w": 20, "h": 60, "shape": "pill", "fill": "#ffcc80"}}],
        "bones": [{"name": "BoneHand", "parent": "arm_r", "x": 0, "y": -50}],
        "animations": {"Setting/Idle1": "idle", "Klik": "jump", "Wave": {"motion": "wave", "dur": 2.0}}}]
    })");
    ToolRun gen = restool("generate --manifest " + (dir / "manifest.json").string() + " --out " + (dir / "gen").string());
    ASSERT_EQ(gen.status, 0) << gen.out;
    rapidjson::Document d;
    const std::string json = read(dir / "gen/spine/Dialog/Buddy.json");
    d.Parse(json.c_str());
    ASSERT_FALSE(d.HasParseError());
    std::vector<std::string> bones;
    for (const auto& b : d["bones"].GetArray()) bones.emplace_back(b["name"].GetString());
    // The order is compared too: root and hip, which the generator adds itself, then the parts as
    // listed, then the extra bones. BoneHand thus comes after its parent arm_r.
    EXPECT_EQ(bones, (std::vector<std::string>{"root", "hip", "body", "head", "arm_r", "BoneHand"}));
    // One slot for each of the three parts; BoneHand draws nothing and gets none.
    EXPECT_EQ(d["slots"].Size(), 3u);
    ASSERT_TRUE(d["skins"].HasMember("default"));
    ASSERT_TRUE(d["skins"].HasMember("NoSkin"));
    // The path is skin, slot, attachment; the last two both carry the part's name. The part states
    // no size, so 60 and 50 can only come from gfx/Head.png.
    const auto& head = d["skins"]["default"]["head"]["head"];
    EXPECT_EQ(head["width"].GetInt(), 60);
    EXPECT_EQ(head["height"].GetInt(), 50);
    for (const char* a : {"Setting/Idle1", "Klik", "Wave"}) EXPECT_TRUE(d["animations"].HasMember(a)) << a;
    // The last key of the wave ends where the animation ends.
    const auto& keys = d["animations"]["Wave"]["bones"]["arm_r"]["rotate"];
    EXPECT_DOUBLE_EQ(keys[keys.Size() - 1]["time"].GetDouble(), 2.0);

    const std::string atlas = read(dir / "gen/spine/Dialog/Buddy.atlas");
    // Position 0 pins the start of the file: an empty line, then the page picture by its bare
    // name, without the spine/Dialog folder.
    EXPECT_EQ(atlas.find("\nBuddy.png\nsize: "), 0u) << atlas;
    // The line breaks around each name make it match a whole line, not a piece of a longer name.
    for (const char* region : {"\nbody\n  rotate: false\n  xy: ", "\nhead\n", "\narm_r\n"})
        EXPECT_NE(atlas.find(region), std::string::npos) << region;
    // Only the head is 60 by 50. Equal size and orig with a zero offset mean that its picture was
    // packed without trimming its edges.
    EXPECT_NE(atlas.find("  size: 60, 50\n  orig: 60, 50\n  offset: 0, 0\n  index: -1\n"), std::string::npos) << atlas;
    EXPECT_TRUE(fs::is_regular_file(dir / "gen/spine/Dialog/Buddy.png"));
}

TEST_F(RestoolFixture, BadManifestsAreRefused) {
    // In order: a path that climbs out, an absolute path, the same output twice, a climb hidden in
    // a template, and JSON that breaks off. The fourth becomes gfx/1/../../x.png for n = 1, so
    // paths from templates have to be refused as well.
    const char* cases[] = {
        R"({"images": [{"out": "../escape.png", "w": 4, "h": 4}]})",
        R"({"images": [{"out": "/abs.png", "w": 4, "h": 4}]})",
        R"({"images": [{"out": "gfx/a.png", "w": 4, "h": 4}, {"out": "gfx/a.png", "w": 4, "h": 4}]})",
        R"({"images": [{"vars": {"n": {"from": 1, "to": 2}}, "item": {"out": "gfx/{n}/../../x.png", "w": 4, "h": 4}}]})",
        R"({"images": [ )",
    };
    for (const char* m : cases) {
        write(dir / "manifest.json", m);
        ToolRun r = restool("generate --manifest " + (dir / "manifest.json").string() + " --out " + (dir / "gen").string());
        EXPECT_NE(r.status, 0) << m;
        // The output folder is dir/gen, so "../escape.png" would land here if it were written.
        EXPECT_FALSE(fs::exists(dir / "escape.png"));
        EXPECT_FALSE(fs::exists(dir / "x.png"));
    }
}

} // namespace
