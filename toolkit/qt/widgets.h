// The Qt widgets behind the controls and forms; they paint what their peer hands them and pass
// pointer, key and close events on through callbacks, deciding nothing themselves.
#pragma once

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QStaticText>
#include <QWidget>
#include <functional>

#include "toolkit/graphics.h"
#include "toolkit/widgetset.h"

// The Qt font that stands in for a font name of the layouts, at the same pixel height.
QFont QtFont(const TFont& Font);

class TImageWidget : public QWidget {
 public:
  TImageWidget(QWidget* Parent, TPointerEvents Events);
  // The bitmap shown, stretched over the widget; null shows the parent through it.
  void SetBitmap(const TBitmap* Bitmap);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  TPointerEvents Events_;
  const TBitmap* Bitmap_ = nullptr;
};

// A label that lays its text out once per change of caption, font or width and then only draws
// it: the status line is repainted after every rendered column.
class TLabelWidget : public QLabel {
 public:
  TLabelWidget(QWidget* Parent, std::function<void()> Painted);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  std::function<void()> Painted_;
  QStaticText Layout_;
  QFont LayoutFont_;
};

class TShapeWidget : public QWidget {
 public:
  explicit TShapeWidget(QWidget* Parent);

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

class TPanelWidget : public QFrame {
 public:
  explicit TPanelWidget(QWidget* Parent);

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

class TFormWidget : public QWidget {
 public:
  explicit TFormWidget(TFormEvents Events);
  // Places the window's frame in the middle of the screen. The frame's size is known only once
  // the window manager has framed the window, so it is placed again then.
  void CentreOnScreen();
  // A key, or a mouse side button, before the control with the focus: true when the form took it.
  bool PreviewKey(std::uint16_t Key, TShiftState Shift) { return Events_.KeyPreview(Key, Shift); }

 protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void Centre();
  TFormEvents Events_;
  bool CentringPending_ = false;
  QMargins CentredWith_;
};
