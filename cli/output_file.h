// A picture file that is written whole or not at all: the bytes go to a temporary file beside
// it, which takes its name only once everything is written; an unfinished temporary file is
// removed. What the bytes hold is left to the encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/byte_sink.h"

// "cannot write 'NAME': " and the system's reason.
class TFileError : public std::runtime_error {
 public:
  TFileError(const std::string& Name, int Error);
};

class TOutputFile final : public TByteSink {
 public:
  // Creates the temporary file ".NAME.XXXXXX" in Name's folder, so that a missing or read-only
  // folder is reported before any work. A symbolic link is followed, so that the file it names
  // is replaced and the link kept. Where Name is something other than a file (a device such as
  // /dev/null, a pipe), the bytes go straight to it, with nothing to replace. Throws TFileError.
  explicit TOutputFile(std::string Name);
  // Removes the temporary file unless Commit succeeded.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Throws TFileError.
  void Write(const std::uint8_t* Data, std::size_t Size) override;

  // Writes out what is buffered, makes it durable and closes the file. Throws TFileError.
  void Complete();

  // Completes the file if need be and renames the temporary file over the file's name. Throws
  // TFileError, the file's name then left as it was.
  void Commit();

  // Empty when the bytes go straight to Name.
  const std::string& TemporaryName() const { return Temporary_; }

 private:
  void Flush();
  void Fail(int Error);
  void Close();

  std::string Name_;
  std::string Target_;     // the file that Commit replaces: Name_, or where its link leads
  std::string Temporary_;  // empty when writing to Target_ directly
  int Fd_ = -1;
  bool Committed_ = false;
  std::vector<std::uint8_t> Buffer_;
};
