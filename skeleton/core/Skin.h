#pragma once
// A named set of attachments, keyed by slot and the name the slot uses for them.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace skel {

class Attachment;
class BoneData;
class ConstraintData;
class Skeleton;

class Skin {
public:
    explicit Skin(std::string name);
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    const std::string& getName() const { return name_; }
    // Replaces any attachment with the same slot and name.
    void setAttachment(int slotIndex, const std::string& name, std::unique_ptr<Attachment> attachment);
    Attachment* getAttachment(int slotIndex, const std::string& name) const;
    // Visits every entry (slot index, name, attachment).
    void forEach(const std::function<void(int, const std::string&, Attachment*)>& fn) const;
    // Where the skeleton shows an attachment of `oldSkin`, shows this skin's one of the same name.
    void attachAll(Skeleton& skeleton, const Skin& oldSkin) const;

    // Skin-required bones and constraints this skin brings in.
    std::vector<BoneData*> bones;
    std::vector<ConstraintData*> constraints;

private:
    std::string name_;
    std::vector<std::unordered_map<std::string, std::unique_ptr<Attachment>>> bySlot_;
};

} // namespace skel
