#include "skeleton/core/JsonTape.h"

#include <rapidjson/internal/strtod.h>
#include <rapidjson/reader.h>

namespace skel::json {

namespace {

// Takes the one value RapidJSON reads at the start of a stream.
struct OneValue : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, OneValue> {
    bool isText = false;
    double number = 0;
    const char* text = nullptr;
    uint32_t length = 0;
    bool Int(int i) { return Double(i); }
    bool Uint(unsigned u) { return Double(u); }
    bool Int64(int64_t i) { return Double(static_cast<double>(i)); }
    bool Uint64(uint64_t u) { return Double(static_cast<double>(u)); }
    bool Double(double d) {
        number = d;
        return true;
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        isText = true;
        text = s;
        length = n;
        return true;
    }
    bool Default() { return false; }
};

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline char* skipSpace(char* p) {
    while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t') ++p;
    return p;
}

} // namespace

const Value& Value::emptyObject() {
    static const Value empty = [] {
        Value v;
        v.set(Type::Object);
        v.store<uint32_t>(1);
        return v;
    }();
    return empty;
}

// A text with escapes or control characters, or a number in a form the fast path leaves alone:
// RapidJSON reads that one value (in place for texts), and parsing goes on after it.
bool Document::slowValue(char*& p, bool text) {
    OneValue h;
    rapidjson::Reader reader;
    Value& v = tape_.back();
    if (text) {
        rapidjson::InsituStringStream s(p);
        if (reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseStopWhenDoneFlag>(s, h).IsError() || !h.isText)
            return false;
        p += s.Tell();
        v.setText(h.text, h.length);
    } else {
        rapidjson::StringStream s(p);
        if (reader.Parse<rapidjson::kParseStopWhenDoneFlag>(s, h).IsError() || h.isText) return false;
        p += s.Tell();
        v.setNumber(h.number);
    }
    return true;
}

bool Document::parse(char* p, size_t length) { return run<false>(p, length, {}, nullptr); }

bool Document::parse(char* p, size_t length, std::string_view name, Streamer& streamer) {
    return run<true>(p, length, name, &streamer);
}

template <bool Streaming> bool Document::run(char* p, size_t length, std::string_view name, Streamer* streamer) {
    // The streamed object (its tape index, 0 while none) and where its current member starts.
    uint32_t streamed = 0, memberAt = 0;
    bool streamDone = false;
    streamedNotLast_ = false;
    tape_.clear();
    open_.clear();
    // Skeleton files take a tape entry per 5 to 6 bytes; reserving for one per 4 keeps the
    // tape from being copied as it grows (pages never reached are never touched).
    tape_.reserve(length / 4 + 16);

    p = skipSpace(p);
    if (!*p) return false;
    for (;;) {
        // A value starts at p.
        tape_.emplace_back();
        Value& v = tape_.back();
        switch (*p) {
        case '{':
            v.set(Type::Object);
            open_.push_back(static_cast<uint32_t>(tape_.size() - 1));
            p = skipSpace(p + 1);
            if (*p == '}') {
                ++p;
                goto close;
            }
            goto name;
        case '[':
            v.set(Type::Array);
            open_.push_back(static_cast<uint32_t>(tape_.size() - 1));
            p = skipSpace(p + 1);
            if (*p == ']') {
                ++p;
                goto close;
            }
            continue;
        case '"': {
            char* s = ++p;
            while (*p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
            if (*p == '"') {
                v.setText(s, static_cast<uint32_t>(p - s));
                ++p;
            } else {
                p = s - 1;
                if (!slowValue(p, true)) return false;
            }
            break;
        }
        case 't':
            if (p[1] != 'r' || p[2] != 'u' || p[3] != 'e') return false;
            v.set(Type::True);
            p += 4;
            break;
        case 'f':
            if (p[1] != 'a' || p[2] != 'l' || p[3] != 's' || p[4] != 'e') return false;
            v.set(Type::False);
            p += 5;
            break;
        case 'n':
            if (p[1] != 'u' || p[2] != 'l' || p[3] != 'l') return false;
            p += 4;
            break;
        default: {
            // Up to 15 digits with an optional fraction and no exponent: computed the way
            // RapidJSON computes it (the digits as an integer, then one exact division).
            char* q = p;
            bool minus = *q == '-';
            q += minus;
            uint64_t m = 0;
            int digits = 0, fraction = 0;
            if (*q == '0') {
                ++q;
                digits = 1;
            } else if (isDigit(*q)) {
                while (isDigit(*q) && digits < 16) m = m * 10 + static_cast<unsigned>(*q++ - '0'), ++digits;
            } else {
                return false;
            }
            if (*q == '.' && isDigit(q[1])) {
                ++q;
                while (isDigit(*q) && digits < 16) m = m * 10 + static_cast<unsigned>(*q++ - '0'), ++digits, ++fraction;
            }
            if (digits > 15 || isDigit(*q) || *q == '.' || *q == 'e' || *q == 'E') {
                if (!slowValue(p, false)) return false;
                break;
            }
            double d = static_cast<double>(m);
            if (fraction) {
                d = rapidjson::internal::StrtodNormalPrecision(d, -fraction);
                if (minus) d = -d;
            } else if (minus && m) {
                d = -d; // a whole "-0" is read as the integer 0, not as -0.0
            }
            v.setNumber(d);
            p = q;
            break;
        }
        }

    after:
        // A value has ended; what may follow depends on the container it is in.
        if (open_.empty()) {
            p = skipSpace(p);
            return *p == 0;
        }
        if (Streaming && streamed && open_.back() == streamed && open_.size() == 2) {
            // A member of the streamed object is complete: hand it over, then forget it.
            streamer->member(tape_[memberAt], tape_[memberAt + 1]);
            tape_.resize(memberAt);
            p = skipSpace(p);
            if (*p == '}') {
                ++p;
                goto close;
            }
            if (*p != ',') return false;
            p = skipSpace(p + 1);
            goto name;
        }
        {
            Value& c = tape_[open_.back()];
            c.addEntry();
            p = skipSpace(p);
            if (c.type() == Type::Object) {
                if (*p == '}') {
                    ++p;
                    goto close;
                }
                if (*p != ',') return false;
                p = skipSpace(p + 1);
                goto name;
            }
            if (*p == ']') {
                ++p;
                goto close;
            }
            if (*p != ',') return false;
            p = skipSpace(p + 1);
            continue;
        }

    close : {
        uint32_t at = open_.back();
        open_.pop_back();
        if (Streaming && at == streamed) {
            streamed = 0;
            streamDone = true;
        }
        tape_[at].store(static_cast<uint32_t>(tape_.size() - at));
        goto after;
    }

    name : {
        // A member name starts at p (after the '{' or ',' and spaces).
        if (*p != '"') return false;
        if (Streaming) {
            if (streamed && open_.back() == streamed) memberAt = static_cast<uint32_t>(tape_.size());
            if (streamDone && open_.size() == 1) streamedNotLast_ = true;
        }
        tape_.emplace_back();
        Value& k = tape_.back();
        char* s = ++p;
        while (*p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
        if (*p == '"') {
            k.setText(s, static_cast<uint32_t>(p - s));
            ++p;
        } else {
            p = s - 1;
            if (!slowValue(p, true)) return false;
        }
        p = skipSpace(p);
        if (*p != ':') return false;
        p = skipSpace(p + 1);
        if (Streaming && !streamDone && !streamed && open_.size() == 1 && k.text() == name) {
            // Only the first member of that name is streamed, and only when it is an object.
            streamDone = true;
            if (*p == '{') {
                // The root so far: the members before this one.
                Value& root = tape_[0];
                uint32_t keyAt = static_cast<uint32_t>(tape_.size() - 1);
                root.store(keyAt);
                if (streamer->begin(root)) {
                    streamed = keyAt + 1; // the object is the next value
                    streamDone = false;
                }
            }
        }
        continue;
    }
    }
}

} // namespace skel::json
