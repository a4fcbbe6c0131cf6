/*
 * Builds sound, narration and font files from JSON recipes by running sox and espeak-ng as child
 * programs. Recipe values are turned into argument lists, the tools write scratch files, and the
 * sound or voice result is renamed onto its final path once every step has succeeded, so a failed
 * run leaves an earlier output as it was. A melody is rendered as separate lead and bass tracks
 * before the mix. Fonts are not generated but copied from the first source that exists.
 */
#include "GenerateSounds.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "GenerateFiles.h"

namespace restool {

namespace {

using Value = rapidjson::Value;

// A missing key and a value of the wrong type both give the default, without an error. The value
// passed in must be a JSON object, since FindMember requires one.
std::string str(const Value& v, const char* key, const std::string& def = "") {
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString()) : def;
}

double num(const Value& v, const char* key, double def) {
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsNumber() ? it->value.GetDouble() : def;
}

// Splits on whitespace with no quoting, so a single sox argument or note cannot contain a space.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> r;
    std::istringstream in(s);
    for (std::string w; in >> w;) r.push_back(w);
    return r;
}

// Fixed notation with three decimals, so 0.25 becomes "0.250" and no exponent reaches sox.
std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}

// sox -R keeps the output identical from run to run (fixed seeds, no time stamps).
std::vector<std::string> soxHead(const std::string& out) {
    return {"sox", "-R", "-n", "-r", "22050", "-c", "1", out};
}

bool run(const std::vector<std::string>& args, std::string& error) {
    std::string err;
    if (runProgram(args, err)) return true;
    error = args[0] + " failed";
    if (!err.empty()) error += ": " + err.substr(0, 400);
    return false;
}

// Effect chains that play the notes one after another; "-" is a rest.
std::vector<std::string> noteChain(const std::vector<std::string>& notes, double beat, const std::string& voice,
                                   double gainDb) {
    // Each note becomes its own synth chain. With a beat of 1 the fade arguments are "0 1.000
    // 0.350": no fade-in, and a fade-out over the last 0.35 s.
    std::vector<std::string> a;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (i) a.push_back(":");
        if (notes[i] == "-") {
            // A rest is a muted tone of full beat length, which keeps the following notes in time.
            a.insert(a.end(), {"synth", fmt(beat), "sine", "20", "vol", "0"});
        } else {
            a.insert(a.end(), {"synth", fmt(beat), voice, notes[i], "fade", "0", fmt(beat), fmt(beat * 0.35), "gain",
                               fmt(gainDb)});
        }
    }
    return a;
}

} // namespace

bool generateSound(const Value& recipe, const std::string& root, std::string& error) {
    const std::string out = root + "/" + str(recipe, "out");
    if (!makeParentDirs(out, error)) return false;
    // The suffix matters because sox picks the output format from the file extension.
    const std::string tmp = scratchName(out, ".ogg");
    // "sox" wins when a recipe has both kinds. Its words go after the output name, where sox
    // expects effects.
    if (recipe.HasMember("sox")) {
        std::vector<std::string> args = soxHead(tmp);
        for (const auto& w : words(str(recipe, "sox"))) args.push_back(w);
        if (!run(args, error)) return false;
        return renameInto(tmp, out, error);
    }
    if (recipe.HasMember("melody") && recipe["melody"].IsObject()) {
        const Value& m = recipe["melody"];
        const double beat = num(m, "beat", 0.25);
        const std::string lead = scratchName(out, "-lead.wav"), bass = scratchName(out, "-bass.wav");
        std::vector<std::string> args = {"sox", "-R", "-n", "-r", "22050", "-c", "1", lead};
        auto chain = noteChain(words(str(m, "notes")), beat, str(m, "voice", "pluck"), -4);
        args.insert(args.end(), chain.begin(), chain.end());
        if (!run(args, error)) return false;
        std::vector<std::string> mix = {"sox", "-R", "-m", lead};
        // A bass note lasts four lead beats unless "bassbeat" says otherwise: a beat of 0.25 gives
        // 1 s. Its gain of -9 dB keeps it below the lead at -4 dB.
        if (m.HasMember("bass")) {
            args = {"sox", "-R", "-n", "-r", "22050", "-c", "1", bass};
            chain = noteChain(words(str(m, "bass")), num(m, "bassbeat", beat * 4), str(m, "bassvoice", "triangle"), -9);
            args.insert(args.end(), chain.begin(), chain.end());
            if (!run(args, error)) {
                std::remove(lead.c_str());
                return false;
            }
            mix.push_back(bass);
        } else {
            // Mixing with -m needs at least two inputs, so a lone lead is passed through as a
            // plain conversion.
            mix = {"sox", "-R", lead};
        }
        mix.push_back(tmp);
        const int repeat = static_cast<int>(num(m, "repeat", 1));
        // The sox effect counts extra plays, so a "repeat" of 3 becomes "repeat 2", and 1 or less
        // adds nothing.
        if (repeat > 1) mix.insert(mix.end(), {"repeat", std::to_string(repeat - 1)});
        mix.insert(mix.end(), {"norm", "-3"});
        bool ok = run(mix, error);
        // Both tracks are removed whether or not the mix worked. Without a bass the second call
        // finds no file, and its result is ignored.
        std::remove(lead.c_str());
        std::remove(bass.c_str());
        if (!ok) return false;
        return renameInto(tmp, out, error);
    }
    error = "a sound needs \"sox\" or \"melody\"";
    return false;
}

// Makes one file per language and stops at the first failure, so the first language may already be
// in place when the second fails. "pitch" and "speed" are read as JSON strings; a JSON number
// gives the default.
bool generateVoice(const Value& recipe, const std::string& root, std::string& error) {
    const std::string name = str(recipe, "name");
    struct Lang {
        const char* folder;
        const char* voice;
        const char* key;
    };
    for (const Lang& l : {Lang{"sfx/voices_id/", "id", "id"}, Lang{"sfx/voices_en/", "en-us", "en"}}) {
        const std::string out = root + "/" + l.folder + name + ".ogg";
        if (!makeParentDirs(out, error)) return false;
        const std::string wav = scratchName(out, ".wav"), tmp = scratchName(out, ".ogg");
        // A bright, friendly voice: higher pitch, a little slower than the default.
        if (!run({"espeak-ng", "-v", l.voice, "-p", str(recipe, "pitch", "70"), "-s", str(recipe, "speed", "145"), "-w", wav,
                  str(recipe, l.key)},
                 error))
            return false;
        // Converts the speech to 22050 Hz mono like the other sounds and sets its peak to -2 dB.
        bool ok = run({"sox", "-R", wav, "-r", "22050", "-c", "1", tmp, "norm", "-2"}, error);
        std::remove(wav.c_str());
        if (!ok || !renameInto(tmp, out, error)) return false;
    }
    return true;
}

// The order of "sources" is the order of preference. Entries that are not strings are skipped, and
// paths are used as written, without the root.
std::string fontSource(const Value& recipe) {
    if (!recipe.HasMember("sources") || !recipe["sources"].IsArray()) return "";
    for (const auto& s : recipe["sources"].GetArray())
        if (s.IsString() && fileExists(s.GetString())) return s.GetString();
    return "";
}

bool generateFont(const Value& recipe, const std::string& root, std::string& error, std::string* chosen) {
    const std::string src = fontSource(recipe);
    if (src.empty()) {
        error = "none of the font's sources is installed (see scripts/install-deps.sh)";
        return false;
    }
    // Set before the copy, so the caller learns the source even if copying fails.
    if (chosen) *chosen = src;
    return copyFileAtomic(src, root + "/" + str(recipe, "out"), error);
}

} // namespace restool
