#pragma once
// Animates a number from one value to another, handing each frame's value to a function (audio
// fades, progress bars, anything without a node property of its own).
#include <functional>

#include "engine/actions/Action.h"

namespace eng {

class ActionFloat : public ActionInterval {
public:
    using Callback = std::function<void(float value)>;
    static ActionFloat* create(float duration, float from, float to, Callback callback);
    ActionFloat* clone() const override;
    ActionFloat* reverse() const override;
    void update(float t) override;

private:
    float from_ = 0, to_ = 0;
    Callback callback_;
};

} // namespace eng
