#pragma once
// The setup pose of one bone, shared by every skeleton made from the same data.
#include <string>

namespace skel {

// How a bone takes over its parent's world transform.
enum class TransformMode { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };

class BoneData {
public:
    BoneData(int index, std::string name, BoneData* parent)
        : index_(index), name_(std::move(name)), parent_(parent) {}

    int getIndex() const { return index_; }
    const std::string& getName() const { return name_; }
    BoneData* getParent() const { return parent_; }

    void setScaleX(float s) { scaleX = s; }
    void setScaleY(float s) { scaleY = s; }
    float getScaleX() const { return scaleX; }
    float getScaleY() const { return scaleY; }

    float length = 0;
    float x = 0, y = 0;
    float rotation = 0; // degrees, counter-clockwise
    float scaleX = 1, scaleY = 1;
    float shearX = 0, shearY = 0;
    TransformMode transformMode = TransformMode::Normal;
    bool skinRequired = false;

private:
    int index_;
    std::string name_;
    BoneData* parent_;
};

} // namespace skel
