// Writes a file's bytes with the program's file errors; what the bytes hold is left to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes Bytes into a new file that takes the name FileName only once it is complete and
// replaces any file of that name in one step (toolkit/output_file.h). Raises EFCreateError
// ("Cannot create file " and the name) when the file cannot be created, or FileName names a file
// that the user may not write, and EWriteError when a write fails part-way (a full disk); either
// way the file of that name is left as it was, and nothing else stays behind.
void WriteFileBytes(const std::string& FileName, const std::vector<std::uint8_t>& Bytes);
