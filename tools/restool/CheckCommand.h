#pragma once
// `restool check --manifest FILE --classes DIR [--content DIR]`: every resource name that the
// game's code under DIR asks for must be made by the manifest (a name built from a pattern must
// be covered by a template of the manifest), and, with --content, every file of the manifest
// must exist in the generated content. Prints what is missing and exits with 1 when anything is.
#include <string>
#include <vector>

namespace restool {
class Manifest;

struct CheckProblem {
    std::string what;  // the resource name or pattern
    std::string where; // file:line, or the manifest item
};

// The names of the sources under classesDir that the manifest does not make.
std::vector<CheckProblem> checkClasses(const Manifest& manifest, const std::string& classesDir);
// The manifest's files that are missing under contentDir.
std::vector<CheckProblem> checkContent(const Manifest& manifest, const std::string& contentDir);
} // namespace restool

int restoolCheck(int argc, char** argv);
