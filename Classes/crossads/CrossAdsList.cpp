#include "Classes/crossads/CrossAdsList.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "engine/base/Log.h"

bool readCrossAdsList(const std::string& json, std::vector<CrossAdsUnit>& out) {
    if (json.size() > crossads::kMaxListBytes) {
        eng::log("ZELTOLOG | CROSS ADS - list refused: %zu bytes (limit %zu)", json.size(), crossads::kMaxListBytes);
        return false;
    }
    // The text must be one JSON document and nothing else. The parser would take a NUL byte for
    // the end of the text (ignoring what follows), and it skips each byte of a byte-order mark on
    // its own (so "\xEF{", "\xEF\xBB{" or "\xBF{" would pass): both are refused here; a whole
    // UTF-8 mark is allowed.
    const size_t nul = json.find('\0');
    if (nul != std::string::npos) {
        eng::log("ZELTOLOG | CROSS ADS - list refused: a NUL byte at %zu", nul);
        return false;
    }
    const bool bom = json.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const unsigned char first = json.empty() ? 0 : static_cast<unsigned char>(json[0]);
    if (!bom && (first == 0xEF || first == 0xBB || first == 0xBF)) {
        eng::log("ZELTOLOG | CROSS ADS - list refused: a partial byte-order mark");
        return false;
    }
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(json.c_str(), json.size());
    if (doc.HasParseError()) {
        eng::log("ZELTOLOG | CROSS ADS - list is not JSON: %s at %zu", rapidjson::GetParseError_En(doc.GetParseError()),
                 doc.GetErrorOffset());
        return false;
    }
    if (!doc.IsObject()) return false;
    auto ads = doc.FindMember("ads");
    if (ads == doc.MemberEnd() || !ads->value.IsArray() || ads->value.Empty()) return false;
    const auto& units = ads->value.GetArray();
    if (units.Size() > crossads::kMaxUnits)
        eng::log("ZELTOLOG | CROSS ADS - list has %u units; only the first %zu are used", units.Size(),
                 crossads::kMaxUnits);
    size_t taken = 0;
    for (const auto& unit : units) {
        if (taken == crossads::kMaxUnits) break;
        ++taken;
        if (!unit.IsObject()) continue;
        CrossAdsUnit ad;
        auto id = unit.FindMember("id_unit");
        if (id != unit.MemberEnd() && id->value.IsInt()) ad.id = id->value.GetInt();
        auto name = unit.FindMember("name_unit");
        if (name != unit.MemberEnd() && name->value.IsString())
            ad.name.assign(name->value.GetString(), name->value.GetStringLength());
        auto url = unit.FindMember("url_image");
        if (url != unit.MemberEnd() && url->value.IsString())
            ad.urlImage.assign(url->value.GetString(), url->value.GetStringLength());
        out.push_back(std::move(ad));
    }
    return true;
}
