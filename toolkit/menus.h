// Pop-up menus: items with captions and click handlers, shown at a point of the screen.
#pragma once

#include <string>
#include <vector>

#include "toolkit/classes.h"
#include "toolkit/graphics.h"

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* Owner) : TComponent(Owner) {}
  std::string Caption;
  bool Enabled = true;
  TNotifyEvent OnClick;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* Owner) : TComponent(Owner) {}
  void Add(TMenuItem* Item) { Items_.push_back(Item); }
  const std::vector<TMenuItem*>& Items() const { return Items_; }

  // Runs OnPopup, shows the items at a point of the screen and, once one is chosen, runs its
  // OnClick; returns when the menu is closed. Called from a handler, whose dispatch also shows
  // what the item's handler raises.
  void Popup(TPoint Where);
  TNotifyEvent OnPopup;

 private:
  std::vector<TMenuItem*> Items_;
};
