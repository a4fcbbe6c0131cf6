#pragma once
// What every constraint's setup data has: a name, its place in the update order and whether it
// applies only while the current skin lists it.
#include <string>

namespace skel {

class ConstraintData {
public:
    explicit ConstraintData(std::string name) : name_(std::move(name)) {}
    virtual ~ConstraintData() = default;
    ConstraintData(const ConstraintData&) = delete;
    ConstraintData& operator=(const ConstraintData&) = delete;

    const std::string& getName() const { return name_; }

    int order = 0;
    bool skinRequired = false;

private:
    std::string name_;
};

} // namespace skel
