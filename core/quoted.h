// A word as every message quotes it: between single quotes, as given.
#pragma once

#include <string>
#include <string_view>

inline std::string Quoted(std::string_view Word) {
  std::string quoted(1, '\'');
  quoted.append(Word);
  quoted += '\'';
  return quoted;
}
