/*
 * Shows a pop-up menu's items through the widget set, then runs the chosen enabled item's OnClick.
 */
#include "toolkit/menus.h"

#include "toolkit/widgetset.h"

void TPopupMenu::Popup(TPoint Where) {
  // This runs first, so any changes OnPopup makes to captions and Enabled are shown.
  if (OnPopup) OnPopup(this);
  std::vector<TMenuEntry> entries;
  for (const TMenuItem* item : Items_) entries.push_back({item->Caption, item->Enabled});
  const int chosen = widgetset::PopupMenu(entries, Where);
  if (chosen < 0 || chosen >= int(Items_.size())) return;
  TMenuItem* item = Items_[std::size_t(chosen)];
  if (item->Enabled && item->OnClick) item->OnClick(item);
}
