/*
 * Turns the text of a promotion list into units for the caller. Size, syntax and outer shape are
 * tested first, so a refused list adds nothing; after that, elements are read one by one and a
 * flawed one does not spoil the rest.
 */
#include "Classes/crossads/CrossAdsList.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "engine/base/Log.h"

bool readCrossAdsList(const std::string& json, std::vector<CrossAdsUnit>& out) {
    if (json.size() > crossads::kMaxListBytes) {
        eng::log("ZELTOLOG | CROSS ADS - list refused: %zu bytes (limit %zu)", json.size(), crossads::kMaxListBytes);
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
    // The end test must come first, since a missing member has no value to inspect.
    if (ads == doc.MemberEnd() || !ads->value.IsArray() || ads->value.Empty()) return false;
    const auto& units = ads->value.GetArray();
    if (units.Size() > crossads::kMaxUnits)
        eng::log("ZELTOLOG | CROSS ADS - list has %u units; only the first %zu are used", units.Size(),
                 crossads::kMaxUnits);
    size_t taken = 0;
    for (const auto& unit : units) {
        if (taken == crossads::kMaxUnits) break;
        // Counts elements looked at, not units added: if 10 of the first 100 are not objects, 90
        // units result.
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
        // Appends; units already in the caller's vector stay.
        out.push_back(std::move(ad));
    }
    return true;
}
