#pragma once
// Lowers a progress timer's percentage by a fixed step once per frame, whatever the frame time:
// a charge indicator that empties after an exact number of frames. The percentage after n steps
// is computed from n (not by adding up steps), so a bar of 100 lowered by 0.01 per frame shows
// 0 on exactly the 10000th step, never a frame early or late through rounding. When something
// else sets the bar meanwhile, the drain goes on from the new value.
#include "engine/scene/ProgressTimer.h"

namespace eng {

class ProgressDrain {
public:
    ProgressDrain() = default;
    ~ProgressDrain();
    ProgressDrain(const ProgressDrain&) = delete;
    ProgressDrain& operator=(const ProgressDrain&) = delete;

    // Starts draining `bar` from its current percentage by `stepPercent` (> 0) per step.
    void start(ProgressTimer* bar, float stepPercent);
    // One frame's step. Returns true on the step that brings the bar to 0; after that, and
    // while not started, it does nothing and returns false.
    bool step();
    // Detaches from the bar; the bar keeps its percentage.
    void stop();

    bool running() const { return bar_ != nullptr && done_ < total_; }
    bool empty() const { return total_ > 0 && done_ >= total_; }
    // Steps taken, and the steps from the start to empty.
    long long stepsDone() const { return done_; }
    long long stepsTotal() const { return total_; }

private:
    void rebase(float percent);

    ProgressTimer* bar_ = nullptr; // retained while attached
    float shown_ = 0;              // what the drain last set
    long long base_ = 0;           // steps taken before the last rebase
    double from_ = 0;
    double step_ = 0;
    long long done_ = 0;
    long long total_ = 0;
};

} // namespace eng
