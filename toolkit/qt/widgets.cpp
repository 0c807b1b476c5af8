#include "toolkit/qt/widgets.h"

#include <QCloseEvent>
#include <QGlyphRun>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "toolkit/qt/qt_colour.h"

namespace {
// Families that stand in for the layouts' font names and can show the Chinese texts.
QStringList FamiliesFor(const std::string& Name) {
  if (Name == "System") return {"WenQuanYi Zen Hei", "Noto Sans CJK SC", "DejaVu Sans"};
  if (Name == "宋体") return {"AR PL UMing CN", "AR PL SungtiL GB", "WenQuanYi Zen Hei"};
  return {"DejaVu Sans", "WenQuanYi Zen Hei"};
}

TShiftState ShiftOf(const QMouseEvent* Event) {
  TShiftState s;
  const Qt::KeyboardModifiers m = Event->modifiers();
  s.Shift = m & Qt::ShiftModifier;
  s.Ctrl = m & Qt::ControlModifier;
  s.Alt = m & Qt::AltModifier;
  const Qt::MouseButtons b = Event->buttons();
  s.Left = b & Qt::LeftButton;
  s.Right = b & Qt::RightButton;
  s.Middle = b & Qt::MiddleButton;
  return s;
}

bool ButtonOf(const QMouseEvent* Event, TMouseButton& Button) {
  switch (Event->button()) {
    case Qt::LeftButton:
      Button = TMouseButton::mbLeft;
      return true;
    case Qt::RightButton:
      Button = TMouseButton::mbRight;
      return true;
    case Qt::MiddleButton:
      Button = TMouseButton::mbMiddle;
      return true;
    default:
      return false;
  }
}

// Pointer positions in picture pixels; positions left of or above the picture are negative.
int PixelOf(qreal Coordinate) {
  return static_cast<int>(std::floor(Coordinate));
}

bool IsPlainAscii(const QString& Text) {
  for (QChar c : Text) {
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  }
  return true;
}

constexpr QRgb BevelShadow = 0xFF808080;
constexpr QRgb BevelHighlight = 0xFFFFFFFF;
}  // namespace

QFont QtFont(const TFont& Font) {
  QFont f;
  f.setFamilies(FamiliesFor(Font.Name));
  f.setPixelSize(Font.Height);
  f.setBold(Font.Bold);
  // The system font of the layouts is a bitmap font: its stand-in is drawn without smoothing,
  // crisp like the original and cheap enough to repaint after every rendered column.
  if (Font.Name == "System") f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

TImageWidget::TImageWidget(QWidget* Parent, TPointerEvents Events)
    : QWidget(Parent), Events_(std::move(Events)) {
  setMouseTracking(true);
}

void TImageWidget::SetBitmap(const TBitmap* Bitmap) {
  Bitmap_ = Bitmap;
  // A picture with a bitmap covers its whole rectangle, so the window need not paint beneath it;
  // that keeps the update after each rendered column down to the column itself.
  setAttribute(Qt::WA_OpaquePaintEvent, Bitmap_ != nullptr);
  update();
}

void TImageWidget::paintEvent(QPaintEvent*) {
  if (Bitmap_ == nullptr) return;  // no picture yet: the window shows through
  // The bitmap's pixels are already in the screen's 32-bit order: Qt reads them in place.
  const QImage view(reinterpret_cast<const uchar*>(Bitmap_->Pixels()), Bitmap_->Width(),
                    Bitmap_->Height(), qsizetype(Bitmap_->Width()) * 4, QImage::Format_RGB32);
  QPainter painter(this);
  // On a scaled display the bitmap is shown enlarged pixel for pixel, without smoothing.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(rect(), view);
}

void TImageWidget::mousePressEvent(QMouseEvent* Event) {
  TMouseButton button;
  if (!ButtonOf(Event, button)) return;
  Events_.Down(button, ShiftOf(Event), PixelOf(Event->position().x()),
               PixelOf(Event->position().y()));
}

void TImageWidget::mouseMoveEvent(QMouseEvent* Event) {
  Events_.Move(ShiftOf(Event), PixelOf(Event->position().x()), PixelOf(Event->position().y()));
}

void TImageWidget::mouseReleaseEvent(QMouseEvent* Event) {
  TMouseButton button;
  if (!ButtonOf(Event, button)) return;
  Events_.Up(button, ShiftOf(Event), PixelOf(Event->position().x()),
             PixelOf(Event->position().y()));
}

TLabelWidget::TLabelWidget(QWidget* Parent, std::function<void()> Painted)
    : QLabel(Parent), Painted_(std::move(Painted)) {
  Layout_.setTextFormat(Qt::PlainText);
  Layout_.setPerformanceHint(QStaticText::AggressiveCaching);
}

void TLabelWidget::paintEvent(QPaintEvent*) {
  Painted_();
  if (!wordWrap() && IsPlainAscii(text())) {
    // Latin text on one line needs no shaping: its glyphs are looked up and placed directly,
    // which keeps the status line cheap to repaint.
    const QRawFont raw = QRawFont::fromFont(font());
    const QList<quint32> glyphs = raw.glyphIndexesForString(text());
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    QPointF pen(0, raw.ascent());
    for (const QPointF& advance : advances) {
      positions.push_back(pen);
      pen += advance;
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawGlyphRun(QPointF(0, 0), run);
    return;
  }
  const qreal width = wordWrap() ? qreal(this->width()) : -1;
  if (Layout_.text() != text() || Layout_.textWidth() != width || LayoutFont_ != font()) {
    Layout_.setText(text());
    Layout_.setTextWidth(width);
    LayoutFont_ = font();
    Layout_.prepare(QTransform(), LayoutFont_);
  }
  QPainter painter(this);
  painter.setFont(LayoutFont_);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawStaticText(0, 0, Layout_);
}

TShapeWidget::TShapeWidget(QWidget* Parent) : QWidget(Parent) {
  // The band only outlines; presses inside it belong to the picture beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShapeWidget::paintEvent(QPaintEvent*) {
  // A dotted outline, every other pixel white, starting with the corner at the top left.
  QPainter painter(this);
  const int w = width(), h = height();
  int step = 0;
  auto dot = [&](int x, int y) {
    if (step++ % 2 == 0) painter.fillRect(x, y, 1, 1, Qt::white);
  };
  for (int x = 0; x < w; ++x) dot(x, 0);
  for (int y = 1; y < h; ++y) dot(w - 1, y);
  for (int x = w - 2; x >= 0 && h > 1; --x) dot(x, h - 1);
  for (int y = h - 2; y >= 1 && w > 1; --y) dot(0, y);
}

TPanelWidget::TPanelWidget(QWidget* Parent) : QFrame(Parent) {}

void TPanelWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  painter.fillRect(rect(), Qt::black);
  // Outer bevel lowered (shadow above and left), inner bevel raised (highlight above and left).
  auto bevel = [&](int inset, QRgb topLeft, QRgb bottomRight) {
    painter.fillRect(inset, inset, w - 2 * inset, 1, QColor(topLeft));
    painter.fillRect(inset, inset, 1, h - 2 * inset, QColor(topLeft));
    painter.fillRect(inset, h - 1 - inset, w - 2 * inset, 1, QColor(bottomRight));
    painter.fillRect(w - 1 - inset, inset, 1, h - 2 * inset, QColor(bottomRight));
  };
  bevel(0, BevelShadow, BevelHighlight);
  bevel(1, BevelHighlight, BevelShadow);
}

namespace {
// A window's surface while it paints, as the canvas draws on it.
class TPainterDevice : public TPaintDevice {
 public:
  explicit TPainterDevice(QPainter& Painter) : Painter_(Painter) {}
  void FillRect(const TRect& Area, TColor Colour) override {
    Painter_.fillRect(Area.Left, Area.Top, Area.Width, Area.Height, QtColour(Colour));
  }

 private:
  QPainter& Painter_;
};
}  // namespace

TFormWidget::TFormWidget(TFormEvents Events) : QWidget(nullptr), Events_(std::move(Events)) {}

void TFormWidget::CentreOnScreen() {
  winId();  // the native window tells the size of its frame
  Centre();
  CentringPending_ = true;
}

void TFormWidget::Centre() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  CentredWith_ = windowHandle()->frameMargins();
  const int outerWidth = width() + CentredWith_.left() + CentredWith_.right();
  const int outerHeight = height() + CentredWith_.top() + CentredWith_.bottom();
  const QRect area = screen->geometry();
  const QPoint frame(area.left() + std::max(0, (area.width() - outerWidth) / 2),
                     area.top() + std::max(0, (area.height() - outerHeight) / 2));
  if (CentredWith_.isNull()) {
    move(frame);  // not framed yet: frame and client start at the same point
  } else {
    // Framed: the client's own position, which the window manager takes as it stands. Moving
    // the widget instead would leave Qt to tell frame from client, which it sometimes gets wrong
    // while the frame is still new.
    windowHandle()->setPosition(frame + QPoint(CentredWith_.left(), CentredWith_.top()));
  }
}

bool TFormWidget::event(QEvent* Event) {
  // The window manager reports the frame some time after it has framed the window; by the time
  // the window is shown, activated or moved, it is usually known.
  const QEvent::Type type = Event->type();
  if (CentringPending_ && (type == QEvent::Move || type == QEvent::Show || type == QEvent::Paint ||
                           type == QEvent::WindowActivate)) {
    const QMargins frame = windowHandle()->frameMargins();
    if (!frame.isNull() && frame != CentredWith_) {
      CentringPending_ = false;
      Centre();
    }
  }
  return QWidget::event(Event);
}

void TFormWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TPainterDevice device(painter);
  TCanvas canvas(&device);
  Events_.Paint(canvas);
}

void TFormWidget::keyPressEvent(QKeyEvent* Event) {
  const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
  if (enter && Event->modifiers() == Qt::NoModifier) {
    Events_.EnterKey();
    return;
  }
  QWidget::keyPressEvent(Event);
}

void TFormWidget::closeEvent(QCloseEvent* Event) {
  if (Events_.CloseRequest()) {
    Event->accept();
  } else {
    Event->ignore();
  }
}
