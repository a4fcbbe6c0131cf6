#include "engine/scene/ProgressDrain.h"

#include <cmath>

namespace eng {

ProgressDrain::~ProgressDrain() { stop(); }

void ProgressDrain::start(ProgressTimer* bar, float stepPercent) {
    stop();
    done_ = total_ = 0;
    if (!bar || !(stepPercent > 0)) return;
    bar->retain();
    bar_ = bar;
    step_ = stepPercent;
    rebase(bar->getPercentage());
}

void ProgressDrain::rebase(float percent) {
    from_ = percent;
    shown_ = percent;
    base_ = done_;
    // Number of steps until empty. A quotient within a thousandth of a whole number is that
    // number: 0.01f is a little less than 0.01, so 100 / 0.01f is 10000.0002 and means 10000.
    const double steps = from_ / step_;
    const double whole = std::round(steps);
    total_ = static_cast<long long>(std::fabs(steps - whole) < 1e-3 ? whole : std::ceil(steps));
    // A bar that is already empty reports it on the first step.
    if (total_ < 1) total_ = 1;
    total_ += base_;
}

bool ProgressDrain::step() {
    if (!bar_ || done_ >= total_) return false;
    // Someone else moved the bar (a refill, say): drain on from where it stands now.
    if (bar_->getPercentage() != shown_) rebase(bar_->getPercentage());
    ++done_;
    if (done_ >= total_) {
        bar_->setPercentage(0);
        shown_ = 0;
        return true;
    }
    bar_->setPercentage(static_cast<float>(from_ - static_cast<double>(done_ - base_) * step_));
    shown_ = bar_->getPercentage();
    return false;
}

void ProgressDrain::stop() {
    if (bar_) bar_->release();
    bar_ = nullptr;
}

} // namespace eng
