#pragma once
// A real read error part-way through one file, for the readers' tests. The test executable is
// linked with `--wrap=fread`: every fread of the code under test goes through here. Once armed
// for a path, the first read of that file that returns data swaps the stream's descriptor for
// one on a folder, so the stream's next read fails in the C library (EISDIR) and sets its error
// flag, as a disk or a storage card failing under the reader would.
#include <string>

namespace readfault {

// Arms the fault for the file at `path` (matched by device and inode, whatever name opens it).
void armAfterFirstChunk(const std::string& path);
void disarm();
// How many streams the fault has broken since the last arm.
int fired();

} // namespace readfault
