#pragma once
// The setup state of one slot: its bone, colour, blend mode and setup attachment name.
#include <string>

#include "skeleton/core/Color.h"

namespace skel {

class BoneData;

enum class BlendMode { Normal, Additive, Multiply, Screen };

class SlotData {
public:
    SlotData(int index, std::string name, BoneData* bone) : index_(index), name_(std::move(name)), bone_(bone) {}

    int getIndex() const { return index_; }
    const std::string& getName() const { return name_; }
    BoneData* getBoneData() const { return bone_; }

    Color color;
    Color darkColor;
    bool hasDarkColor = false;
    std::string attachmentName; // empty: no setup attachment
    BlendMode blendMode = BlendMode::Normal;

private:
    int index_;
    std::string name_;
    BoneData* bone_;
};

} // namespace skel
