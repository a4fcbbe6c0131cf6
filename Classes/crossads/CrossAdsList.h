#pragma once
// Reads the cross-promotion list: {"ads":[{"id_unit":int,"name_unit":string,"url_image":string}]}.
// A member of the wrong type counts as absent; an element that is not an object is skipped.
#include <string>
#include <vector>

struct CrossAdsUnit {
    int id = 0;
    std::string name;
    std::string urlImage;  // empty when absent
};

// False (and nothing added) for text that is not JSON, has no "ads" array, or an empty one.
bool readCrossAdsList(const std::string& json, std::vector<CrossAdsUnit>& out);
