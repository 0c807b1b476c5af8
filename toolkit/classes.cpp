/*
 * Each component appends itself to its owner's list; destruction deletes its own children, then
 * leaves its owner's list.
 */
#include "toolkit/classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* Owner) : Owner_(Owner) {
  if (Owner_ != nullptr) Owner_->Components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (Owner_ != nullptr) {
    auto& siblings = Owner_->Components_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TComponent::DestroyComponents() {
  while (!Components_.empty()) delete Components_.back();  // each removes itself
}
