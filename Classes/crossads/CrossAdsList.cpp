#include "Classes/crossads/CrossAdsList.h"

#include <rapidjson/document.h>

bool readCrossAdsList(const std::string& json, std::vector<CrossAdsUnit>& out) {
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) return false;
    auto ads = doc.FindMember("ads");
    if (ads == doc.MemberEnd() || !ads->value.IsArray() || ads->value.Empty()) return false;
    for (const auto& unit : ads->value.GetArray()) {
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
