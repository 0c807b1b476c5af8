// An X11 display name that no server on this machine answers: the first number from 99 on with no
// socket in /tmp/.X11-unix, the folder where local X servers listen.
#pragma once

#include <filesystem>
#include <string>

inline std::string UnusedX11Display() {
  int number = 99;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  std::string name(1, ':');
  name += std::to_string(number);  // appended: GCC 12 warns falsely of ":" + a temporary (105329)
  return name;
}
