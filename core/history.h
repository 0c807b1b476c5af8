// The views shown in one run, kept as a web browser keeps the pages it showed: a list with a
// current entry, going back and forward through it. Rendering a view, and deciding when one
// counts as shown, is left to the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/region.h"

struct TShownView {
  TRegion Region;
  std::int32_t IterLimit;
};

inline bool operator==(const TShownView& A, const TShownView& B) {
  return A.Region.X == B.Region.X && A.Region.Y == B.Region.Y && A.Region.Size == B.Region.Size &&
         A.IterLimit == B.IterLimit;
}

class THistory {
 public:
  // A view just shown becomes the current entry; the entries ahead of the old current one are
  // dropped. The current view shown again (a render of the same square at the same limit) adds
  // nothing, as reloading a page does not.
  void Add(const TShownView& View) {
    if (Current_ < Views_.size() && Views_[Current_] == View) return;
    if (!Views_.empty()) Views_.resize(Current_ + 1);
    Views_.push_back(View);
    Current_ = Views_.size() - 1;
  }

  // Moves to the entry before (or after) the current one and returns it; nothing at either end.
  std::optional<TShownView> Back() {
    if (Views_.empty() || Current_ == 0) return std::nullopt;
    return Views_[--Current_];
  }
  std::optional<TShownView> Forward() {
    if (Current_ + 1 >= Views_.size()) return std::nullopt;
    return Views_[++Current_];
  }

  std::size_t Size() const { return Views_.size(); }
  // The index of the current entry; 0 when the history is empty.
  std::size_t Current() const { return Current_; }

 private:
  std::vector<TShownView> Views_;
  std::size_t Current_ = 0;
};
