// A file that is written whole or not at all, the command line's pictures and the window's saved
// ones: the bytes go to a temporary file in the name's folder, which takes the name only once
// everything is written; an unfinished temporary file leaves nothing behind. What the bytes hold
// is left to the encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/byte_sink.h"

struct stat;

// "cannot write 'NAME': " and the system's reason.
class TFileError : public std::runtime_error {
 public:
  TFileError(const std::string& Name, int Error);
};

// Thrown in place of a TFileError when a signal asked the work to stop: a call that the signal
// interrupted (opening a pipe that has no reader, a write that waits) or that failed because of
// it (a pipe whose reader left, a file grown past the size limit) ends the file as a stop.
class TOutputStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "stopped by a signal"; }
};

// How the bytes reach the file's name.
enum class TOutputKind {
  Unnamed,  // a temporary file without a name in the folder, linked to the name when complete:
            // a process killed on the way (SIGKILL, a power cut) leaves no trace
  Named,    // ".NAME.XXXXXX" beside the name, renamed over it when complete: for file systems
            // that have no unnamed files
  Direct,   // straight into the name: a device or a pipe, which hold nothing to replace
};

struct TOutputOptions {
  // Asked when a call is interrupted by a signal or fails; true makes it throw TOutputStopped.
  std::function<bool()> Stopped;
  // False keeps to a named temporary file, as on a file system without unnamed ones.
  bool UnnamedTemporary = true;
};

class TOutputFile final : public TByteSink {
 public:
  // Creates the temporary file in Name's folder, so that a missing or read-only folder is
  // reported before any work. A symbolic link is followed, dangling or not: the file it names
  // (a relative link read from the link's folder) is created or replaced, and the link kept.
  // Where Name is something other than a file (a device such as /dev/null, a pipe), the bytes
  // go straight to it, with nothing to replace. An existing file that the user may not write is
  // refused (as a shell's ">" refuses it); one the user may write is replaced by a file with its
  // modes, and its owner and group where the user may give them. Throws TFileError or
  // TOutputStopped.
  explicit TOutputFile(std::string Name, TOutputOptions Options = {});
  // Removes the temporary file unless Commit succeeded.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Throws TFileError or TOutputStopped.
  void Write(const std::uint8_t* Data, std::size_t Size) override;

  // Writes out what is buffered and makes it durable. Throws TFileError or TOutputStopped.
  void Complete();

  // Completes the file if need be and gives it the file's name, replacing any file of that name
  // in one step; then makes the folder's new entry durable too. Throws TFileError or
  // TOutputStopped, the file's name then left as it was, except that a folder that cannot be
  // made durable is reported (TFileError) with the picture already under its name.
  void Commit();

  TOutputKind Kind() const { return Kind_; }
  // The named temporary file; empty for the other kinds.
  const std::string& TemporaryName() const { return Temporary_; }

 private:
  void KeepOwner(const struct stat& Replaced) const;
  void OpenDirect();
  bool OpenUnnamed();
  void OpenNamed();
  void GiveUnnamedItsName();
  void SyncFolder();
  void Flush();
  bool StopRequested() const;
  bool RetryAfter(int Error) const;
  [[noreturn]] void Fail(int Error) const;
  void Discard();

  std::string Name_;
  TOutputOptions Options_;
  std::string Target_;  // the file that Commit replaces: Name_, or where its links lead
  std::string Base_;    // Target_'s last part, in Folder_
  TOutputKind Kind_ = TOutputKind::Direct;
  std::string Temporary_;
  int Folder_ = -1;              // Target_'s folder
  bool FolderReadable_ = false;  // else opened only as a path, and not synchronised
  int Fd_ = -1;
  bool Completed_ = false;
  bool Committed_ = false;
  std::vector<std::uint8_t> Buffer_;
};
