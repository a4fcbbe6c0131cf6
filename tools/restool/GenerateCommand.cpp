/*
 * Brings an output folder up to date with a manifest, remaking just the items whose inputs
 * changed. The main thread reads the arguments, the manifest and the state file, and gives each
 * selected item a key built from what its output depends on. Items with a new key or a missing
 * file go to worker threads, which draw indices from an atomic counter and record results under
 * one mutex. After the workers have joined, the keys are written back for the next run. copies()
 * serves both the key and the making, so the two agree on which files an item is copied from.
 */
#include "GenerateCommand.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "GenerateFiles.h"
#include "GenerateImages.h"
#include "GenerateManifest.h"
#include "GenerateSkeletons.h"
#include "GenerateSounds.h"

#include <cairo.h>

namespace {

using namespace restool;

// Size and modification time of the running executable go into each key, so a rebuilt tool makes
// all items again. Where /proc/self/exe cannot be read the identity is a constant, and a rebuild
// then changes no key.
std::string toolIdentity() {
    struct stat st;
    if (::stat("/proc/self/exe", &st) != 0) return "unknown";
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtime);
}

// Every manifest output named by a string inside v.
void collectRefs(const Manifest& m, const rapidjson::Value& v, std::set<std::string>& refs) {
    if (v.IsString()) {
        // A string counts as a reference merely by equalling an output name, whatever field it
        // stands in. A label that happens to match costs an extra dependency, not a wrong picture.
        std::string s(v.GetString(), v.GetStringLength());
        if (m.findByOutput(s)) refs.insert(s);
    } else if (v.IsArray()) {
        for (const auto& e : v.GetArray()) collectRefs(m, e, refs);
    } else if (v.IsObject()) {
        for (const auto& e : v.GetObject()) collectRefs(m, e.value, refs);
    }
}

// Declared ahead because itemKey needs it before its definition.
std::vector<std::pair<std::string, std::string>> copies(const Manifest& m, const Item& it);

// Hashes the item's own recipe, the tool identity, the recipes it reaches through references, and
// the stamps of outside files. If A shows B and B shows C, a change in C changes the key of A too.
std::string itemKey(const Manifest& m, const Item& it, const std::string& tool) {
    std::string material = it.canonical + "|" + tool;
    std::set<std::string> seen, todo;
    collectRefs(m, *it.recipe, todo);
    // The recipe holds just the name of the part set, so its contents are added here. Otherwise an
    // edited part set would leave its skeletons looking up to date.
    if (it.kind == ItemKind::Skeleton && it.recipe->HasMember("partset")) {
        const rapidjson::Value* ps = m.partset((*it.recipe)["partset"].GetString());
        if (ps) {
            material += toJson(*ps);
            collectRefs(m, *ps, todo);
        }
    }
    // The set hands out names in sorted order, so the same manifest gives the same material, and
    // hence the same key, on each run. The seen check ends reference cycles and keeps shared
    // pictures from being added twice.
    while (!todo.empty()) {
        std::string r = *todo.begin();
        todo.erase(todo.begin());
        if (!seen.insert(r).second) continue;
        const Item* dep = m.findByOutput(r);
        if (!dep || dep == &it) continue;
        material += "|" + dep->canonical;
        collectRefs(m, *dep->recipe, todo);
    }
    for (const auto& [from, to] : copies(m, it)) {
        struct stat st;
        // A source that cannot be read adds nothing here; makeItem reports it when it tries to
        // copy.
        if (::stat(from.c_str(), &st) == 0)
            material += "|" + from + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtime);
    }
    if (it.kind == ItemKind::Font) {
        std::string src = fontSource(*it.recipe);
        struct stat st;
        material += "|" + src;
        if (!src.empty() && ::stat(src.c_str(), &st) == 0) material += ":" + std::to_string(st.st_size);
    }
    return hashHex(material);
}

// The studio's own file for an item: "copy" names it relative to the manifest's folder (for a
// skeleton, the common stem of its .json, .atlas and .png).
std::vector<std::pair<std::string, std::string>> copies(const Manifest& m, const Item& it) {
    // Returns pairs of source path and output path, the latter relative to the output folder. An
    // empty result means the item has to be generated. For a skeleton, "copy": "own/robot" yields
    // own/robot.json, own/robot.atlas and own/robot.png; other kinds copy one source to each
    // output.
    std::vector<std::pair<std::string, std::string>> r;
    if (!it.recipe->HasMember("copy") || !(*it.recipe)["copy"].IsString()) return r;
    const std::string src = m.baseDir() + (*it.recipe)["copy"].GetString();
    if (it.kind == ItemKind::Skeleton) {
        for (const char* ext : {".json", ".atlas", ".png"}) r.emplace_back(src + ext, it.out + ext);
    } else {
        for (const auto& o : it.outputs) r.emplace_back(src, o);
    }
    return r;
}

// Runs on several threads at once, so it works on the constant manifest and the caller's own error
// string. A "copy" entry wins over the rest of the recipe.
bool makeItem(const Manifest& m, const Item& it, const std::string& root, std::string& error) {
    auto files = copies(m, it);
    if (!files.empty()) {
        for (const auto& [from, to] : files)
            if (!copyFileAtomic(from, root + "/" + to, error)) return false;
        return true;
    }
    switch (it.kind) {
    case ItemKind::Image: {
        cairo_surface_t* s = renderImage(m, *it.recipe, 1.0, error);
        if (!s) return false;
        bool ok = true;
        // The picture is rendered once and written under each output name. The loop breaks instead
        // of returning so that the surface is still destroyed after a failed write.
        for (const auto& o : it.outputs)
            if (!(ok = writePng(s, root + "/" + o, error))) break;
        cairo_surface_destroy(s);
        return ok;
    }
    case ItemKind::Skeleton:
        return generateSkeleton(m, *it.recipe, root, error);
    case ItemKind::Sound:
        return generateSound(*it.recipe, root, error);
    case ItemKind::Voice:
        return generateVoice(*it.recipe, root, error);
    case ItemKind::Font:
        return generateFont(*it.recipe, root, error);
    }
    return false;
}

} // namespace

int restoolGenerate(int argc, char** argv) {
    std::string manifestPath, outDir, only;
    // hardware_concurrency may return 0 when the count is unknown, so at least one job is set.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value but stands last falls through to the unknown-argument
        // error. A --jobs value that is not a number reads as 0 and becomes 1.
        if (a == "--manifest" && i + 1 < argc) manifestPath = argv[++i];
        else if (a == "--out" && i + 1 < argc) outDir = argv[++i];
        else if (a == "--jobs" && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--force") force = true;
        else {
            std::fprintf(stderr, "restool generate: unknown argument '%s'\n", a.c_str());
            return 2;
        }
    }
    if (manifestPath.empty() || outDir.empty()) {
        std::fprintf(stderr, "usage: restool generate --manifest FILE --out DIR [--jobs N] [--force] [--only GLOB]\n");
        return 2;
    }
    Manifest manifest;
    std::string error;
    if (!manifest.load(manifestPath, error)) {
        std::fprintf(stderr, "restool generate: %s\n", error.c_str());
        return 1;
    }
    if (!makeDirs(outDir, error)) {
        std::fprintf(stderr, "restool generate: %s\n", error.c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string statePath = outDir + "/.restool-state";
    std::map<std::string, std::string> state; // first output → key
    {
        std::string text;
        // With --force the old state is not loaded, so no key can match and each selected item is
        // made.
        if (!force && readFile(statePath, text)) {
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);) {
                // Splits at the first space, so paths may contain spaces: "a1b2 ui/big button.png"
                // stores a1b2 under "ui/big button.png".
                auto sp = line.find(' ');
                if (sp != std::string::npos) state[line.substr(sp + 1)] = line.substr(0, sp);
            }
        }
    }
    const std::string tool = toolIdentity();
    const auto& items = manifest.items();
    std::vector<size_t> todo;
    std::vector<std::string> keys(items.size());
    size_t upToDate = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (!only.empty()) {
            bool match = false;
            for (const auto& o : it.outputs) match = match || globMatch(only, o);
            if (!match) continue;
        }
        keys[i] = itemKey(manifest, it, tool);
        // count comes first so that the lookup does not insert an empty entry for an unknown item.
        bool fresh = state.count(it.outputs[0]) && state[it.outputs[0]] == keys[i];
        for (const auto& o : it.outputs) fresh = fresh && fileExists(outDir + "/" + o);
        if (fresh) ++upToDate;
        else todo.push_back(i);
    }
    std::printf("restool generate: %zu items, %zu up to date, %zu to make (%u jobs)\n", items.size(), upToDate,
                todo.size(), jobs);
    std::fflush(stdout);

    std::mutex mu;
    std::atomic<size_t> next{0};
    size_t done = 0;
    std::vector<std::string> failures;
    auto worker = [&]() {
        // The atomic increment gives each worker a different index, and a worker ends once the
        // index passes the list.
        for (size_t k; (k = next++) < todo.size();) {
            const Item& it = items[todo[k]];
            std::string err;
            bool ok = makeItem(manifest, it, outDir, err);
            // Taken after makeItem, so the slow work runs in parallel and just the shared records
            // and the progress line are serialised.
            std::lock_guard<std::mutex> lock(mu);
            ++done;
            if (ok) {
                state[it.outputs[0]] = keys[todo[k]];
                std::printf("[%zu/%zu] %s\n", done, todo.size(), it.outputs[0].c_str());
            } else {
                // Without its old key the item counts as stale on the next run and is tried again.
                state.erase(it.outputs[0]);
                failures.push_back(it.outputs[0] + " (" + it.where + "): " + err);
                std::printf("[%zu/%zu] FAILED %s: %s\n", done, todo.size(), it.outputs[0].c_str(), err.c_str());
            }
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> pool;
    // No more threads than items: 8 jobs with 3 items start 3 threads. With nothing to do one
    // thread starts and ends at once.
    for (unsigned j = 0; j < std::min<size_t>(jobs, std::max<size_t>(1, todo.size())); ++j) pool.emplace_back(worker);
    for (auto& t : pool) t.join();

    std::string text;
    // Entries whose output has left the manifest are dropped. Loaded entries that --only skipped
    // are kept, so a partial run does not make them stale.
    for (const auto& [path, key] : state)
        if (manifest.findByOutput(path)) text += key + " " + path + "\n";
    // A failure here is reported but does not change the exit code, since the outputs themselves
    // are in place.
    if (!writeFileAtomic(statePath, text, error)) std::fprintf(stderr, "restool generate: %s\n", error.c_str());

    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!failures.empty()) {
        std::fprintf(stderr, "restool generate: %zu item(s) failed:\n", failures.size());
        for (const auto& f : failures) std::fprintf(stderr, "  %s\n", f.c_str());
        return 1;
    }
    std::printf("restool generate: done in %.1f s\n", secs);
    return 0;
}
