// The run-time conversions between numbers and text and the exception types that handlers raise;
// showing an exception is left to the application object.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// The base of every error the program raises; its message is what the error box shows.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& Message) : std::runtime_error(Message) {}
  std::string Message() const { return what(); }
};

// A text that does not read as a number.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A floating-point result outside the double range.
class EOverflow : public Exception {
 public:
  EOverflow() : Exception("Floating point overflow") {}
};

// A file that cannot be created.
class EFCreateError : public Exception {
 public:
  using Exception::Exception;
};

// A write to a file stream that failed part-way.
class EWriteError : public Exception {
 public:
  EWriteError() : Exception("Stream write error") {}
};

std::string IntToStr(std::int64_t Value);

// Reads Text by the integer rules of the iteration limit; raises EConvertError otherwise.
std::int32_t StrToInt(const std::string& Text);

// The edit-box form of a double, with the decimal separator of the user's regional settings.
std::string FloatToStr(double Value);

// The decimal separator of the user's regional settings, "." when they give none. The application
// object sets it from the window system when it starts; before that it is ".".
std::string DecimalSeparator();
void SetDecimalSeparator(const std::string& Separator);
