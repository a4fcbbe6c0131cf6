/*
 * Reads C++ source text and collects the string literals that look like resource names, as
 * patterns with a kind and a line. Source is first cut into tokens by lex, and both public
 * functions work on that list, so comments and preprocessor lines play no part. scanSource goes
 * over the tokens twice: first for the skeleton calls, then for the literals still unclaimed. Both
 * passes build their pattern by parsing a '+' chain operand by operand and share a table of used
 * tokens, so the skeleton pass has to come first.
 */
#include "CheckScanner.h"

#include <cctype>
#include <cstring>

namespace restool {

namespace {

// Other covers numbers and character literals: they can be operands of a chain, but their text is
// not taken for a name.
enum class Tok { Str, Ident, Punct, Other };

struct Token {
    Tok type;
    std::string text;
    int line;
};

// Makes one pass over the text, with line counting the newlines as they go by. Text that matches
// no longer form becomes a token of one character, so code the lexer does not understand still
// moves it forward.
std::vector<Token> lex(const std::string& s) {
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    // True while only blanks have been seen on the current line, because a '#' starts a directive
    // only there.
    bool lineStart = true;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') { // preprocessor line (with continuations)
            while (i < s.size() && s[i] != '\n') {
                // The escaped newline is stepped over here, so the loop goes on into the continued
                // line, and it is counted here because the main loop will not see it.
                if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') ++line, ++i;
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            i += 2;
            while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
                if (s[i] == '\n') ++line;
                ++i;
            }
            i += 2;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
            std::string word = s.substr(i, j - i);
            // String literal prefixes, raw strings.
            if (j < s.size() && s[j] == '"' && (word == "u8" || word == "u" || word == "U" || word == "L")) {
                // The prefix is dropped and the quote is lexed next, so u8"a.png" gives the same
                // token as "a.png".
                i = j;
                continue;
            }
            if (j < s.size() && s[j] == '"' && (word == "R" || word == "u8R" || word == "LR" || word == "uR" || word == "UR")) {
                // A raw string ends at ')' plus its own delimiter plus a quote: for R"x(a"b)x" the
                // end mark is )x" and the body is a"b, without escape handling. With no opening or
                // closing mark, lexing stops and the tokens found so far are kept.
                size_t open = s.find('(', j);
                if (open == std::string::npos) break;
                std::string delim = ")";
                delim.append(s, j + 1, open - j - 1).append("\"");
                size_t close = s.find(delim, open);
                if (close == std::string::npos) break;
                std::string body = s.substr(open + 1, close - open - 1);
                // Pushed before the newlines of the body are counted, so the token has the line on
                // which the literal starts.
                out.push_back({Tok::Str, body, line});
                for (char b : body)
                    if (b == '\n') ++line;
                i = close + delim.size();
                continue;
            }
            out.push_back({Tok::Ident, word, line});
            i = j;
            continue;
        }
        // Takes suffixes, hex digits and digit separators along, so the quote in 1'000 does not
        // open a character literal.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.' || s[j] == '\'')) ++j;
            out.push_back({Tok::Other, s.substr(i, j - i), line});
            i = j;
            continue;
        }
        if (c == '"' || c == '\'') {
            const char q = c;
            std::string v;
            size_t j = i + 1;
            while (j < s.size() && s[j] != q && s[j] != '\n') {
                if (s[j] == '\\' && j + 1 < s.size()) {
                    char e = s[j + 1];
                    // Only \n and \t are translated; any other escaped character stands for
                    // itself, which gives the right text for \" and \\.
                    v += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    j += 2;
                } else {
                    v += s[j++];
                }
            }
            if (q == '"') out.push_back({Tok::Str, v, line});
            else out.push_back({Tok::Other, v, line});
            i = j + 1;
            continue;
        }
        if (c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            out.push_back({Tok::Punct, "::", line});
            i += 2;
            continue;
        }
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '>') {
            out.push_back({Tok::Punct, "->", line});
            i += 2;
            continue;
        }
        // "++" and "+=" stay whole so that they are not read as the '+' of a chain: in s +=
        // "a.png" the chain starts at the literal.
        if (c == '+' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '=')) {
            out.push_back({Tok::Punct, s.substr(i, 2), line});
            i += 2;
            continue;
        }
        out.push_back({Tok::Punct, std::string(1, c), line});
        ++i;
    }
    // Adjacent literals are one literal.
    std::vector<Token> merged;
    // The compiler joins "gfx/" "a.png" into one string, so the tokens are joined too, and the
    // result keeps the line of the first piece.
    for (auto& t : out) {
        if (t.type == Tok::Str && !merged.empty() && merged.back().type == Tok::Str) merged.back().text += t.text;
        else merged.push_back(t);
    }
    return merged;
}

bool isOpen(const Token& t) { return t.type == Tok::Punct && (t.text == "(" || t.text == "[" || t.text == "{"); }
bool isClose(const Token& t) { return t.type == Tok::Punct && (t.text == ")" || t.text == "]" || t.text == "}"); }

// End (exclusive) of the balanced group that opens at i.
size_t skipGroup(const std::vector<Token>& t, size_t i) {
    // The three bracket kinds share one depth count. A group that is never closed runs to the end
    // of the tokens.
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (isOpen(t[i])) ++depth;
        else if (isClose(t[i]) && --depth == 0) return i + 1;
    }
    return t.size();
}

// The result of parseOperand; end is the index after the operand, and an end equal to the start
// tells the caller that there were no tokens left.
struct Operand {
    size_t end = 0;
    bool literal = false;
    std::string text; // literal text, or the identifier for a plain name
};

// One operand of a '+' chain starting at i: a literal, a name with member access and calls, or
// a parenthesised group.
Operand parseOperand(const std::vector<Token>& t, size_t i) {
    Operand op;
    if (i >= t.size()) {
        op.end = i;
        return op;
    }
    if (t[i].type == Tok::Str) {
        op.end = i + 1;
        op.literal = true;
        op.text = t[i].text;
        return op;
    }
    // Walks over names, joiners and bracket groups. For scene->assetPrefix the last identifier is
    // assetPrefix, which is the text chainAt compares, whatever object it is reached through.
    size_t j = i;
    std::string lastIdent;
    bool any = false;
    while (j < t.size()) {
        if (t[j].type == Tok::Ident) {
            lastIdent = t[j].text;
            ++j;
            any = true;
        } else if (t[j].type == Tok::Punct && (t[j].text == "::" || t[j].text == "." || t[j].text == "->")) {
            ++j;
        } else if (t[j].type == Tok::Punct && (t[j].text == "(" || t[j].text == "[")) {
            size_t end = skipGroup(t, j);
            // std::string("x") and ("x") stand for the literal itself.
            if (end == j + 3 && t[j + 1].type == Tok::Str &&
                (!any || lastIdent == "string" || lastIdent == "basic_string")) {
                op.literal = true;
                op.text = t[j + 1].text;
            } else {
                // A later call undoes an earlier literal: std::string("x") counts as "x", but
                // after a further .substr(1) the value is no longer known.
                op.literal = false;
            }
            j = end;
            any = true;
        } else if (t[j].type == Tok::Other && !any) {
            ++j;
            any = true;
            break;
        } else {
            break;
        }
    }
    // When nothing fits, one token is still consumed, so a chain cannot stall on an unexpected
    // one.
    op.end = any ? j : i + 1;
    if (!op.literal) op.text = lastIdent;
    return op;
}

// Turns each printf conversion into '*' and "%%" into '%': "robot_%02d.png" becomes "robot_*.png".
// A '%' that starts no conversion is kept, as in "50%.png".
std::string printfToGlob(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 1 < s.size()) {
            if (s[i + 1] == '%') {
                r += '%';
                ++i;
                continue;
            }
            // Steps over flags, width, precision and length modifiers to reach the conversion
            // letter.
            size_t j = i + 1;
            while (j < s.size() && std::strchr("0123456789.-+ #lhzjt", s[j])) ++j;
            if (j < s.size() && std::strchr("diouxXsfgeEc", s[j])) {
                r += '*';
                i = j;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

// Neighbouring unknown parts give a single star: "a" + x + y becomes "a*".
void addStar(std::string& p) {
    if (p.empty() || p.back() != '*') p += '*';
}

// Ignores case in s only, so e must be given in lower case.
bool endsWith(const std::string& s, const std::string& e) {
    if (s.size() < e.size()) return false;
    for (size_t i = 0; i < e.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - e.size() + i])) != e[i]) return false;
    return true;
}

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// Decides the kind by extension first and by folder second, so "sfx/list.json" is Data and
// "particles/fire.plist" is Image. The "splash/sfx/" test has to come before the wider "splash/"
// one. When it returns false, kind is left unset.
bool classify(const std::string& p, RefKind& kind) {
    // Web addresses and text of several lines are not resource names.
    if (p.find("://") != std::string::npos || p.find('\n') != std::string::npos) return false;
    if (!p.empty() && p.back() == '/') return false; // a folder prefix on its own
    if (endsWith(p, ".png") || endsWith(p, ".plist")) kind = RefKind::Image;
    else if (endsWith(p, ".ogg")) kind = RefKind::Sound;
    else if (endsWith(p, ".ttf") || endsWith(p, ".otf")) kind = RefKind::Font;
    else if (endsWith(p, ".json") || endsWith(p, ".atlas")) kind = RefKind::Data;
    else if (startsWith(p, "sfx/") || startsWith(p, "splash/sfx/")) kind = RefKind::Sound;
    else if (startsWith(p, "spine/")) kind = RefKind::Skeleton;
    else if (startsWith(p, "internal/") || startsWith(p, "splash/") || startsWith(p, "fonts/") ||
             startsWith(p, "gfx/") || startsWith(p, "particles/"))
        kind = RefKind::Data;
    else return false;
    return true;
}

} // namespace

std::vector<ResourceRef> scanSource(const std::string& code) {
    const std::vector<Token> t = lex(code);
    std::vector<ResourceRef> refs;
    static const char* skeletonCalls[] = {"createSkeletonByDataName", "preloadSkeletonData", "initSkeletonByDataName",
                                          "getPreloadedSkeletonDataByName"};
    std::vector<bool> used(t.size(), false);
    // Builds the pattern of the '+' chain that starts at token i and sets end to the token after
    // it. With n a variable, "Robot" + n + ".png" gives "Robot*.png", and assetPrefix + "bg.png"
    // gives "@SCENE@/bg.png".
    auto chainAt = [&](size_t i, std::string& pattern, bool& hasLiteral, size_t& end) {
        pattern.clear();
        hasLiteral = false;
        size_t j = i;
        while (true) {
            Operand op = parseOperand(t, j);
            if (op.end <= j) break;
            if (op.literal) {
                hasLiteral = true;
                pattern += op.text.find('%') != std::string::npos ? printfToGlob(op.text) : op.text;
                // Marks the whole operand, so the literal inside std::string("x") is not reported
                // a second time by the later pass.
                for (size_t k = j; k < op.end; ++k) used[k] = true;
            } else if (op.text == "assetPrefix" || op.text == "_assetPrefix" || op.text == "m_assetPrefix") {
                pattern += "@SCENE@/";
            } else {
                addStar(pattern);
            }
            j = op.end;
            if (j < t.size() && t[j].type == Tok::Punct && t[j].text == "+") ++j;
            else break;
        }
        end = j;
    };
    // Skeleton names: the first argument of the skeleton calls.
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].type != Tok::Ident || t[i + 1].text != "(") continue;
        bool call = false;
        for (const char* n : skeletonCalls) call = call || t[i].text == n;
        if (!call) continue;
        std::string pattern;
        bool hasLiteral;
        size_t end;
        chainAt(i + 2, pattern, hasLiteral, end);
        // The chain must be the entire argument and hold a literal, which leaves out declarations
        // and plain variables. No classify here: the call itself gives the kind, and such names
        // may have neither extension nor folder.
        if (hasLiteral && end < t.size() && (t[end].text == "," || t[end].text == ")"))
            refs.push_back({RefKind::Skeleton, pattern, t[i].line});
    }
    // Every other literal, with its '+' chain.
    for (size_t i = 0; i < t.size(); ++i) {
        if (used[i] || t[i].type != Tok::Str) continue;
        // Walk back to the start of the chain this literal belongs to.
        size_t start = i;
        // Goes left one operand per round, so that in name + ".png" the chain starts at name and
        // the pattern is "*.png" rather than a bare ".png".
        while (start >= 2 && t[start - 1].type == Tok::Punct && t[start - 1].text == "+") {
            // Find the operand that ends right before the '+'.
            size_t k = start - 2;
            if (isClose(t[k])) {
                int depth = 0;
                // Goes back to the bracket that opens this group; the loop below then adds the
                // name in front, so for file(n) + ".png" the operand starts at file.
                while (true) {
                    if (isClose(t[k])) ++depth;
                    else if (isOpen(t[k]) && --depth == 0) break;
                    if (k == 0) break;
                    --k;
                }
            }
            while (k >= 1 && (t[k - 1].type == Tok::Ident || t[k - 1].text == "::" || t[k - 1].text == "." ||
                              t[k - 1].text == "->")) {
                // Two identifiers in a row are not one operand: in return name + ".png" the walk
                // stops at name and leaves the keyword out.
                if (t[k].type == Tok::Ident && t[k - 1].type == Tok::Ident) break;
                --k;
            }
            start = k;
        }
        std::string pattern;
        bool hasLiteral;
        size_t end;
        chainAt(start, pattern, hasLiteral, end);
        if (!hasLiteral) {
            used[i] = true;
            continue;
        }
        RefKind kind;
        if (classify(pattern, kind)) refs.push_back({kind, pattern, t[i].line});
    }
    return refs;
}

std::vector<std::string> folderLiterals(const std::string& code) {
    std::vector<std::string> r;
    // Looks at single literals, not chains, and leaves out a lone "/", anything of 80 characters
    // or more, and text with spaces.
    for (const auto& t : lex(code))
        if (t.type == Tok::Str && t.text.size() > 1 && t.text.size() < 80 && t.text.back() == '/' &&
            t.text.find("://") == std::string::npos && t.text.find(' ') == std::string::npos)
            r.push_back(t.text);
    return r;
}

} // namespace restool
