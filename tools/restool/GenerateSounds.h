#pragma once
// Sounds made with sox (effects and music, Ogg Vorbis) and narration spoken by espeak-ng.
//
// A sound item has "sox": the effect arguments of one `sox -n` run (":" chains effects one
// after another), or "melody": {"notes": "C4 E4 - G4", "beat": s, "voice": "pluck",
// "bass": "C3 G2", "bassbeat": s, "repeat": n}; a voice item has "name", "id" and "en" texts.
#include <string>

#include <rapidjson/document.h>

namespace restool {

bool generateSound(const rapidjson::Value& recipe, const std::string& root, std::string& error);
bool generateVoice(const rapidjson::Value& recipe, const std::string& root, std::string& error);
// Copies the first existing "sources" file to the item's output.
bool generateFont(const rapidjson::Value& recipe, const std::string& root, std::string& error,
                  std::string* chosenSource = nullptr);
// The font file a font item would copy ("" when none of its sources exists).
std::string fontSource(const rapidjson::Value& recipe);

} // namespace restool
