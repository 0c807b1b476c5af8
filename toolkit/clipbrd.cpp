/*
 * Forwards clipboard text to the widget set; Clipboard returns one function-local static.
 */
#include "toolkit/clipbrd.h"

#include "toolkit/widgetset.h"

std::string TClipboard::AsText() const {
  return widgetset::ClipboardText();
}

void TClipboard::SetAsText(const std::string& Text) {
  widgetset::SetClipboardText(Text);
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}
