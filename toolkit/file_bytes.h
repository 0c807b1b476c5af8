// Writes a file's bytes with the program's file errors; what the bytes hold is left to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Creates (or empties) FileName and writes Bytes into it. Raises EFCreateError ("Cannot create
// file " and the name) when the file cannot be created and EWriteError when a write fails
// part-way; the file is closed in every case, and a partly written file stays.
void WriteFileBytes(const std::string& FileName, const std::vector<std::uint8_t>& Bytes);
