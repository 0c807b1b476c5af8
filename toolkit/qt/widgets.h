// The Qt widgets behind the controls and forms; they forward paint, pointer, key and close
// events to their owners and decide nothing themselves.
#pragma once

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QStaticText>
#include <QWidget>

#include "toolkit/controls.h"
#include "toolkit/forms.h"

// The Qt font that stands in for a font name of the layouts, at the same pixel height.
QFont QtFont(const TFont& Font);

class TImageWidget : public QWidget {
 public:
  TImageWidget(TImage* Owner, QWidget* Parent);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  TImage* Owner_;
};

// A label that lays its text out once per change of caption, font or width and then only draws
// it: the status line is repainted after every rendered column.
class TLabelWidget : public QLabel {
 public:
  TLabelWidget(TLabel* Owner, QWidget* Parent);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TLabel* Owner_;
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
  explicit TFormWidget(TForm* Owner);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  TForm* Owner_;
};
