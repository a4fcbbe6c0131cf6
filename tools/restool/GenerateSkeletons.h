#pragma once
// Skeletons in the Spine JSON format (3.8 style) with a classic .atlas file and its page PNG.
//
// A skeleton recipe lists its "parts" (or names a shared "partset"): each part is a picture (a
// manifest image by name, or an inline image recipe), a position in skeleton coordinates (y up,
// origin where the game places the skeleton), a "role" (body, head, top, eye, lid, mouth,
// arm_l, arm_r, leg, prop, title, sign, misc) and optionally a pivot. The generator makes one
// bone and one slot per part, bones "root" and "hip", any extra "bones", the "default" skin and
// the named "skins" (copies of the default skin), and one animation per entry of "animations",
// built from a named motion ("idle", "assemble", "jump", "wave", ...) applied by role.
#include <string>

#include <rapidjson/document.h>

namespace restool {

class Manifest;

// Writes <root>/<out>.json, .atlas and .png.
bool generateSkeleton(const Manifest& manifest, const rapidjson::Value& recipe, const std::string& root,
                      std::string& error);

} // namespace restool
