/*
 * Converts text between UTF-8 and Java strings by way of UTF-16. JNI's own UTF functions use
 * modified UTF-8, which writes characters above U+FFFF and the zero character differently, so the
 * strings are built and read as UTF-16 units instead. Ill-formed input does not fail; it is
 * replaced and decoding goes on.
 */
#include "host/jni/JniSupport.h"

namespace zelto::jni {

std::u16string utf8ToUtf16(const std::string& in) {
    std::u16string out;
    // Enough in all cases: no UTF-8 sequence yields more UTF-16 units than it has bytes.
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        char32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // The lead byte holds the top bits of the code point. 0xC0 and 0xC1 are left out
            // because they could only start overlong forms.
            cp = c & 0x1F;
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            len = 4;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // The length is tested before the continuation bytes are read, so a sequence cut off at
        // the end stays within the buffer.
        bool ok = i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are ill-formed.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(u'\uFFFD');
            // Only the lead byte is skipped and the bytes after it are looked at afresh: E2 82 41
            // gives U+FFFD twice, then 'A'.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600; its top ten bits, 0x3D, give 0xD83D and its low ten bits,
            // 0x200, give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            // The reverse of the split above: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra ++i consumes the second unit.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // U+20AC becomes E2 82 AC: four bits in the lead byte, then six in each of the other
            // two.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

jstring toJString(JNIEnv* env, const std::string& utf8) {
    std::u16string u = utf8ToUtf16(utf8);
    // The length is passed explicitly, so zero characters inside the text are kept.
    return env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
}

std::string fromJString(JNIEnv* env, jstring s) {
    if (!s) return "";
    jsize len = env->GetStringLength(s);
    std::u16string u(static_cast<size_t>(len), u'\0');
    // Copies into our own buffer, so there are no pinned characters to release afterwards.
    if (len > 0) env->GetStringRegion(s, 0, len, reinterpret_cast<jchar*>(u.data()));
    return utf16ToUtf8(u);
}

} // namespace zelto::jni
