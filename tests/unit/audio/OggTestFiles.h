/*
 * Builds a complete mono Vorbis stream in memory, and optionally stores it on disk, so a test
 * knows the exact length of what it plays. encodeTone sends the three header packets first, then
 * feeds the sine in blocks through analysis, bitrate management and paging until the last page is
 * out. An encoder that refuses its settings gives an empty vector, which writeTone turns into
 * false.
 */
#pragma once
// Writes small Ogg Vorbis files for the audio tests, encoded in-process with libvorbisenc
// (a sine tone of a given length), so the tests need no external tool.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testaudio {

inline std::vector<uint8_t> encodeTone(double seconds, int rate = 24000, double hz = 440.0) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.1f) != 0) return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);

    auto emit = [&](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    // Flushing forces the headers out even though they do not fill a page, so the audio packets
    // begin on a fresh page, as Vorbis in Ogg requires.
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) emit(og);

    // With 0.25 s at 24000 Hz this is 6000 samples: five blocks of 1024 and a last one of 880.
    const long total = std::lround(seconds * rate);
    long done = 0;
    bool eos = false;
    while (!eos) {
        // The usual libvorbis encoding loop; a write of 0 samples marks the end of the stream.
        long n = std::min<long>(1024, total - done);
        if (n <= 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // The phase is computed from done + i, not from i alone, so the sine runs on without a
            // jump between blocks.
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (long i = 0; i < n; ++i)
                buf[0][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * hz * static_cast<double>(done + i) / rate));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        ogg_packet op;
        // One write may yield no block or several, so the encoder is drained after each write.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                // A page comes out only when it is full or the stream has ended; the end flag on
                // the last page is what stops the outer loop.
                while (!eos && ogg_stream_pageout(&os, &og)) {
                    emit(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    // The block and the analysis state go before vi, because the analysis state refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

inline bool writeTone(const std::string& path, double seconds) {
    std::vector<uint8_t> bytes = encodeTone(seconds);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The file is closed whatever fwrite returned. The check for empty bytes is needed because
    // writing 0 of 0 bytes would count as success.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok && !bytes.empty();
}

} // namespace testaudio
