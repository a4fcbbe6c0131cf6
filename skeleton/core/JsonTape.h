#pragma once
// A JSON document read in one pass into one flat array of 12-byte values: each object or array is
// followed by its contents (an object's members as name, value, name, value ...) and knows how
// many entries of the array its whole subtree takes, so walking it is pointer arithmetic. Texts
// stay in the parsed buffer (escapes decoded in place). Much lighter than a DOM of separately
// allocated members; it is what the skeleton reader works on.
//
// It accepts exactly what RapidJSON's reader accepts with its default flags: plain names, numbers
// and texts are read here; the rare forms (escaped texts, numbers with an exponent or more than
// 15 digits) are handed to RapidJSON for that one value, so their decoding is RapidJSON's own. The
// parser keeps its open containers on a heap stack: nesting depth does not use the call stack.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace skel::json {

enum class Type : uint8_t { Null, False, True, Number, String, Object, Array };

class Value;

struct Member {
    const Value& name;
    const Value& value;
};

class Value {
public:
    Type type() const { return static_cast<Type>(tag_ & 7); }
    bool IsNull() const { return type() == Type::Null; }
    bool IsBool() const { return type() == Type::False || type() == Type::True; }
    bool GetBool() const { return type() == Type::True; }
    bool IsNumber() const { return type() == Type::Number; }
    double GetDouble() const { return load<double>(); }
    bool IsString() const { return type() == Type::String; }
    const char* GetString() const { return load<const char*>(); }
    uint32_t GetStringLength() const { return tag_ >> 3; }
    std::string_view text() const { return {GetString(), GetStringLength()}; }
    bool IsObject() const { return type() == Type::Object; }
    bool IsArray() const { return type() == Type::Array; }
    // Entries of an array, members of an object.
    uint32_t Size() const { return tag_ >> 3; }
    bool Empty() const { return Size() == 0; }

    // How many values of the tape this one takes with everything inside it.
    uint32_t span() const { return type() >= Type::Object ? load<uint32_t>() : 1; }
    const Value* next() const { return this + span(); }

    class ArrayIterator {
    public:
        explicit ArrayIterator(const Value* v) : v_(v) {}
        const Value& operator*() const { return *v_; }
        ArrayIterator& operator++() {
            v_ = v_->next();
            return *this;
        }
        bool operator!=(const ArrayIterator& o) const { return v_ != o.v_; }

    private:
        const Value* v_;
    };
    class MemberIterator {
    public:
        explicit MemberIterator(const Value* v) : v_(v) {}
        Member operator*() const { return {v_[0], v_[1]}; }
        MemberIterator& operator++() {
            v_ = v_[1].next();
            return *this;
        }
        bool operator!=(const MemberIterator& o) const { return v_ != o.v_; }

    private:
        const Value* v_;
    };
    template <class It> struct Range {
        const Value* first;
        const Value* last;
        uint32_t count;
        It begin() const { return It(first); }
        It end() const { return It(last); }
        uint32_t Size() const { return count; }
        // Walks from the front unless every entry is a single value (a list of numbers, say).
        const Value& operator[](uint32_t i) const {
            if (static_cast<uint32_t>(last - first) == count) return first[i];
            const Value* v = first;
            while (i--) v = v->next();
            return *v;
        }
    };
    Range<ArrayIterator> GetArray() const { return {this + 1, this + span(), Size()}; }
    Range<MemberIterator> GetObject() const { return {this + 1, this + span(), Size()}; }

    // The first member named `key`; null when absent (only for objects).
    const Value* find(std::string_view key) const {
        const Value* v = this + 1;
        for (uint32_t i = Size(); i; --i) {
            if (v->Size() == key.size() && (key.empty() || v->GetString()[0] == key[0]) &&
                std::memcmp(v->GetString(), key.data(), key.size()) == 0)
                return v + 1;
            v = v[1].next();
        }
        return nullptr;
    }

    static const Value& emptyObject();

private:
    friend class Document;
    // The payload (a number, a text's address, a container's span) sits at a 4-byte boundary.
    template <class T> T load() const {
        T v;
        std::memcpy(&v, payload_, sizeof v);
        return v;
    }
    template <class T> void store(T v) { std::memcpy(payload_, &v, sizeof v); }
    void set(Type t) { tag_ = static_cast<uint32_t>(t); }
    void setText(const char* s, uint32_t length) {
        tag_ = static_cast<uint32_t>(Type::String) | length << 3;
        store(s);
    }
    void setNumber(double d) {
        set(Type::Number);
        store(d);
    }
    void addEntry() { tag_ += 8; }

    // The type in the low 3 bits; above them a text's length, an array's entries or an
    // object's members (input is at most 64 MiB, far below 2^29).
    uint32_t tag_ = 0;
    uint32_t payload_[2] = {0, 0};
};

static_assert(sizeof(Value) == 12, "tape values stay compact");

// Takes the members of one top-level object as they are parsed, so that the bulk of a file is
// read while its part of the tape is still in the cache, and the tape stays short.
class Streamer {
public:
    virtual ~Streamer() = default;
    // The first top-level member named `name` starts and is an object; `root` holds the members
    // before it (it is the document's root, cut short for now). True: stream its members.
    virtual bool begin(const Value& root) = 0;
    // One member of that object, complete; it is dropped from the tape after this returns.
    virtual void member(const Value& name, const Value& value) = 0;
};

class Document {
public:
    // Parses the NUL-terminated `text` of `length` bytes (it ends at the first NUL, as RapidJSON's
    // in-place parse does) and decodes escaped texts inside it; the values point into it. False
    // on malformed input; the tape is then unusable.
    bool parse(char* text, size_t length);
    // The same, handing the members of the top-level object `name` to `streamer` (which may
    // throw). Whether other top-level members followed it: see streamedNotLast().
    bool parse(char* text, size_t length, std::string_view name, Streamer& streamer);
    bool streamedNotLast() const { return streamedNotLast_; }
    const Value& root() const { return tape_[0]; }

private:
    bool slowValue(char*& p, bool text);
    template <bool Streaming> bool run(char* p, size_t length, std::string_view name, Streamer* streamer);
    bool streamedNotLast_ = false;
    std::vector<Value> tape_;
    std::vector<uint32_t> open_;
};

} // namespace skel::json
