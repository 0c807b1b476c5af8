#include "toolkit/file_bytes.h"

#include <optional>

#include "toolkit/output_file.h"
#include "toolkit/sysutils.h"

void WriteFileBytes(const std::string& FileName, const std::vector<std::uint8_t>& Bytes) {
  std::optional<TOutputFile> file;
  // The system's reason is not shown: the two texts are the program's messages for these faults.
  try {
    file.emplace(FileName);
  } catch (const TFileError&) {
    throw EFCreateError("Cannot create file " + FileName);
  }
  try {
    file->Write(Bytes.data(), Bytes.size());
    file->Commit();
  } catch (const TFileError&) {
    throw EWriteError();
  }
}
