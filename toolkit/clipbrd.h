// The system clipboard, as text.
#pragma once

#include <string>

class TClipboard {
 public:
  // The clipboard's text; empty when it holds none.
  std::string AsText() const;
  void SetAsText(const std::string& Text);
};

// The one clipboard of the program.
TClipboard* Clipboard();
