// Skeleton runtime costs: (1) reading a large generated skeleton file next to a plain RapidJSON
// parse of the same bytes (goal: no slower than that parse; `BM_SkeletonLoad_SideBySide` times
// the two interleaved), (2) playing 20 skeletons of 60 bones with two tracks mixing, updated and
// posed every frame (goal: under 0.5 ms per frame), with and without building their draw list,
// (3) the same with a rigged skeleton: two two-bone IK chains, a transform constraint and a
// 200-vertex mesh deformed by every animation and clipped by a clipping polygon. The playing
// benchmarks also count allocations per frame (`allocs_per_frame`, over 600 untimed frames after a
// warm-up) through the replaced global operator new below; the goal is none in the steady state.
// They also report a `digest` of the poses or draw lists of 120 untimed frames, the same for the
// same results.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "skeleton/core/AnimationState.h"
#include "skeleton/core/AnimationStateData.h"
#include "skeleton/core/Atlas.h"
#include "skeleton/core/Log.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/SkeletonJson.h"
#include "skeleton/core/TextureLoader.h"
#include "skeleton/node/SkeletonAnimation.h"


namespace {

// Allocations per call of `frame` over 600 calls, after a warm-up of as many (untimed).
template <class F> double allocationsPer(F&& frame) { return benchalloc::allocationsPer(frame, 600, 600); }

// FNV-1a over raw bytes, carried on from `h`.
uint32_t digestBytes(const void* p, size_t n, uint32_t h) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 16777619u;
    return h;
}
constexpr uint32_t kDigestStart = 2166136261u;
// Frames hashed into the `digest` counters, after the untimed frames of allocationsPer. A change
// meant to leave the results alone must leave the digest alone (read it from the JSON output:
// the console rounds counters).
constexpr int kDigestFrames = 120;

const char* kAtlas = "page.png\nsize: 256,256\npart\n  xy: 0, 0\n  size: 32, 32\n";

// A tree of `bones` bones, one region per `slotEvery` bones, `animations` animations keying
// rotation, translation and scale of every bone with `keys` keys (Bézier curves between them).
// With `variant` -1 every bone's rotation keys share one curve and their times, its scale keys
// another (what an export of one ease applied to many keys gives). A variant of 0 or more gives
// each bone its own key times and each key its own curves, different for every variant: what a
// set of distinct characters gives, where remembered curve solves seldom help.
std::string generateSkeleton(int bones, int slotEvery, int animations, int keys, bool rigged = false,
                             int variant = -1) {
    std::string s;
    s.reserve(8 << 20);
    char buf[256];
    s += R"({"skeleton": {"spine": "3.8.99", "width": 400, "height": 400}, "bones": [{"name": "root"})";
    for (int b = 1; b < bones; ++b) {
        std::snprintf(buf, sizeof buf, R"(, {"name": "b%d", "parent": "%s", "length": 20, "x": %d, "y": %d, "rotation": %d})",
                      b, b < 4 ? "root" : ("b" + std::to_string((b - 1) / 3)).c_str(), 10 + b % 7, b % 5, (b * 37) % 360);
        s += buf;
    }
    if (rigged) {
        // IK targets, a two-bone chain under each, and a transform constraint.
        s += R"(, {"name": "t1", "parent": "root", "x": 30, "y": 40}, {"name": "t2", "parent": "root", "x": -30, "y": 40})";
        s += R"(], "ik": [{"name": "ik1", "bones": ["b4", "b13"], "target": "t1"},
                       {"name": "ik2", "bones": ["b5", "b16"], "target": "t2", "bendPositive": false, "softness": 5}],
            "transform": [{"name": "tc", "bones": ["b30"], "target": "t1", "rotateMix": 0.5, "translateMix": 0.5,
                           "scaleMix": 0, "shearMix": 0})";
    }
    s += R"(], "slots": [)";
    int slots = 0;
    for (int b = 0; b < bones; b += slotEvery) {
        std::snprintf(buf, sizeof buf, R"(%s{"name": "s%d", "bone": "%s", "attachment": "part"})", slots ? ", " : "",
                      slots, b == 0 ? "root" : ("b" + std::to_string(b)).c_str());
        s += buf;
        ++slots;
    }
    constexpr int kCols = 20, kRows = 10; // the face mesh: 200 vertices
    if (rigged) s += R"(, {"name": "clip", "bone": "root", "attachment": "clip"}, {"name": "face", "bone": "root", "attachment": "face"})";
    s += R"(], "skins": {"default": {)";
    for (int i = 0; i < slots; ++i) {
        std::snprintf(buf, sizeof buf, R"(%s"s%d": {"part": {"width": 32, "height": 32, "rotation": %d}})", i ? ", " : "",
                      i, i * 10);
        s += buf;
    }
    if (rigged) {
        // An octagon over the middle of the face mesh cuts about half its triangles.
        s += R"(, "clip": {"clip": {"type": "clipping", "end": "face", "vertexCount": 8, "vertices": [)";
        for (int k = 0; k < 8; ++k) {
            double a = (k + 0.5) * 3.14159265 / 4;
            std::snprintf(buf, sizeof buf, "%s%.2f, %.2f", k ? ", " : "", 95 + std::cos(a) * 70, 45 + std::sin(a) * 40);
            s += buf;
        }
        s += R"(]}}, "face": {"face": {"type": "mesh", "path": "part", "uvs": [)";
        for (int r = 0; r < kRows; ++r)
            for (int col = 0; col < kCols; ++col) {
                std::snprintf(buf, sizeof buf, "%s%.3f, %.3f", r + col ? ", " : "", col / (kCols - 1.0), r / (kRows - 1.0));
                s += buf;
            }
        s += R"(], "triangles": [)";
        bool first = true;
        for (int r = 0; r + 1 < kRows; ++r)
            for (int col = 0; col + 1 < kCols; ++col) {
                int a = r * kCols + col, b = a + 1, d = a + kCols, e = d + 1;
                std::snprintf(buf, sizeof buf, "%s%d, %d, %d, %d, %d, %d", first ? "" : ", ", a, b, e, e, d, a);
                first = false;
                s += buf;
            }
        s += R"(], "vertices": [)";
        for (int r = 0; r < kRows; ++r)
            for (int col = 0; col < kCols; ++col) {
                std::snprintf(buf, sizeof buf, "%s%d, %d", r + col ? ", " : "", col * 10, 90 - r * 10);
                s += buf;
            }
        s += R"(], "hull": 4, "width": 190, "height": 90}})";
    }
    s += R"(}}, "animations": {)";
    for (int a = 0; a < animations; ++a) {
        std::snprintf(buf, sizeof buf, R"(%s"anim%d": {"bones": {)", a ? ", " : "", a);
        s += buf;
        for (int b = 0; b < bones; ++b) {
            std::snprintf(buf, sizeof buf, R"(%s"%s": {)", b ? ", " : "", b == 0 ? "root" : ("b" + std::to_string(b)).c_str());
            s += buf;
            const char* kinds[] = {"rotate", "translate", "scale"};
            for (int k = 0; k < 3; ++k) {
                s += k ? ", \"" : "\"";
                s += kinds[k];
                s += "\": [";
                for (int i = 0; i < keys; ++i) {
                    float t = i * 0.1f;
                    char curve[64] = "";
                    if (variant >= 0) {
                        // Own times per bone and variant, own control points per key.
                        const int h = (variant * 131 + a * 37 + b * 17 + k * 7 + i * 3) % 97;
                        t += ((variant * 7 + b * 3 + k) % 19) * 0.002f;
                        std::snprintf(curve, sizeof curve, R"(, "curve": [%.3f, %.3f, %.3f, 1])", 0.05 + h / 120.0,
                                      (h % 11) / 40.0, 0.95 - (h % 23) / 60.0);
                    } else if (k != 1) {
                        std::snprintf(curve, sizeof curve, "%s", k == 0 ? R"(, "curve": [0.25, 0, 0.75, 1])"
                                                                        : R"(, "curve": [0.5, 0, 0.5, 1])");
                    }
                    if (k == 0)
                        std::snprintf(buf, sizeof buf, R"(%s{"time": %.3f, "angle": %.2f%s})", i ? ", " : "", t,
                                      (i * 13 + b) % 60 - 30.0f, curve);
                    else if (k == 1)
                        std::snprintf(buf, sizeof buf, R"(%s{"time": %.3f, "x": %.2f, "y": %.2f%s})", i ? ", " : "", t,
                                      (i % 3) * 1.5f, (b % 4) * 0.5f, curve);
                    else
                        std::snprintf(buf, sizeof buf, R"(%s{"time": %.3f, "x": %.3f, "y": %.3f%s})", i ? ", " : "", t,
                                      1 + (i % 2) * 0.05f, 1 - (i % 2) * 0.05f, curve);
                    s += buf;
                }
                s += "]";
            }
            s += "}";
        }
        if (rigged) {
            // The IK targets move; the face's vertices swell and settle.
            for (int t = 1; t <= 2; ++t) {
                std::snprintf(buf, sizeof buf, R"(, "t%d": {"translate": [)", t);
                s += buf;
                for (int i = 0; i < keys; ++i) {
                    std::snprintf(buf, sizeof buf, R"(%s{"time": %.3f, "x": %.2f, "y": %.2f})", i ? ", " : "", i * 0.1f,
                                  ((i + a) % 4) * 6.0f - 9, ((i * 3 + t) % 5) * 5.0f - 10);
                    s += buf;
                }
                s += "]}";
            }
            s += R"(}, "deform": {"default": {"face": {"face": [)";
            for (int i = 0; i < keys; ++i) {
                std::snprintf(buf, sizeof buf, R"(%s{"time": %.3f, "curve": [0.25, 0, 0.75, 1], "vertices": [)",
                              i ? ", " : "", i * 0.1f);
                s += buf;
                for (int v = 0; v < kCols * kRows; ++v) {
                    std::snprintf(buf, sizeof buf, "%s%.2f, %.2f", v ? ", " : "", ((v + i + a) % 7) * 0.5f,
                                  ((v * 3 + i) % 5) * 0.5f);
                    s += buf;
                }
                s += "]}";
            }
            s += "]}}}}";
            continue;
        }
        s += "}}";
    }
    s += "}}";
    return s;
}

struct Quiet {
    Quiet() { skel::setLogFunction([](const std::string&) {}); }
};

void BM_SkeletonLoad_ReadAndBuild(benchmark::State& state) {
    static Quiet quiet;
    std::string json = generateSkeleton(120, 3, 24, 10);
    auto atlas = skel::Atlas::parse(kAtlas, "", nullptr);
    size_t bones = 0, animations = 0;
    for (auto _ : state) {
        skel::SkeletonJson reader(atlas.get());
        auto data = reader.readSkeletonData(json);
        if (!data) state.SkipWithError(reader.getError().c_str());
        bones = data ? data->bones.size() : 0;
        animations = data ? data->animations.size() : 0;
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
    state.counters["json_MB"] = json.size() / 1e6;
    state.counters["bones"] = static_cast<double>(bones);
    state.counters["animations"] = static_cast<double>(animations);
}
BENCHMARK(BM_SkeletonLoad_ReadAndBuild)->Unit(benchmark::kMillisecond);

// The two side by side in one loop: each iteration times a plain DOM parse (default flags) and
// our read and build of the same bytes, one after the other, so both see the same machine load.
// Each timed run follows an untimed run of the same kind: freed memory is tidied up by the
// allocator on later allocations, and that cost must fall on the side that freed it.
// Reported: the best time of each and their ratio (the goal is a ratio of at most 1.0), and the
// ratio of the medians.
void BM_SkeletonLoad_SideBySide(benchmark::State& state) {
    static Quiet quiet;
    std::string json = state.range(0) ? generateSkeleton(60, 3, 6, 10, true) : generateSkeleton(120, 3, 24, 10);
    auto atlas = skel::Atlas::parse(kAtlas, "", nullptr);
    std::vector<double> dom, ours;
    using Clock = std::chrono::steady_clock;
    auto parse = [&] {
        rapidjson::Document doc;
        doc.Parse(json.data(), json.size());
        benchmark::DoNotOptimize(doc.HasParseError());
    };
    auto read = [&] {
        skel::SkeletonJson reader(atlas.get());
        auto data = reader.readSkeletonData(json);
        if (!data) state.SkipWithError(reader.getError().c_str());
        benchmark::DoNotOptimize(data.get());
    };
    auto timed = [](auto&& f) {
        f();
        auto t0 = Clock::now();
        f();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        dom.push_back(timed(parse));
        ours.push_back(timed(read));
    }
    auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["json_MB"] = json.size() / 1e6;
    state.counters["dom_best_ms"] = best(dom);
    state.counters["ours_best_ms"] = best(ours);
    state.counters["ratio_best"] = best(ours) / best(dom);
    state.counters["ratio_median"] = median(ours) / median(dom);
}
BENCHMARK(BM_SkeletonLoad_SideBySide)->ArgName("rigged")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(60);

template <unsigned Flags> void BM_SkeletonLoad_RapidJsonDomOnly(benchmark::State& state) {
    std::string json = generateSkeleton(120, 3, 24, 10);
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse<Flags>(json.data(), json.size());
        benchmark::DoNotOptimize(doc.HasParseError());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_SkeletonLoad_RapidJsonDomOnly<rapidjson::kParseDefaultFlags>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkeletonLoad_RapidJsonDomOnly<rapidjson::kParseIterativeFlag>)->Unit(benchmark::kMillisecond);

// Gives every page one shared picture (no files, no display).
class PixelLoader : public skel::TextureLoader {
public:
    void load(skel::AtlasPage& page, const std::string&) override {
        if (!tex) {
            tex = eng::Texture2D::createWithPixels(256, 256, std::vector<uint8_t>(256 * 256 * 4, 255));
        }
        page.rendererObject = tex;
    }
    void unload(void*) override {}
    ~PixelLoader() override {
        if (tex) tex->release();
    }
    eng::Texture2D* tex = nullptr;
};

constexpr int kSkeletons = 20;

// The playing benchmarks' skeleton data: one shared by all 20 skeletons, or (`distinct`) 20
// different ones, each with its own key times and curves.
struct PlaySetup {
    PixelLoader loader;
    std::unique_ptr<skel::Atlas> atlas;
    std::vector<std::unique_ptr<skel::SkeletonData>> datas;

    explicit PlaySetup(bool rigged = false, bool distinct = false) {
        static Quiet quiet;
        atlas = skel::Atlas::parse(kAtlas, "", &loader);
        skel::SkeletonJson reader(atlas.get());
        for (int v = 0; v < (distinct ? kSkeletons : 1); ++v) {
            datas.push_back(reader.readSkeletonData(generateSkeleton(60, 3, 6, 10, rigged, distinct ? v : -1)));
            if (!datas.back()) std::fprintf(stderr, "skeleton: %s\n", reader.getError().c_str());
        }
    }
    // The data of skeleton i.
    skel::SkeletonData* data(int i) const { return datas[static_cast<size_t>(i) % datas.size()].get(); }
};

constexpr float kDt = 1.0f / 60;

// Track 0 switches animation every 0.5 s with a 0.3 s mix (so it is mixing most of the time);
// track 1 layers another animation at half strength.
void startTracks(skel::AnimationState& st, int i) {
    st.setAnimation(0, "anim" + std::to_string(i % 6), true);
    st.setAnimation(1, "anim" + std::to_string((i + 3) % 6), true)->setAlpha(0.5f);
}

void switchIfDue(skel::AnimationState& st, int frame, int i) {
    if ((frame + i) % 30 == 0) st.setAnimation(0, "anim" + std::to_string((frame / 30 + i) % 6), true);
}

void BM_Play20Skeletons_TwoTracksMixing(benchmark::State& state) {
    PlaySetup setup(state.range(0) != 0, state.range(1) != 0);
    std::vector<std::unique_ptr<skel::AnimationStateData>> stateDatas;
    for (auto& d : setup.datas) {
        stateDatas.push_back(std::make_unique<skel::AnimationStateData>(d.get()));
        stateDatas.back()->setDefaultMix(0.3f);
    }
    std::vector<std::unique_ptr<skel::Skeleton>> skeletons;
    std::vector<std::unique_ptr<skel::AnimationState>> states;
    for (int i = 0; i < kSkeletons; ++i) {
        skeletons.push_back(std::make_unique<skel::Skeleton>(setup.data(i)));
        states.push_back(std::make_unique<skel::AnimationState>(stateDatas[i % stateDatas.size()].get()));
        startTracks(*states.back(), i);
    }
    int frame = 0;
    auto play = [&] {
        ++frame;
        for (int i = 0; i < kSkeletons; ++i) {
            switchIfDue(*states[i], frame, i);
            states[i]->update(kDt);
            states[i]->apply(*skeletons[i]);
            skeletons[i]->updateWorldTransform();
        }
    };
    double allocs = allocationsPer(play);
    uint32_t digest = kDigestStart;
    for (int f = 0; f < kDigestFrames; ++f) {
        play();
        for (const auto& sk : skeletons)
            for (const auto& b : sk->getBones()) {
                const float world[6] = {b->a, b->b, b->c, b->d, b->worldX, b->worldY};
                digest = digestBytes(world, sizeof world, digest);
            }
    }
    for (auto _ : state) play();
    state.counters["bones"] = static_cast<double>(setup.data(0)->bones.size());
    state.counters["digest"] = digest;
    state.counters["allocs_per_frame"] = allocs;
}
BENCHMARK(BM_Play20Skeletons_TwoTracksMixing)
    ->ArgNames({"rigged", "distinct"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_Play20Skeletons_TwoTracksMixing_WithDrawList(benchmark::State& state) {
    PlaySetup setup(state.range(0) != 0, state.range(1) != 0);
    std::vector<skel::SkeletonAnimation*> nodes;
    for (int i = 0; i < kSkeletons; ++i) {
        auto* n = skel::SkeletonAnimation::createWithData(setup.data(i));
        n->retain();
        n->setDefaultMix(0.3f);
        startTracks(*n->getState(), i);
        nodes.push_back(n);
    }
    eng::Renderer renderer;
    int frame = 0;
    auto play = [&] {
        ++frame;
        renderer.clear();
        for (int i = 0; i < kSkeletons; ++i) {
            switchIfDue(*nodes[i]->getState(), frame, i);
            nodes[i]->update(kDt);
            nodes[i]->draw(renderer, eng::Affine::identity());
        }
        benchmark::DoNotOptimize(renderer.vertices().data());
    };
    double allocs = allocationsPer(play);
    uint32_t digest = kDigestStart;
    for (int f = 0; f < kDigestFrames; ++f) {
        play();
        digest = digestBytes(renderer.vertices().data(), renderer.vertices().size() * sizeof(eng::Vertex), digest);
        digest = digestBytes(renderer.indices().data(), renderer.indices().size() * sizeof(uint32_t), digest);
    }
    for (auto _ : state) play();
    state.counters["triangles"] = static_cast<double>(renderer.indices().size() / 3);
    state.counters["digest"] = digest;
    state.counters["allocs_per_frame"] = allocs;
    for (auto* n : nodes) n->release();
}
BENCHMARK(BM_Play20Skeletons_TwoTracksMixing_WithDrawList)
    ->ArgNames({"rigged", "distinct"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The draw list alone: the triangles of 20 posed skeletons into an eng::Renderer, the pose held
// still. `dark:1` gives every third slot a two-colour tint (each of those slots becomes its own
// command with per-vertex dark colours); `dark:0` is the usual untinted skeleton.
void BM_DrawList20Skeletons(benchmark::State& state) {
    PlaySetup setup(state.range(0) != 0);
    if (state.range(1))
        for (size_t i = 0; i < setup.data(0)->slots.size(); i += 3) {
            setup.data(0)->slots[i]->hasDarkColor = true;
            setup.data(0)->slots[i]->darkColor = skel::Color(0.2f, 0.3f, 0.5f, 1);
        }
    std::vector<skel::SkeletonAnimation*> nodes;
    for (int i = 0; i < kSkeletons; ++i) {
        auto* n = skel::SkeletonAnimation::createWithData(setup.data(0));
        n->retain();
        startTracks(*n->getState(), i);
        for (int f = 0; f < 10 + i; ++f) n->update(kDt);
        nodes.push_back(n);
    }
    eng::Renderer renderer;
    for (auto _ : state) {
        renderer.clear();
        for (auto* n : nodes) n->draw(renderer, eng::Affine::identity());
        benchmark::DoNotOptimize(renderer.vertices().data());
    }
    state.counters["triangles"] = static_cast<double>(renderer.indices().size() / 3);
    state.counters["commands"] = static_cast<double>(renderer.commands().size());
    for (auto* n : nodes) n->release();
}
BENCHMARK(BM_DrawList20Skeletons)
    ->ArgNames({"rigged", "dark"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// Loading the rigged 60-bone skeleton (constraints, a 200-vertex mesh, its deform keys) beside the
// plain DOM parse of the same bytes.
void BM_SkeletonLoad_Rigged(benchmark::State& state) {
    static Quiet quiet;
    std::string json = generateSkeleton(60, 3, 6, 10, true);
    auto atlas = skel::Atlas::parse(kAtlas, "", nullptr);
    for (auto _ : state) {
        if (state.range(0)) {
            rapidjson::Document doc;
            doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
            benchmark::DoNotOptimize(doc.HasParseError());
        } else {
            skel::SkeletonJson reader(atlas.get());
            auto data = reader.readSkeletonData(json);
            if (!data) state.SkipWithError(reader.getError().c_str());
            benchmark::DoNotOptimize(data.get());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
    state.counters["json_MB"] = json.size() / 1e6;
}
BENCHMARK(BM_SkeletonLoad_Rigged)->ArgName("dom_only")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
