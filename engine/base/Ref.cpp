/*
 * Ends object lifetimes: release() deletes at count zero, and the autorelease pool drops the
 * references handed to it. The destructor clears the shared life flag, which weak handles still
 * hold after the object is gone.
 */
#include "engine/base/Ref.h"
#include "engine/base/AutoreleasePool.h"

#include <algorithm>
#include <cassert>

namespace eng {

Ref::~Ref() {
    if (alive_) *alive_ = false;
}

std::shared_ptr<const bool> Ref::lifeFlag() const {
    if (!alive_) alive_ = std::make_shared<bool>(true);
    return alive_;
}

void Ref::release() {
    assert(refCount_ > 0);
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::instance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::drain() {
    // Releasing may destroy objects whose destructors autorelease others: swap first.
    while (!objects_.empty()) {
        // The outer loop repeats until nothing new was added, so objects autoreleased during a
        // batch go in the same drain.
        std::vector<Ref*> batch;
        batch.swap(objects_);
        for (Ref* r : batch) r->release();
    }
}

bool AutoreleasePool::contains(const Ref* r) const {
    return std::find(objects_.begin(), objects_.end(), r) != objects_.end();
}

} // namespace eng
