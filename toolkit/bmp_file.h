// Writes a picture as an uncompressed 24-bit Windows BMP file; choosing the name is left to the
// caller.
#pragma once

#include <string>

class QImage;

// Creates (or empties) FileName and writes the picture into it, bottom row first. Raises
// EFCreateError when the file cannot be created and EWriteError when a write fails part-way; the
// file is closed in every case, and a partly written file stays.
void WriteBmpFile(const QImage& Picture, const std::string& FileName);
