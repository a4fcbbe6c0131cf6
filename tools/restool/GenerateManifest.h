#pragma once
// The content manifest: every resource name of the game with the recipe of its placeholder.
// A manifest is a JSON file (it may include further files) with the sections "images",
// "skeletons", "sounds", "voices" and "fonts". An entry of a section is either one item or a
// template {"vars": {...}, "item": {...}} that stands for one item per value (or per tuple of
// values with "zip": true); "{var}" in any string of the item is replaced by the value, and an
// object {"$by": "var", "<value>": x, ...} is replaced by the x chosen by the var's value (the
// whole item may be such a choice; the template then names its pattern in its own "out").
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace restool {

enum class ItemKind { Image, Skeleton, Sound, Voice, Font };

struct Item {
    ItemKind kind = ItemKind::Image;
    std::string out;                  // primary name ("spine/NAME" for a skeleton)
    std::vector<std::string> outputs; // every file the item writes, relative to the content root
    std::shared_ptr<rapidjson::Document> recipe;
    std::string canonical;            // the recipe as compact JSON (part of the up-to-date key)
    std::string where;                // manifest file and section, for messages
};

// A name pattern declared by a template: "{var}" parts become "*".
struct TemplateInfo {
    std::string glob;
    std::vector<std::string> names; // the names it expands to
};

class Manifest {
public:
    bool load(const std::string& path, std::string& error);

    const std::vector<Item>& items() const { return items_; }
    const Item* findByOutput(const std::string& path) const;
    const std::vector<TemplateInfo>& templates() const { return templates_; }
    // Names made by other tools (the packer, downloads at run time); globs.
    const std::vector<std::string>& external() const { return external_; }
    // Named part lists shared by several skeletons ("partsets").
    const rapidjson::Value* partset(const std::string& name) const;
    std::vector<std::string> allOutputs() const;
    // Folder of the top manifest file ("" or ending in '/'); "copy" sources are relative to it.
    const std::string& baseDir() const { return baseDir_; }

private:
    std::string baseDir_;
    bool loadFile(const std::string& path, std::string& error, int depth);
    bool addEntry(const std::string& section, const rapidjson::Value& entry, const std::string& where,
                  std::string& error);
    bool addItem(const std::string& section, const rapidjson::Value& item, const std::string& where,
                 std::string& error, std::vector<std::string>* outputsOut);

    std::vector<Item> items_;
    std::map<std::string, size_t> byOutput_;
    std::vector<TemplateInfo> templates_;
    std::vector<std::string> external_;
    rapidjson::Document partsets_;
};

// '*' matches any run of characters (also "/"), every other character itself.
bool globMatch(const std::string& pattern, const std::string& text);

// Compact JSON text of a value.
std::string toJson(const rapidjson::Value& v);

// 64-bit FNV-1a, as 16 hex digits.
std::string hashHex(const std::string& data);

} // namespace restool
