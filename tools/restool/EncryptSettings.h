#pragma once
// The resource cipher keyed exactly as the game keys it at launch (same build settings, same
// flags), so files the tools write are the files the game reads.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Classes/resources/cipher/ResourceCipher.h"
#include "zelto_settings/BuildSettings.h"

namespace restool {

inline zelto::crypto::ResourceCipher gameCipher() {
    zelto::crypto::ResourceCipher cipher;
    cipher.setKeys(zelto::settings::contentKey(), zelto::settings::contentVector(),
                   zelto::settings::encryptFlags(), zelto::settings::checkValue());
    return cipher;
}

inline bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long n = std::ftell(f);
        if (n > 0) out.reserve(static_cast<size_t>(n));
        std::rewind(f);
    }
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Writes through a temporary name and renames, so a failed write never leaves a cut file.
inline bool writeWholeFile(const std::string& path, const uint8_t* data, size_t size) {
    const std::string temp = path + ".tmp~";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = (std::fclose(f) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

} // namespace restool
