#pragma once
// A scene's own members by name, as plain values (read by diagnostics and the automation
// interface; nothing in the game depends on it).
#include <string>
#include <variant>
#include <vector>

struct SceneMembers {
    using Value = std::variant<bool, long long, double, std::string>;
    std::vector<std::pair<std::string, Value>> items;

    void add(const std::string& name, bool v) { items.emplace_back(name, v); }
    void add(const std::string& name, int v) { items.emplace_back(name, static_cast<long long>(v)); }
    void add(const std::string& name, long long v) { items.emplace_back(name, v); }
    void add(const std::string& name, float v) { items.emplace_back(name, static_cast<double>(v)); }
    void add(const std::string& name, double v) { items.emplace_back(name, v); }
    void add(const std::string& name, const std::string& v) { items.emplace_back(name, v); }
    void add(const std::string& name, const char* v) { items.emplace_back(name, std::string(v)); }
};
