// restool pack --root DIR --out DIR [--encrypt-ext LIST] [--no-encrypt] [--seed N] [--force]
//
// Packs a content tree into the game's resource archive and writes the packaged assets:
//   OUT/internal/data/zelto.app   the archive, traditional-password ZIP, marker inserted
//   OUT/internal/data/log_xs.bdc  the second part of the archive password
//   OUT/splash/...                the splash scene's files, needed before the first extraction
//
// Archive layout. The first launch extracts the archive into the writable folder, which is the
// first search path of the file utilities, and the sound root is the writable folder +
// "Resources/". So every file of the tree keeps its relative path as its entry name ("gfx/...",
// "spine/...", "fonts/...", "splash/...", "particles/...", ...), except the sounds under "sfx/",
// which go under "Resources/sfx/..." where the audio manager builds their paths. Raw sound
// paths such as "splash/sfx/..." go through the search paths, so they stay at the root.
//
// Files whose extension is in the encrypt list (by default png, jpg, json, atlas, ogg) are stored
// in the game's encrypted format; text formats are compressed before encryption. Entries that
// are already compressed or encrypted are stored, the rest deflated. Names starting with "." are
// skipped (tool stamps and the like).
//
// Incremental: nothing is done when every file and folder of the tree, and restool itself, is
// older than both outputs (--force packs anyway).
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "EncryptSettings.h"
#include "PackArchive.h"
#include "PackCommands.h"

namespace fs = std::filesystem;
using restool::addZipEntry;
using restool::ZipEntryOptions;

namespace {

constexpr size_t kMarkerSearchEnd = 20000;

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string extensionOf(const std::string& rel) {
    std::string name = rel.substr(rel.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : lower(name.substr(dot + 1));
}

std::set<std::string> splitList(const std::string& list) {
    std::set<std::string> out;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string item = lower(list.substr(start, comma - start));
        if (!item.empty() && item[0] == '.') item.erase(0, 1);
        if (!item.empty()) out.insert(item);
        start = comma + 1;
    }
    return out;
}

bool alreadyCompressed(const std::string& ext) {
    static const std::set<std::string> kinds = {"png", "jpg", "jpeg", "webp", "ogg", "mp3", "zip", "gz"};
    return kinds.count(ext) != 0;
}

// Same rule the extractor applies: relative, forward slashes, no drive letters or dot parts.
bool acceptableName(const std::string& rel) {
    if (rel.empty() || rel.size() > 512 || rel[0] == '/') return false;
    for (unsigned char c : rel)
        if (c == '\\' || c == ':' || c < 0x20) return false;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        if (slash == std::string::npos) slash = rel.size();
        std::string part = rel.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

std::string entryNameFor(const std::string& rel) {
    if (rel.rfind("sfx/", 0) == 0) return "Resources/" + rel;
    return rel;
}

struct Input {
    std::string rel;  // path relative to the root, '/' separated
    fs::path path;
};

bool hidden(const fs::path& relPath) {
    for (const auto& part : relPath)
        if (!part.empty() && part.string()[0] == '.') return true;
    return false;
}

// Lists the tree's files (sorted, so the archive is the same on every run) and the newest
// modification time among files and folders (a deleted file changes its folder's time).
bool scanTree(const fs::path& root, std::vector<Input>& files, fs::file_time_type& newest) {
    std::error_code ec;
    newest = fs::last_write_time(root, ec);
    if (ec) return false;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::path rel = it->path().lexically_relative(root);
        if (hidden(rel)) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        std::error_code tec;
        auto t = it->last_write_time(tec);
        if (!tec && t > newest) newest = t;
        if (it->is_regular_file()) files.push_back({rel.generic_string(), it->path()});
    }
    if (ec) return false;
    std::sort(files.begin(), files.end(), [](const Input& a, const Input& b) { return a.rel < b.rel; });
    return true;
}

class PackError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes stored for one file: encrypted (and compressed for text kinds) when its extension
// is in the list.
std::vector<uint8_t> prepare(const Input& in, const std::set<std::string>& encryptExt,
                             const zelto::crypto::ResourceCipher& cipher, bool& encrypted) {
    std::vector<uint8_t> data;
    if (!restool::readWholeFile(in.path.string(), data)) throw PackError("cannot read " + in.path.string());
    const std::string ext = extensionOf(in.rel);
    encrypted = encryptExt.count(ext) != 0;
    if (!encrypted) return data;
    if (data.size() > zelto::crypto::kMaxOutput) throw PackError(in.rel + " is larger than the game reads");
    std::vector<uint8_t> enc = cipher.encode(data.data(), data.size(), !alreadyCompressed(ext));
    if (enc.empty()) throw PackError("cannot encrypt " + in.rel);
    return enc;
}

void writeArchive(const std::string& path, const std::vector<Input>& files, const std::set<std::string>& encryptExt,
                  const zelto::crypto::ResourceCipher& cipher, const std::string& password, bool verbose) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) throw PackError("cannot create " + path);
    try {
        size_t n = 0;
        for (const Input& in : files) {
            bool encrypted = false;
            std::vector<uint8_t> bytes = prepare(in, encryptExt, cipher, encrypted);
            const std::string name = entryNameFor(in.rel);
            ZipEntryOptions opt;
            opt.deflate = !(encrypted || alreadyCompressed(extensionOf(in.rel)));
            opt.password = password;
            opt.headerSeed = static_cast<uint32_t>(n);
            if (!addZipEntry(zf, name, bytes, opt)) throw PackError("cannot add " + name);
            ++n;
            if (verbose && (n % 500 == 0)) std::printf("restool pack: %zu/%zu\n", n, files.size());
        }
    } catch (...) {
        zipClose(zf, nullptr);
        throw;
    }
    if (zipClose(zf, nullptr) != ZIP_OK) throw PackError("cannot finish " + path);
}

// First position below kMarkerSearchEnd where the marker occurs in data, or npos.
size_t findMarker(const std::vector<uint8_t>& data, const std::string& marker) {
    if (data.size() < marker.size()) return std::string::npos;
    size_t last = std::min(kMarkerSearchEnd - 1, data.size() - marker.size());
    for (size_t p = 0; p <= last; ++p)
        if (std::memcmp(data.data() + p, marker.data(), marker.size()) == 0) return p;
    return std::string::npos;
}

// Copies the plain archive to `dest` with the marker inserted at a seeded position below 20000.
// The position is only accepted when the game's search (first match from 0) finds exactly it.
void insertMarker(const std::string& plainZip, const std::string& dest, const std::string& marker, uint32_t seed) {
    std::vector<uint8_t> zip;
    if (!restool::readWholeFile(plainZip, zip)) throw PackError("cannot read " + plainZip);
    const size_t maxPos = std::min(kMarkerSearchEnd - 1, zip.size());
    std::mt19937 gen(seed);
    size_t chosen = std::string::npos;
    for (int attempt = 0; attempt < 64 && chosen == std::string::npos; ++attempt) {
        size_t pos = attempt == 63 ? 0 : gen() % (maxPos + 1);
        std::vector<uint8_t> head(zip.begin(), zip.begin() + static_cast<long>(std::min(zip.size(), pos + kMarkerSearchEnd)));
        head.insert(head.begin() + static_cast<long>(pos), marker.begin(), marker.end());
        if (findMarker(head, marker) == pos) chosen = pos;
    }
    if (chosen == std::string::npos) throw PackError("cannot place the archive marker");
    zip.insert(zip.begin() + static_cast<long>(chosen), marker.begin(), marker.end());
    if (!restool::writeWholeFile(dest, zip.data(), zip.size())) throw PackError("cannot write " + dest);
}

void copySplash(const fs::path& out, const std::vector<Input>& files,
                const std::set<std::string>& encryptExt, const zelto::crypto::ResourceCipher& cipher) {
    std::error_code ec;
    fs::remove_all(out / "splash", ec);
    for (const Input& in : files) {
        if (in.rel.rfind("splash/", 0) != 0) continue;
        bool encrypted = false;
        std::vector<uint8_t> bytes = prepare(in, encryptExt, cipher, encrypted);
        fs::path dest = out / in.rel;
        fs::create_directories(dest.parent_path(), ec);
        if (!restool::writeWholeFile(dest.string(), bytes.data(), bytes.size()))
            throw PackError("cannot write " + dest.string());
    }
}

uint32_t seedFrom(const std::vector<Input>& files) {
    uint32_t h = 2166136261u; // FNV-1a over the entry names
    for (const Input& in : files)
        for (char c : in.rel) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto rel = inner.lexically_relative(outer);
    return !rel.empty() && *rel.begin() != "..";
}

void usage() {
    std::fprintf(stderr,
                 "usage: restool pack --root DIR --out DIR [--encrypt-ext png,json,atlas,ogg] [--no-encrypt]\n"
                 "                    [--seed N] [--force] [--quiet]\n");
}

} // namespace

int restoolPack(int argc, char** argv) {
    std::string rootArg, outArg;
    std::string extList = "png,jpg,json,atlas,ogg";
    bool force = false, verbose = true, haveSeed = false;
    uint32_t seed = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& dst) {
            if (i + 1 >= argc) return false;
            dst = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--root" && value(rootArg)) continue;
        if (a == "--out" && value(outArg)) continue;
        if (a == "--encrypt-ext" && value(extList)) continue;
        if (a == "--no-encrypt") {
            extList.clear();
            continue;
        }
        if (a == "--seed" && value(v)) {
            seed = static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 0));
            haveSeed = true;
            continue;
        }
        if (a == "--force") {
            force = true;
            continue;
        }
        if (a == "--quiet") {
            verbose = false;
            continue;
        }
        usage();
        return 2;
    }
    if (rootArg.empty() || outArg.empty()) {
        usage();
        return 2;
    }
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(rootArg, ec);
    if (ec || !fs::is_directory(root)) {
        std::fprintf(stderr, "restool pack: %s is not a folder\n", rootArg.c_str());
        return 1;
    }
    const fs::path out = fs::weakly_canonical(outArg, ec);
    if (ec || out == root || isWithin(out, root) || isWithin(root, out / "splash") || isWithin(root, out / "internal")) {
        std::fprintf(stderr, "restool pack: the output folder must lie outside the content tree\n");
        return 1;
    }

    try {
        std::vector<Input> files;
        fs::file_time_type newest;
        if (!scanTree(root, files, newest)) throw PackError("cannot list " + root.string());
        for (const Input& in : files)
            if (!acceptableName(entryNameFor(in.rel))) throw PackError("unsupported file name: " + in.rel);

        const fs::path dataDir = out / "internal" / "data";
        const fs::path archive = dataDir / "zelto.app";
        const fs::path partFile = dataDir / "log_xs.bdc";
        auto self = fs::last_write_time(fs::read_symlink("/proc/self/exe", ec), ec);
        if (!ec && self > newest) newest = self;
        if (!force && fs::exists(archive) && fs::exists(partFile)) {
            auto oldest = std::min(fs::last_write_time(archive, ec), fs::last_write_time(partFile, ec));
            if (!ec && newest < oldest) {
                if (verbose) std::printf("restool pack: up to date\n");
                return 0;
            }
        }
        fs::create_directories(dataDir, ec);
        if (!fs::is_directory(dataDir)) throw PackError("cannot create " + dataDir.string());

        const zelto::crypto::ResourceCipher cipher = restool::gameCipher();
        const std::set<std::string> encryptExt = splitList(extList);
        const std::string part = zelto::settings::passwordPart();
        {
            // The game reads this file through its decrypting reader; it must never look like
            // an encrypted file.
            zelto::crypto::SignInfo info;
            if (cipher.parseSignInfo(reinterpret_cast<const uint8_t*>(part.data()), part.size(), info))
                throw PackError("the password part would read as an encrypted file; choose another");
        }
        const std::string password = zelto::settings::passwordPrefix() + part;

        // The splash copy goes first and the password part last: the outputs' times then only
        // say "up to date" once everything was written.
        copySplash(out, files, encryptExt, cipher);
        const std::string plainZip = archive.string() + ".plain~";
        writeArchive(plainZip, files, encryptExt, cipher, password, verbose);
        try {
            insertMarker(plainZip, archive.string(), zelto::settings::archiveMarker(),
                         haveSeed ? seed : seedFrom(files));
        } catch (...) {
            fs::remove(plainZip, ec);
            throw;
        }
        fs::remove(plainZip, ec);
        if (!restool::writeWholeFile(partFile.string(), reinterpret_cast<const uint8_t*>(part.data()), part.size()))
            throw PackError("cannot write " + partFile.string());
        if (verbose) std::printf("restool pack: %zu files into %s\n", files.size(), archive.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "restool pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
