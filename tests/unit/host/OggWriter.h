/*
 * Encodes a mono tone wholly in memory and returns the bytes of the finished file. Three header
 * packets go first; then samples pass from the analysis buffer to blocks, packets and pages, and
 * each page is appended to the result. The loop ends on the page flagged as end of stream, not
 * when the samples run out.
 */
#pragma once
// Writes a real OGG Vorbis file (a sine tone) with libvorbisenc, for the duration probe.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace hosttest {

inline std::string encodeOggTone(double seconds, long rate = 22050) {
    std::string out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Settings the encoder refuses give an empty string, so callers should check for that.
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.1f) != 0) return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    ogg_page og;
    // The page points into memory owned by the stream state, so its bytes are copied before the
    // next libogg call. The flush below forces the headers out, since Vorbis audio must start on a
    // fresh page.
    auto put = [&] { out.append(reinterpret_cast<char*>(og.header), og.header_len);
                     out.append(reinterpret_cast<char*>(og.body), og.body_len); };
    while (ogg_stream_flush(&os, &og)) put();
    // Fractions of a sample are cut off: 0.5 s at 22050 is 11025 samples, fed as ten chunks of
    // 1024 and one of 785.
    const long total = static_cast<long>(seconds * rate);
    long done = 0;
    bool eos = false;
    while (!eos) {
        long n = total - done < 1024 ? total - done : 1024;
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // Counting from `done` keeps the wave's phase continuous across chunks.
            for (long i = 0; i < n; ++i) buf[0][i] = 0.3f * static_cast<float>(std::sin((done + i) * 0.05));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        } else {
            // Writing zero samples declares the end of input, which makes the encoder mark its
            // last packet; without it `eos` would never be set.
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og)) {
                    put();
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

} // namespace hosttest
