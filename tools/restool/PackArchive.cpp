/*
 * Adds one entry to an open zip, doing the compression and optional encryption here and handing
 * minizip finished bytes in raw mode. The order is fixed: checksum of the plain data, then
 * deflate, then encryption, because encrypted bytes no longer compress.
 */
#include "PackArchive.h"

#include <zlib.h>

#include <algorithm>
#include <random>

#include "Classes/resources/cipher/ZipCrypto.h"

namespace restool {

namespace {

// Negative window bits leave out the zlib header and trailer, as zip entries require. The buffer
// is sized from deflateBound, so one Z_FINISH call can complete the stream; any other result
// counts as failure.
bool rawDeflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&zs, static_cast<uLong>(in.size())) + 16);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    int ret = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return ret == Z_STREAM_END;
}

} // namespace

bool addZipEntry(zipFile zf, const std::string& name, const std::vector<uint8_t>& data, const ZipEntryOptions& options) {
    if (data.size() > 0xFFFFFFF0u) return false; // no ZIP64 entries
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));

    std::vector<uint8_t> body;
    if (options.deflate) {
        if (!rawDeflate(data, body)) return false;
    } else {
        body = data;
    }
    const bool encrypt = !options.password.empty();
    if (encrypt) {
        zelto::crypto::ZipCrypto zc(options.password);
        // Seeded from the options and the checksum, so the same seed and content repeat the same
        // header bytes.
        std::mt19937 gen(options.headerSeed ^ static_cast<uint32_t>(crc));
        uint8_t random10[10];
        for (auto& b : random10) b = static_cast<uint8_t>(gen());
        uint8_t header[zelto::crypto::ZipCrypto::kHeaderSize];
        // Header and data share one running key state, so the header must be made before the body
        // is encrypted.
        zc.makeHeader(random10, static_cast<uint32_t>(crc), header);
        zc.encrypt(body.data(), body.size());
        body.insert(body.begin(), header, header + sizeof header);
    }

    zip_fileinfo zi{};
    // A fixed time stamp keeps archives independent of when their files were made.
    zi.tmz_date.tm_year = 2020;
    // Months count from 0, so this is January.
    zi.tmz_date.tm_mon = 0;
    zi.tmz_date.tm_mday = 1;
    const int method = options.deflate ? Z_DEFLATED : 0;
    // Raw mode: minizip writes our bytes as the entry's data; flag bit 0 marks it encrypted.
    if (zipOpenNewFileInZip4_64(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method,
                                options.deflate ? Z_DEFAULT_COMPRESSION : 0, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, 0, encrypt ? 1 : 0, 0) != ZIP_OK)
        return false;
    for (size_t off = 0; off < body.size();) {
        // Writes at most 16 MiB per call: a 40 MiB body goes out as 16, 16 and 8. An empty body
        // skips the loop.
        unsigned chunk = static_cast<unsigned>(std::min<size_t>(body.size() - off, 1u << 24));
        if (zipWriteInFileInZip(zf, body.data() + off, chunk) != ZIP_OK) {
            zipCloseFileInZipRaw64(zf, data.size(), crc);
            return false;
        }
        off += chunk;
    }
    // Minizip saw just the finished bytes, so it must be told the plain size and checksum.
    return zipCloseFileInZipRaw64(zf, data.size(), crc) == ZIP_OK;
}

} // namespace restool
