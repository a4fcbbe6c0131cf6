/*
 * Turns a JSON manifest into a flat list of items, each with its own copy of the recipe and the
 * output paths it makes. Manifest::load() resets the state and reads the top file through
 * loadFile(), which goes into includes first and then hands each section entry to addEntry(). A
 * plain entry goes straight to addItem(); a template is expanded once for each binding of its
 * vars, and each result goes through addItem() too. addItem() keeps output paths unique across
 * items through byOutput_, an index into items_. The query methods read what the last load() left
 * behind.
 */
#include "GenerateManifest.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace restool {

namespace {

using Value = rapidjson::Value;
using Alloc = rapidjson::Document::AllocatorType;
using Binding = std::vector<std::pair<std::string, std::string>>;

// Keeps the trailing slash, so a file name can be appended directly: "a/b.json" gives "a/", and a
// bare file name gives an empty string.
std::string dirOf(const std::string& path) {
    auto p = path.find_last_of('/');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// Replaces each "{name}" with its value, one binding after another. The search resumes behind the
// inserted text, so a value that contains its own placeholder can't loop forever. A value that
// contains the placeholder of a later binding is still substituted when that binding's turn comes.
std::string substitute(const std::string& s, const Binding& b) {
    std::string r = s;
    for (const auto& [name, value] : b) {
        const std::string key = "{" + name + "}";
        for (size_t p = r.find(key); p != std::string::npos; p = r.find(key, p + value.size()))
            r.replace(p, key.size(), value);
    }
    return r;
}

std::string globOf(const std::string& s, const Binding& b) {
    Binding stars;
    for (const auto& [name, value] : b) stars.emplace_back(name, "*");
    return substitute(s, stars);
}

// Deep copy of v with the binding applied.
bool expand(const Value& v, const Binding& b, Value& out, Alloc& a, std::string& error) {
    if (v.IsString()) {
        std::string s = substitute(std::string(v.GetString(), v.GetStringLength()), b);
        out.SetString(s.c_str(), static_cast<rapidjson::SizeType>(s.size()), a);
        return true;
    }
    if (v.IsArray()) {
        out.SetArray();
        for (const auto& e : v.GetArray()) {
            Value c;
            if (!expand(e, b, c, a, error)) return false;
            out.PushBack(c, a);
        }
        return true;
    }
    if (v.IsObject()) {
        // An object with a string "$by" is a choice, not data: it is replaced by the member whose
        // key equals the current value of that var. With size=big, {"$by": "size", "big": 2,
        // "small": 1} becomes 2. The chosen value is expanded in turn, so choices can nest.
        auto by = v.FindMember("$by");
        if (by != v.MemberEnd() && by->value.IsString()) {
            const std::string var = by->value.GetString();
            for (const auto& [name, value] : b) {
                if (name != var) continue;
                auto chosen = v.FindMember(value.c_str());
                if (chosen == v.MemberEnd()) {
                    error = "no choice for " + var + "=" + value;
                    return false;
                }
                return expand(chosen->value, b, out, a, error);
            }
            error = "\"$by\" names an unknown var " + var;
            return false;
        }
        // Keys are substituted as well as values. Strings are copied into the allocator because
        // the local std::string is gone after each turn.
        out.SetObject();
        for (const auto& m : v.GetObject()) {
            Value k, c;
            std::string key = substitute(m.name.GetString(), b);
            k.SetString(key.c_str(), static_cast<rapidjson::SizeType>(key.size()), a);
            if (!expand(m.value, b, c, a, error)) return false;
            out.AddMember(k, c, a);
        }
        return true;
    }
    out.CopyFrom(v, a);
    return true;
}

// Gives the values of one template var as strings. A range includes both ends, so from 1 to 3
// gives "1", "2", "3" without zero padding. A range with "from" above "to", or an empty list,
// succeeds with no values; addEntry() rejects that.
bool varValues(const Value& recipe, std::vector<std::string>& values, std::string& error) {
    if (recipe.IsObject() && recipe.HasMember("from") && recipe.HasMember("to") && recipe["from"].IsInt() &&
        recipe["to"].IsInt()) {
        for (int i = recipe["from"].GetInt(); i <= recipe["to"].GetInt(); ++i) values.push_back(std::to_string(i));
        return true;
    }
    if (recipe.IsArray()) {
        for (const auto& e : recipe.GetArray()) {
            if (e.IsString()) values.emplace_back(e.GetString());
            else if (e.IsInt()) values.push_back(std::to_string(e.GetInt()));
            else {
                error = "template values must be strings or integers";
                return false;
            }
        }
        return true;
    }
    error = "a template var is {\"from\": a, \"to\": b} or a list";
    return false;
}

} // namespace

// Writes compact JSON with members in their stored order, so two recipes that differ only in
// member order give different text.
std::string toJson(const rapidjson::Value& v) {
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    v.Accept(w);
    return std::string(sb.GetString(), sb.GetSize());
}

// Mixes in each byte by xor and then a multiplication that wraps at 64 bits, so the result depends
// on byte order. The buffer holds 16 zero-padded hex digits and the terminator.
std::string hashHex(const std::string& data) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Matches the whole of t against p, where "*" stands for any run of characters, including none and
// including "/". On a mismatch it goes back to the latest star and lets it take one more
// character. For "a*b" and "acbb" the star first takes "c", then "cb" once the pattern has run out
// before the text, and the match succeeds.
bool globMatch(const std::string& p, const std::string& t) {
    size_t pi = 0, ti = 0, star = std::string::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ti;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++pi;
            ++ti;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // Text is used up here, so the pattern matches only if nothing but stars was left of it.
    return pi == p.size();
}

// Clears everything from an earlier load first. When it returns false, entries read before the
// error are still in the manifest, so the result is only complete on true.
bool Manifest::load(const std::string& path, std::string& error) {
    items_.clear();
    byOutput_.clear();
    templates_.clear();
    external_.clear();
    partsets_.SetObject();
    baseDir_ = dirOf(path);
    return loadFile(path, error, 0);
}

bool Manifest::loadFile(const std::string& path, std::string& error, int depth) {
    // The top file has depth 0, so includes may nest eight deep. This limit is also what ends a
    // file that includes itself, directly or through others.
    if (depth > 8) {
        error = path + ": includes nest too deep";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(text.c_str(), text.size());
    if (doc.HasParseError()) {
        error = path + ": JSON error at offset " + std::to_string(doc.GetErrorOffset()) + ": " +
                rapidjson::GetParseError_En(doc.GetParseError());
        return false;
    }
    if (!doc.IsObject()) {
        error = path + ": top level must be an object";
        return false;
    }
    // Includes are loaded before this file's own sections, so their items come first in items_.
    // Paths are relative to the including file, not to the top manifest.
    if (doc.HasMember("include") && doc["include"].IsArray()) {
        for (const auto& inc : doc["include"].GetArray()) {
            if (!inc.IsString()) continue;
            if (!loadFile(dirOf(path) + inc.GetString(), error, depth + 1)) return false;
        }
    }
    if (doc.HasMember("external") && doc["external"].IsArray())
        for (const auto& e : doc["external"].GetArray())
            if (e.IsString()) external_.emplace_back(e.GetString());
    if (doc.HasMember("partsets") && doc["partsets"].IsObject()) {
        for (auto& m : doc["partsets"].GetObject()) {
            // Name and value are deep-copied into the allocator of partsets_, because doc and its
            // memory go away when this call returns.
            Value k(m.name, partsets_.GetAllocator());
            Value v(m.value, partsets_.GetAllocator());
            partsets_.AddMember(k, v, partsets_.GetAllocator());
        }
    }
    for (const char* section : {"images", "skeletons", "sounds", "voices", "fonts"}) {
        if (!doc.HasMember(section)) continue;
        if (!doc[section].IsArray()) {
            error = path + ": \"" + section + "\" must be a list";
            return false;
        }
        size_t index = 0;
        for (const auto& entry : doc[section].GetArray()) {
            // This position text goes into each item, so that later errors can name the manifest
            // file, section and index. All items of one template share it.
            const std::string where = path + ": " + section + "[" + std::to_string(index++) + "]";
            if (!addEntry(section, entry, where, error)) return false;
        }
    }
    return true;
}

bool Manifest::addEntry(const std::string& section, const Value& entry, const std::string& where,
                        std::string& error) {
    if (!entry.IsObject()) {
        error = where + ": an entry must be an object";
        return false;
    }
    if (!entry.HasMember("vars")) return addItem(section, entry, where, error, nullptr);
    if (!entry.HasMember("item") || !entry["item"].IsObject() || !entry["vars"].IsObject()) {
        error = where + ": a template needs \"vars\" and \"item\" objects";
        return false;
    }
    // names and values run in parallel: values[i] holds the choices for names[i], in the order the
    // manifest lists them.
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> values;
    for (const auto& m : entry["vars"].GetObject()) {
        names.emplace_back(m.name.GetString());
        values.emplace_back();
        if (!varValues(m.value, values.back(), error)) {
            error = where + ": " + error;
            return false;
        }
        if (values.back().empty()) {
            error = where + ": var " + names.back() + " has no values";
            return false;
        }
    }
    const bool zip = entry.HasMember("zip") && entry["zip"].IsBool() && entry["zip"].GetBool();
    std::vector<Binding> bindings;
    // Zipped vars advance together, which is why their lists must have equal length: a=[1,2] and
    // b=[x,y] give (1,x) and (2,y).
    if (zip) {
        for (size_t i = 1; i < values.size(); ++i)
            if (values[i].size() != values[0].size()) {
                error = where + ": zipped vars differ in length";
                return false;
            }
        for (size_t j = 0; j < values[0].size(); ++j) {
            Binding b;
            for (size_t i = 0; i < names.size(); ++i) b.emplace_back(names[i], values[i][j]);
            bindings.push_back(b);
        }
    } else {
        // Without zip, every combination is made. Starting from one empty binding, each var
        // multiplies the list by its number of values, so a=[1,2] and b=[x,y] give (1,x), (1,y),
        // (2,x), (2,y), with the last var changing fastest.
        bindings.emplace_back();
        for (size_t i = 0; i < names.size(); ++i) {
            std::vector<Binding> next;
            for (const auto& b : bindings)
                for (const auto& v : values[i]) {
                    Binding nb = b;
                    nb.emplace_back(names[i], v);
                    next.push_back(nb);
                }
            bindings = std::move(next);
        }
    }
    // The template's own name patterns, as the check understands them.
    std::vector<TemplateInfo> infos;
    const Value& item = entry["item"];
    auto addGlob = [&](const std::string& pattern, const std::string& suffix) {
        Binding first = bindings.front();
        TemplateInfo info;
        info.glob = globOf(pattern, first) + suffix;
        infos.push_back(info);
    };
    // The name pattern is the template's own "out" (or "name") when it has one, else the item's.
    const Value& named = entry.HasMember("out") || entry.HasMember("name") ? entry : item;
    // The patterns must follow the output names that addItem() builds, including the suffixes for
    // skeletons and the two folders for voices; otherwise the globMatch() below finds no names for
    // them.
    if (named.HasMember("out") && named["out"].IsString()) {
        const std::string out = named["out"].GetString();
        if (section == "skeletons") {
            addGlob(out, ".json");
            addGlob(out, ".atlas");
        } else {
            addGlob(out, "");
        }
    }
    if (section == "voices" && named.HasMember("name") && named["name"].IsString()) {
        addGlob("sfx/voices_id/" + std::string(named["name"].GetString()), ".ogg");
        addGlob("sfx/voices_en/" + std::string(named["name"].GetString()), ".ogg");
    }
    if (named.HasMember("also") && named["also"].IsArray())
        for (const auto& a : named["also"].GetArray())
            if (a.IsString()) addGlob(a.GetString(), "");
    for (const auto& b : bindings) {
        // The allocator of this document backs copy for one turn of the loop only. That is enough
        // because addItem() makes its own deep copy.
        rapidjson::Document expanded;
        Value copy;
        if (!expand(item, b, copy, expanded.GetAllocator(), error)) {
            error = where + ": " + error;
            return false;
        }
        std::vector<std::string> outs;
        if (!addItem(section, copy, where, error, &outs)) return false;
        // Records the real outputs under each pattern they match, so one name can be listed under
        // several patterns.
        for (auto& info : infos)
            for (const auto& o : outs)
                if (globMatch(info.glob, o)) info.names.push_back(o);
    }
    // Patterns are published only after every binding has been added. Items of earlier bindings
    // stay in items_ even if a later one fails.
    for (auto& info : infos) templates_.push_back(std::move(info));
    return true;
}

bool Manifest::addItem(const std::string& section, const Value& v, const std::string& where, std::string& error,
                       std::vector<std::string>* outputsOut) {
    Item item;
    item.where = where;
    item.recipe = std::make_shared<rapidjson::Document>();
    // The item owns its recipe in a separate document, so it doesn't depend on the lifetime of the
    // parsed file or of the template expansion.
    item.recipe->CopyFrom(v, item.recipe->GetAllocator());
    const Value& s = *item.recipe;
    auto str = [&](const char* key) -> std::string {
        return s.HasMember(key) && s[key].IsString() ? std::string(s[key].GetString()) : std::string();
    };
    if (section == "voices") {
        item.kind = ItemKind::Voice;
        item.out = str("name");
        if (item.out.empty() || str("id").empty() || str("en").empty()) {
            error = where + ": a voice needs \"name\", \"id\" and \"en\"";
            return false;
        }
        item.outputs = {"sfx/voices_id/" + item.out + ".ogg", "sfx/voices_en/" + item.out + ".ogg"};
    } else {
        item.out = str("out");
        if (item.out.empty()) {
            error = where + ": an item needs \"out\"";
            return false;
        }
        if (section == "images") {
            item.kind = ItemKind::Image;
            item.outputs.push_back(item.out);
            if (s.HasMember("also") && s["also"].IsArray())
                for (const auto& a : s["also"].GetArray())
                    if (a.IsString()) item.outputs.emplace_back(a.GetString());
        } else if (section == "skeletons") {
            item.kind = ItemKind::Skeleton;
            item.outputs = {item.out + ".json", item.out + ".atlas", item.out + ".png"};
        } else if (section == "sounds") {
            item.kind = ItemKind::Sound;
            item.outputs.push_back(item.out);
        } else {
            item.kind = ItemKind::Font;
            item.outputs.push_back(item.out);
        }
    }
    // All outputs are checked before any is registered, so a rejected item leaves byOutput_
    // unchanged. The ".." test looks at the whole string, so a name like "a..b.png" is refused
    // too.
    for (const auto& o : item.outputs) {
        if (o.empty() || o[0] == '/' || o.find("..") != std::string::npos || o.find('\\') != std::string::npos) {
            error = where + ": output name '" + o + "' must stay inside the content folder";
            return false;
        }
        if (byOutput_.count(o)) {
            error = where + ": '" + o + "' is already made by " + items_[byOutput_[o]].where;
            return false;
        }
    }
    item.canonical = toJson(s);
    // Must run before the push_back below: items_.size() is then the index the new item is about
    // to get. Every output of the item maps to that same index.
    for (const auto& o : item.outputs) byOutput_[o] = items_.size();
    if (outputsOut) *outputsOut = item.outputs;
    items_.push_back(std::move(item));
    return true;
}

// Finds the item through any of its outputs, extra "also" names included, or returns null. The
// pointer leads into items_, which load() clears, so it must not be kept across a reload.
const Item* Manifest::findByOutput(const std::string& path) const {
    auto it = byOutput_.find(path);
    return it == byOutput_.end() ? nullptr : &items_[it->second];
}

// Null for an unknown name. The object test covers a manifest that has not been loaded, where
// partsets_ has not been made an object yet.
const rapidjson::Value* Manifest::partset(const std::string& name) const {
    if (!partsets_.IsObject()) return nullptr;
    auto it = partsets_.FindMember(name.c_str());
    return it == partsets_.MemberEnd() ? nullptr : &it->value;
}

// Lists outputs in load order, with those of one item next to each other.
std::vector<std::string> Manifest::allOutputs() const {
    std::vector<std::string> r;
    for (const auto& it : items_)
        for (const auto& o : it.outputs) r.push_back(o);
    return r;
}

} // namespace restool
