// Curve timelines on their own: which key a time falls in, for every key count the search has a
// path for, and Bézier values that do not depend on what was evaluated before them (solves are
// remembered per thread, so a value is checked against the same value worked out on a fresh thread).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <vector>

#include "skeleton/core/Timeline.h"

namespace {

using skel::BoneTimeline;

uint32_t bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The last key at or before `time` (0 before the first): the highest k with !(time < times[k]).
size_t lastKeyAtOrBefore(const std::vector<float>& times, float time) {
    size_t last = 0;
    for (size_t k = 0; k < times.size(); ++k)
        if (!(time < times[k])) last = k;
    return time < times[0] ? 0 : last;
}

TEST(CurveTimeline, KeyFoundForEveryKeyCountAndOddTimes) {
    const float inf = std::numeric_limits<float>::infinity();
    // Up to 32 keys are counted in groups of four, more are searched; counts around both limits.
    for (size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 31, 32, 33, 40, 64}) {
        std::vector<float> times;
        for (size_t k = 0; k < n; ++k) times.push_back(0.25f * static_cast<float>(k));
        if (n > 4) times[4] = times[3]; // two keys at one time
        BoneTimeline timeline(BoneTimeline::Kind::Rotate, 0, n);
        for (size_t k = 0; k < n; ++k) {
            float value = static_cast<float>(k);
            timeline.setFrame(k, times[k], &value);
        }
        std::vector<float> probes = {-1.0f, times.back() + 1, inf, -inf, std::nanf("")};
        for (size_t k = 0; k < n; ++k) {
            probes.push_back(times[k]);
            probes.push_back(times[k] + 0.1f);
            probes.push_back(std::nextafter(times[k], -inf));
        }
        for (float t : probes) {
            float out = 0;
            EXPECT_EQ(timeline.evaluate(t, &out), lastKeyAtOrBefore(times, t)) << n << " keys, time " << t;
        }
    }
}

struct Handles {
    float a1, a2; // control times as fractions of the segment
};

// Rotation keys 0 → 10 over one second with one Bézier between them.
std::unique_ptr<BoneTimeline> curve(Handles h) {
    auto t = std::make_unique<BoneTimeline>(BoneTimeline::Kind::Rotate, 0, 2);
    float v0 = 0, v1 = 10;
    t->setFrame(0, 0, &v0);
    t->setFrame(1, 1, &v1);
    t->setBezier(0, 0, h.a1, 3, h.a2, 7);
    return t;
}

float coldValue(Handles h, float time) {
    // A new thread remembers no solves.
    return std::async(std::launch::async, [=] {
               float out = 0;
               curve(h)->evaluate(time, &out);
               return out;
           })
        .get();
}

TEST(CurveTimeline, BezierValueDoesNotDependOnEarlierEvaluations) {
    // Handles sharing one control time or both, at the same curve times: what a remembered solve
    // could be confused by. Enough of them that some meet wherever solves are kept.
    std::vector<Handles> handles = {{0.1f, 0.9f}, {0.1f, 0.2f}, {0.7f, 0.9f}, {0.25f, 0.75f},
                                    {0.5f, 0.5f}, {0, 1},         {0, 0},      {1, 1}};
    for (int i = 1; i < 40; ++i) {
        handles.push_back({0.1f, 0.025f * static_cast<float>(i)});
        handles.push_back({0.025f * static_cast<float>(i), 0.9f});
    }
    const std::vector<float> times = {0.001f, 0.1f, 0.37f, 0.5f, 0.8f, 0.999f};
    std::vector<std::vector<uint32_t>> cold(handles.size());
    for (size_t h = 0; h < handles.size(); ++h)
        for (float t : times) cold[h].push_back(bits(coldValue(handles[h], t)));

    std::vector<std::unique_ptr<BoneTimeline>> timelines;
    for (Handles h : handles) timelines.push_back(curve(h));
    auto check = [&](size_t h, size_t t) {
        float out = 0;
        timelines[h]->evaluate(times[t], &out);
        EXPECT_EQ(bits(out), cold[h][t]) << "handles " << handles[h].a1 << ", " << handles[h].a2 << " at "
                                         << times[t];
    };
    // All curves at one time, then one curve at all times, each order twice.
    for (int round = 0; round < 2; ++round) {
        for (size_t t = 0; t < times.size(); ++t)
            for (size_t h = 0; h < handles.size(); ++h) check(h, t);
        for (size_t h = handles.size(); h-- > 0;)
            for (size_t t = times.size(); t-- > 0;) check(h, t);
    }

    // Two values keyed with different handles: each as its own one-value curve gives it.
    BoneTimeline both(BoneTimeline::Kind::Translate, 0, 2);
    float k0[2] = {0, 0}, k1[2] = {10, 10};
    both.setFrame(0, 0, k0);
    both.setFrame(1, 1, k1);
    both.setBezier(0, 0, 0.1f, 3, 0.9f, 7);
    both.setBezier(0, 1, 0.1f, 3, 0.2f, 7);
    for (size_t t = 0; t < times.size(); ++t) {
        float out[2] = {};
        both.evaluate(times[t], out);
        EXPECT_EQ(bits(out[0]), cold[0][t]) << times[t];
        EXPECT_EQ(bits(out[1]), cold[1][t]) << times[t];
    }
}

} // namespace
