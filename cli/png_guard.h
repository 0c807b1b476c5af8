// libpng's errors turned into C++ exceptions. libpng reports an error by a long jump out of its
// own code; here the jump lands in a frame that holds no C++ objects, which then throws. Its
// warnings are dropped: the files it warns about are either good enough or fail with an error.
#pragma once

#include <png.h>

#include <exception>
#include <stdexcept>
#include <string>

// libpng's message for a damaged, truncated or otherwise unreadable file, or for a picture it
// cannot write.
class TPngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be opened at all, with the system's reason: it may not exist.
class TPngFileUnopened : public TPngError {
 public:
  using TPngError::TPngError;
};

// What went wrong inside a libpng call: its message, or an exception that a callback of ours
// caught (a sink's failure to write) before asking libpng to give up.
struct TPngErrors {
  std::string Message;
  std::exception_ptr Thrown;
};

// The error and warning functions to create libpng's structures with, TPngErrors as their
// pointer.
void PngErrorFunction(png_structp Png, png_const_charp Message);
void PngWarningFunction(png_structp Png, png_const_charp Message);

namespace png_guard {
// setjmp may only be called where nothing that a long jump would skip needs destroying: this
// frame holds nothing but the call.
template <class TCall>
bool Guarded(png_structp Png, TCall& Call) {
  if (setjmp(png_jmpbuf(Png))) return false;
  Call();
  return true;
}
}  // namespace png_guard

// Runs Call, which calls libpng; throws what a callback caught, or TPngError.
template <class TCall>
void RunPng(png_structp Png, TPngErrors& Errors, TCall Call) {
  if (png_guard::Guarded(Png, Call)) return;
  if (Errors.Thrown) std::rethrow_exception(Errors.Thrown);
  throw TPngError(Errors.Message);
}
