#pragma once
// Writing one ZIP entry with the traditional password protection: minizip writes the ZIP
// structure in raw mode, and the entry's data is deflated and encrypted here (the minizip build
// we link encrypts in a way other ZIP readers reject).
#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace restool {

struct ZipEntryOptions {
    bool deflate = true;       // false: stored
    std::string password;      // empty: not encrypted
    uint32_t headerSeed = 0;   // seeds the encryption header's ten random bytes
};

// Adds `data` under `name` (written exactly as given) to an open archive. False on failure.
bool addZipEntry(zipFile zf, const std::string& name, const std::vector<uint8_t>& data, const ZipEntryOptions& options);

} // namespace restool
