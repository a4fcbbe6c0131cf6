#pragma once
// File and process helpers of the generator.
#include <string>
#include <vector>

namespace restool {

bool makeParentDirs(const std::string& path, std::string& error);
bool makeDirs(const std::string& dir, std::string& error);
bool renameInto(const std::string& tmp, const std::string& path, std::string& error);
bool fileExists(const std::string& path);
bool readFile(const std::string& path, std::string& data);
bool writeFileAtomic(const std::string& path, const std::string& data, std::string& error);
bool copyFileAtomic(const std::string& from, const std::string& to, std::string& error);
// Runs a program with the given arguments (no shell), its output discarded unless it fails;
// returns true on exit status 0. stderrText receives what the program wrote to stderr.
bool runProgram(const std::vector<std::string>& argv, std::string& stderrText);
// A scratch file name unique to this process and thread, in the folder of `near`.
std::string scratchName(const std::string& near, const std::string& suffix);

} // namespace restool
