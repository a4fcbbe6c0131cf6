#pragma once
// The automation interface: one JSON command per line on standard input, one JSON reply per
// line on standard output. Replies always carry "ok"; failures carry "error".
#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

namespace eng {
class Node;
class RenderBackend;
} // namespace eng

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

struct AutomationHooks {
    // Steps one frame of 1/60 s.
    std::function<void()> stepFrame;
    // Writes a PNG of the current frame.
    std::function<bool(const std::string& path)> screenshot;
    // Each writes a JSON array of plain records gathered since the previous call.
    std::function<void(JsonWriter&)> analytics, audio, http, host, log;
};

class Automation {
public:
    explicit Automation(AutomationHooks hooks);
    // Handles one line and returns the reply line (without newline). Sets quit when asked.
    std::string handle(const std::string& line, bool& quit);
    uint64_t frame() const { return frame_; }

private:
    void step(int frames);
    void writeState(JsonWriter& w);
    void writeNode(JsonWriter& w, eng::Node* n);

    AutomationHooks hooks_;
    uint64_t frame_ = 0;
};

// Empty when the running scene takes input: its opening is over (it is neither entering nor
// frozen) and input delivery is on; otherwise what stands in the way.
std::string sceneBusy();

// Empty when the running scene is of class `expected`, open and taking input (no dialog open,
// not frozen, input delivery on); otherwise what stands in the way, for the run's exit message.
std::string sceneNotReady(const std::string& expected);

// The node tree of the running scene as JSON (also used by tests).
void writeNodeTree(JsonWriter& w, eng::Node* root);
