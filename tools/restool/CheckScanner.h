#pragma once
// Finds the resource names a C++ source asks for: string literals that look like resource
// names, joined with the pieces they are concatenated with ("PilihRobot" + n + ".png" becomes
// the pattern "PilihRobot*.png"; printf conversions such as %d become "*"; the scene's
// `assetPrefix` becomes the scene's asset folder), and the first argument of the skeleton
// creation calls.
#include <string>
#include <vector>

namespace restool {

enum class RefKind { Image, Sound, Font, Skeleton, Data };

struct ResourceRef {
    RefKind kind = RefKind::Image;
    std::string pattern; // '*' where the code fills something in; "@SCENE@/" for the asset prefix
    int line = 0;
};

std::vector<ResourceRef> scanSource(const std::string& code);

// Folder literals of a source ("splash/", "hd_gfx/", "TKB0700_SceneStep2Sirkuit/"): a bare
// name in the same source may live under them.
std::vector<std::string> folderLiterals(const std::string& code);

} // namespace restool
