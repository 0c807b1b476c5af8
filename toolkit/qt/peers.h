// The backend's peers: each control's and form's requests carried out on its Qt widget. What a
// request means is the toolkit's; the widgets themselves are in widgets.h.
#pragma once

#include <QPointer>
#include <QWidget>

#include "toolkit/widgetset.h"

// A peer's Qt widget, for the backend and the test support.
class TQtNative {
 public:
  virtual QWidget* Widget() const = 0;

 protected:
  ~TQtNative() = default;
};

// The Qt widget behind any peer of this backend.
QWidget* QtWidgetOf(const TWidgetPeer* Peer);

// The requests every widget takes, over the widget given. The peer owns the widget, unless a
// parent widget has already taken it down with itself.
template <class TInterface>
class TQtPeer : public TInterface, public TQtNative {
 public:
  explicit TQtPeer(QWidget* Widget) : Widget_(Widget) {}
  ~TQtPeer() override { delete Widget_.data(); }

  QWidget* Widget() const override { return Widget_.data(); }

  void SetBounds(const TRect& Bounds) override {
    Widget_->setGeometry(Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height);
  }
  void SetVisible(bool Value) override { Widget_->setVisible(Value); }
  bool Showing() const override { return Widget_->isVisible(); }
  bool Enabled() const override { return Widget_->isEnabled(); }
  void SetEnabled(bool Value) override { Widget_->setEnabled(Value); }
  bool Focused() const override { return Widget_->hasFocus(); }
  void SetFocus() override { Widget_->setFocus(Qt::OtherFocusReason); }
  void SetHint(const std::string& Hint) override;
  void SetFont(const TFont& Font) override;
  void Invalidate(const TRect& Area) override {
    Widget_->update(Area.Left, Area.Top, Area.Width, Area.Height);
  }
  void Repaint(const TRect& Area) override {
    Widget_->repaint(Area.Left, Area.Top, Area.Width, Area.Height);
  }
  TPoint ClientToScreen(TPoint Point) const override {
    const QPoint global = Widget_->mapToGlobal(QPoint(Point.X, Point.Y));
    return {global.x(), global.y()};
  }

 private:
  QPointer<QWidget> Widget_;
};

// What the template's out-of-line requests do, on any widget.
void SetWidgetHint(QWidget* Widget, const std::string& Hint);
void SetWidgetFont(QWidget* Widget, const TFont& Font);

template <class TInterface>
void TQtPeer<TInterface>::SetHint(const std::string& Hint) {
  SetWidgetHint(Widget(), Hint);
}

template <class TInterface>
void TQtPeer<TInterface>::SetFont(const TFont& Font) {
  SetWidgetFont(Widget(), Font);
}
