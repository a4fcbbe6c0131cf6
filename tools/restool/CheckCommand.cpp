/*
 * Resource names found in C++ sources are matched against what a manifest makes, and on request
 * the manifest's files are looked up on disk. restoolCheck loads the manifest and passes it to
 * checkClasses, which scans the sources and puts the references it finds to one Resolver shared by
 * the whole run. checkContent needs no scan and just walks the manifest's items. Both return lists
 * of problems, which restoolCheck prints and turns into the exit code: 0 when nothing is missing,
 * 1 when something is, 2 when the arguments, the manifest or the classes folder cannot be used.
 */
#include "CheckCommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "CheckScanner.h"
#include "GenerateFiles.h"
#include "GenerateManifest.h"

namespace restool {

namespace {

namespace fs = std::filesystem;

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool endsWith(const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

std::string stripSuffix(std::string s, const std::string& e) {
    if (endsWith(s, e)) s.resize(s.size() - e.size());
    return s;
}

// Answers whether a reference is covered, from two indexes built once in the constructor. It keeps
// a reference to the manifest, which therefore has to outlive it.
class Resolver {
public:
    explicit Resolver(const Manifest& m) : m_(m) {
        for (const auto& o : m.allOutputs()) {
            outputs_.insert(o);
            // The search starts after "gfx/": "gfx/map/a.png" has its next slash at 7 and gives
            // folder "map", while "gfx/a.png" has no further slash and gives none.
            if (startsWith(o, "gfx/")) {
                auto slash = o.find('/', 4);
                if (slash != std::string::npos) folders_.insert(o.substr(4, slash - 4));
            }
        }
    }

    // Whether the manifest makes a file matching glob g ('*' only from templates).
    bool makes(const std::string& g) const {
        // The first argument of globMatch is the pattern. Here that is the manifest's external
        // entry, while in the template loop below it is g, tested against each name.
        for (const auto& e : m_.external())
            if (globMatch(e, g)) return true;
        // A plain name is settled by exact lookup; only patterns go on to the templates.
        if (g.find('*') == std::string::npos) return outputs_.count(g) > 0;
        for (const auto& t : m_.templates())
            for (const auto& n : t.names)
                if (globMatch(g, n)) return true;
        return false;
    }

    // Asset folders that a source file of this name may mean by a bare image name.
    std::vector<std::string> sceneFolders(const std::string& stem) const {
        std::vector<std::string> r;
        // A case-sensitive prefix test, so stem "mapView" selects both "map" and "mapV" if they
        // exist. Callers have to try each result.
        for (const auto& f : folders_)
            if (startsWith(stem, f)) r.push_back(f);
        return r;
    }

    // Expands the reference into candidate patterns and returns true at the first one that some
    // rule accepts. With several matching scene folders, one hit is enough.
    bool satisfied(const ResourceRef& ref, const std::string& stem, const std::vector<std::string>& folders) const {
        std::vector<std::string> scenes = sceneFolders(stem);
        std::vector<std::string> patterns;
        const std::string marker = "@SCENE@/";
        if (ref.pattern.find(marker) != std::string::npos) {
            for (const auto& s : scenes) {
                std::string p = ref.pattern;
                // For scene "map", "@SCENE@/bg.png" becomes "map/bg.png".
                p.replace(p.find(marker), marker.size(), s + "/");
                patterns.push_back(p);
            }
            if (scenes.empty()) {
                std::string p = ref.pattern;
                // With no folder to go by, the marker is widened together with its slash, so
                // "@SCENE@/bg.png" becomes "*bg.png" and can still be met by a template or an
                // external entry.
                p.replace(p.find(marker), marker.size(), "*");
                patterns.push_back(p);
            }
        } else {
            patterns.push_back(ref.pattern);
        }
        for (const auto& p : patterns) {
            for (const auto& e : m_.external())
                if (globMatch(e, p)) return true;
            // A folder of the content ("sfx/voices_id") rather than a file.
            if (p.find('*') == std::string::npos) {
                // The set is sorted, so if any output lies under the folder, lower_bound lands on
                // one. The added slash keeps "gfx/map" from being satisfied by "gfx/map2/a.png".
                auto it = outputs_.lower_bound(p + "/");
                if (it != outputs_.end() && startsWith(*it, p + "/")) return true;
            }
            switch (ref.kind) {
            case RefKind::Image: {
                if (makes("gfx/" + p) || makes(p)) return true;
                if (p.find('/') == std::string::npos) {
                    for (const auto& s : scenes)
                        if (makes("gfx/" + s + "/" + p)) return true;
                    // Under folders that the same source names, one or two levels deep.
                    for (const auto& a : folders) {
                        // The folder literals end in a slash and can be joined directly: "ui/",
                        // "icons/" and "x.png" are tried as "ui/icons/x.png", with and without
                        // "gfx/". The nested loop grows with the square of the number of literals.
                        if (makes(a + p) || makes("gfx/" + a + p)) return true;
                        for (const auto& b : folders)
                            if (makes(a + b + p) || makes("gfx/" + a + b + p)) return true;
                    }
                }
                break;
            }
            case RefKind::Sound: {
                // The extension is optional in code, so "sfx/click" and "sfx/click.ogg" lead to
                // the same lookup.
                std::string base = stripSuffix(p, ".ogg");
                if (makes(base + ".ogg")) return true;
                if (startsWith(base, "sfx")) {
                    std::string rest = base.substr(3);
                    // A voice counts only when both languages have it. For "sfx/hello" the rest is
                    // "/hello", which needs "sfx/voices_id/hello.ogg" and
                    // "sfx/voices_en/hello.ogg".
                    if (makes("sfx/voices_id" + rest + ".ogg") && makes("sfx/voices_en" + rest + ".ogg")) return true;
                }
                break;
            }
            case RefKind::Font:
                if (makes(p)) return true;
                break;
            case RefKind::Skeleton: {
                std::string n = p;
                if (startsWith(n, "spine/")) n = n.substr(6);
                // Reduces "spine/hero.json", "hero.atlas" and "hero" to the same "hero", because
                // the pair of files is required whichever form the code used.
                n = stripSuffix(stripSuffix(n, ".json"), ".atlas");
                // This one name is accepted without asking the manifest.
                if (n == "samadenganjson") return true;
                if (makes("spine/" + n + ".json") && makes("spine/" + n + ".atlas")) return true;
                break;
            }
            case RefKind::Data:
                if (makes(p) || makes("gfx/" + p)) return true;
                // Names that already start with "spine/" were tried as written above, so the
                // folder is not added twice.
                if (!startsWith(p, "spine/") && (endsWith(p, ".json") || endsWith(p, ".atlas")) && makes("spine/" + p))
                    return true;
                break;
            }
        }
        return false;
    }

    // Too little is known of a name like "*.png" to look it up.
    static bool vague(const ResourceRef& ref) {
        std::string core = ref.pattern;
        for (const char* ext : {".png", ".ogg", ".json", ".atlas", ".ttf"}) core = stripSuffix(core, ext);
        for (const char* pre : {"sfx/", "spine/", "gfx/", "fonts/", "particles/", "internal/", "splash/", "@SCENE@/"})
            if (startsWith(core, pre)) core = core.substr(std::string(pre).size());
        core.erase(std::remove(core.begin(), core.end(), '*'), core.end());
        return core.size() < 2;
    }

private:
    const Manifest& m_;
    // Must stay an ordered container, since the folder test in satisfied relies on lower_bound.
    std::set<std::string> outputs_;
    std::set<std::string> folders_;
};

} // namespace

std::vector<CheckProblem> checkClasses(const Manifest& manifest, const std::string& classesDir) {
    std::vector<CheckProblem> problems;
    Resolver resolver(manifest);
    std::error_code ec;
    std::vector<fs::path> files;
    // The error code stands in for exceptions when opening or advancing. The walk ends at the
    // first such error, which becomes a problem entry, and files gathered before it are still
    // scanned.
    for (auto it = fs::recursive_directory_iterator(classesDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const std::string ext = it->path().extension().string();
        if (ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc") files.push_back(it->path());
    }
    if (ec) problems.push_back({"cannot read folder", classesDir});
    // Directory order is unspecified. Sorting keeps the output stable and fixes which file is
    // named when a duplicate is dropped below.
    std::sort(files.begin(), files.end());
    std::set<std::string> reported;
    for (const auto& f : files) {
        std::string code;
        if (!readFile(f.string(), code)) continue;
        const std::string stem = f.stem().string();
        // Collected from the whole file beforehand, so a folder named after the image that uses it
        // counts too.
        const std::vector<std::string> folders = folderLiterals(code);
        for (const auto& ref : scanSource(code)) {
            if (Resolver::vague(ref) || resolver.satisfied(ref, stem, folders)) continue;
            std::string shown = ref.pattern;
            auto at = shown.find("@SCENE@/");
            if (at != std::string::npos) shown.replace(at, 8, "<assetPrefix>");
            // The key uses the stem, not the path, so a name used in both Map.cpp and Map.h of one
            // folder is reported once, for Map.cpp, which sorts first.
            if (!reported.insert(shown + "|" + stem).second) continue;
            problems.push_back({shown, f.string() + ":" + std::to_string(ref.line)});
        }
    }
    return problems;
}

// Problems follow the manifest's order without removing duplicates, so a missing file listed by
// two items appears twice, each time with its own origin.
std::vector<CheckProblem> checkContent(const Manifest& manifest, const std::string& contentDir) {
    std::vector<CheckProblem> problems;
    for (const auto& it : manifest.items())
        for (const auto& o : it.outputs)
            if (!fileExists(contentDir + "/" + o)) problems.push_back({o, it.where});
    return problems;
}

} // namespace restool

int restoolCheck(int argc, char** argv) {
    std::string manifestPath, classes, content;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A flag in last place has no value to take, so it falls through to the unknown argument
        // branch. When a flag is repeated, the last value wins.
        if (a == "--manifest" && i + 1 < argc) manifestPath = argv[++i];
        else if (a == "--classes" && i + 1 < argc) classes = argv[++i];
        else if (a == "--content" && i + 1 < argc) content = argv[++i];
        else {
            std::fprintf(stderr, "restool check: unknown argument '%s'\n", a.c_str());
            return 2;
        }
    }
    if (manifestPath.empty() || classes.empty()) {
        std::fprintf(stderr, "usage: restool check --manifest FILE --classes DIR [--content DIR]\n");
        return 2;
    }
    restool::Manifest manifest;
    std::string error;
    if (!manifest.load(manifestPath, error)) {
        std::fprintf(stderr, "restool check: %s\n", error.c_str());
        return 2;
    }
    // Tested up front so that a wrong path exits with 2 instead of being counted by checkClasses
    // as a missing name, which would exit with 1.
    if (!std::filesystem::is_directory(classes)) {
        std::fprintf(stderr, "restool check: %s is not a folder\n", classes.c_str());
        return 2;
    }
    auto missing = restool::checkClasses(manifest, classes);
    for (const auto& p : missing) std::printf("not in the manifest: %s  (%s)\n", p.what.c_str(), p.where.c_str());
    size_t absent = 0;
    if (!content.empty()) {
        auto gone = restool::checkContent(manifest, content);
        absent = gone.size();
        for (const auto& p : gone) std::printf("not in the content: %s  (%s)\n", p.what.c_str(), p.where.c_str());
    }
    if (missing.empty() && absent == 0) {
        std::printf("restool check: every resource name is in the manifest%s\n",
                    content.empty() ? "" : " and in the content");
        return 0;
    }
    std::printf("restool check: %zu name(s) missing from the manifest, %zu file(s) missing from the content\n",
                missing.size(), absent);
    return 1;
}
