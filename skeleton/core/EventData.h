#pragma once
// A named event with its default payload, and one keyed occurrence of it in an animation.
#include <string>

namespace skel {

class EventData {
public:
    explicit EventData(std::string name) : name_(std::move(name)) {}
    const std::string& getName() const { return name_; }

    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    std::string audioPath;
    float volume = 1, balance = 0;

private:
    std::string name_;
};

struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    float volume = 1, balance = 0;
};

} // namespace skel
