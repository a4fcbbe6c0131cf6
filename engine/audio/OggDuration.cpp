/*
 * Finds the playing time of an Ogg Vorbis stream by letting vorbisfile read, seek and tell over a
 * byte vector as if it were a file.
 */
#include "engine/audio/OggDuration.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

namespace eng {
namespace {

struct MemoryStream {
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

size_t readMem(void* ptr, size_t size, size_t nmemb, void* source) {
    auto* m = static_cast<MemoryStream*>(source);
    size_t want = size * nmemb;
    // Cannot wrap below zero: readMem advances by at most what is left, and seekMem refuses
    // targets outside the data.
    size_t left = m->bytes->size() - m->pos;
    size_t n = want < left ? want : left;
    std::memcpy(ptr, m->bytes->data() + m->pos, n);
    m->pos += n;
    return size ? n / size : 0;
}

int seekMem(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemoryStream*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                                                    : static_cast<ogg_int64_t>(m->bytes->size());
    ogg_int64_t target = base + offset;
    // A target equal to the size is allowed, since vorbisfile seeks to the end to work out the
    // length.
    if (target < 0 || target > static_cast<ogg_int64_t>(m->bytes->size())) return -1;
    m->pos = static_cast<size_t>(target);
    return 0;
}

long tellMem(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->pos); }

} // namespace

double oggDurationSeconds(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return -1;
    MemoryStream m{&bytes, 0};
    // No close callback, because the bytes stay the caller's.
    ov_callbacks cb{readMem, seekMem, nullptr, tellMem};
    OggVorbis_File vf;
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) return -1;
    double total = ov_time_total(&vf, -1);
    ov_clear(&vf);
    return total < 0 ? -1 : total;
}

} // namespace eng
