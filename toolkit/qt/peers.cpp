/*
 * Puts the widget set's controls, forms and services on Qt: each peer class wraps one Qt widget,
 * and a control is built inside the Qt widget of its parent peer. The widgetset functions at the
 * end create the peers, and QtWidgetOf turns a peer back into its widget for parenting, tab order
 * and modal ownership. A form is a top-level TFormWidget whose window flags are rebuilt from two
 * fields whenever either changes. The rest covers hints, fonts, the decimal separator, the
 * clipboard and a pop-up menu that answers with an index.
 */
#include "toolkit/qt/peers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

#include "toolkit/qt/qt_colour.h"
#include "toolkit/qt/widgets.h"

namespace {
// Hints stay this long once they appear.
constexpr int HintDurationMs = 2500;

class TQtImagePeer : public TQtPeer<TImagePeer> {
 public:
  TQtImagePeer(QWidget* Parent, TPointerEvents Events)
      : TQtPeer(new TImageWidget(Parent, std::move(Events))) {}
  void SetBitmap(const TBitmap* Bitmap) override {
    static_cast<TImageWidget*>(Widget())->SetBitmap(Bitmap);
  }
};

class TQtLabelPeer : public TQtPeer<TLabelPeer> {
 public:
  TQtLabelPeer(QWidget* Parent, std::function<void()> Painted)
      : TQtPeer(new TLabelWidget(Parent, std::move(Painted))) {
    // Plain text, so that a caption holding markup is shown as typed; no margin, indent or
    // background, so the label covers just its text until SetOpaque asks for a background.
    QLabel* label = Label();
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(0);
    label->setAutoFillBackground(false);
  }
  void SetText(const std::string& Text) override { Label()->setText(QString::fromStdString(Text)); }
  void SetWordWrap(bool Value) override { Label()->setWordWrap(Value); }
  void SetOpaque(bool Value, TColor Background) override {
    // The colour is stored either way; Qt paints it only while auto-fill is on, so
    // SetOpaque(false, c) keeps c for a later call with true.
    Label()->setAutoFillBackground(Value);
    QPalette palette = Label()->palette();
    palette.setColor(QPalette::Window, QtColour(Background));
    Label()->setPalette(palette);
  }
  TRect TextExtent() const override {
    // Qt's preferred size for the current text and wrapping, placed at the origin: a 120 by 16
    // hint gives {0, 0, 120, 16}.
    const QSize size = Label()->sizeHint();
    return {0, 0, size.width(), size.height()};
  }
  int HeightForWidth(int Width) const override { return Label()->heightForWidth(Width); }

 private:
  QLabel* Label() const { return static_cast<QLabel*>(Widget()); }
};

class TQtEditPeer : public TQtPeer<TEditPeer> {
 public:
  explicit TQtEditPeer(QWidget* Parent) : TQtPeer(new QLineEdit(Parent)) {}
  std::string Text() const override { return Edit()->text().toStdString(); }
  void SetText(const std::string& Text) override {
    Edit()->setText(QString::fromStdString(Text));
    // setText leaves the cursor at the end; moving it to 0 shows a text longer than the field from
    // its start.
    Edit()->setCursorPosition(0);
  }

 private:
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(Widget()); }
};

class TQtButtonPeer : public TQtPeer<TButtonPeer> {
 public:
  TQtButtonPeer(QWidget* Parent, std::function<void()> Clicked) : TQtPeer(new QPushButton(Parent)) {
    auto* button = static_cast<QPushButton*>(Widget());
    // No auto-default, so a focused button does not become the one that Enter presses in a dialog.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, std::move(Clicked));
  }
  void SetText(const std::string& Text) override {
    static_cast<QPushButton*>(Widget())->setText(QString::fromStdString(Text));
  }
};

class TQtFormPeer : public TQtPeer<TFormPeer> {
 public:
  explicit TQtFormPeer(TFormEvents Events) : TQtPeer(new TFormWidget(std::move(Events))) {
    // Filled, so that the window colour SetColor puts in the palette is painted behind the
    // controls.
    Widget()->setAutoFillBackground(true);
  }
  void SetCaption(const std::string& Caption) override {
    Widget()->setWindowTitle(QString::fromStdString(Caption));
  }
  // Fixed, so the user cannot resize the form; ClientWidth and ClientHeight read the same size
  // back.
  void SetClientSize(int Width, int Height) override { Widget()->setFixedSize(Width, Height); }
  int ClientWidth() const override { return Widget()->width(); }
  int ClientHeight() const override { return Widget()->height(); }
  void SetColor(TColor Color) override {
    QPalette palette = Widget()->palette();
    palette.setColor(QPalette::Window, QtColour(Color));
    Widget()->setPalette(palette);
  }
  void SetMinimizeBox(bool Value) override {
    MinimizeBox_ = Value;
    // Qt hides a shown widget whose flags change, so a change after Show leaves the form hidden
    // until Show runs again.
    Widget()->setWindowFlags(Flags());
  }
  void SetIcon(const char* const* Xpm) override { Widget()->setWindowIcon(QIcon(QPixmap(Xpm))); }
  void CentreOnScreen() override { Form()->CentreOnScreen(); }
  void Show() override { Widget()->show(); }
  void Hide() override { Widget()->hide(); }
  void Activate() override { Widget()->activateWindow(); }
  void Close() override { Widget()->close(); }
  void SetModalOwner(TFormPeer* Owner) override {
    QWidget* owner = Owner != nullptr ? QtWidgetOf(Owner) : nullptr;
    // Only an owner turns the form into a dialog, and only once; a later null owner leaves it a
    // dialog but still makes it modal.
    if (owner != nullptr && !Dialog_) {
      Dialog_ = true;
      Widget()->setWindowFlags(Flags());
    }
    // The window stays a top-level widget of its own; its native window is the owner's
    // transient, which the window manager keeps above the owner.
    Widget()->winId();
    // winId, called just before, creates the native window; without it windowHandle could be null
    // here.
    if (owner != nullptr) Widget()->windowHandle()->setTransientParent(owner->windowHandle());
    Widget()->setWindowModality(Qt::ApplicationModal);
  }
  void SetTabOrder(const std::vector<TWidgetPeer*>& Order) override {
    // Each peer is tabbed to from the one before it; a list of fewer than two sets nothing.
    for (std::size_t i = 1; i < Order.size(); ++i) {
      QWidget::setTabOrder(QtWidgetOf(Order[i - 1]), QtWidgetOf(Order[i]));
    }
  }

 private:
  TFormWidget* Form() const { return static_cast<TFormWidget*>(Widget()); }
  // A title bar with a close box, a minimise box if asked for, and never a maximise box; the
  // size is fixed.
  Qt::WindowFlags Flags() const {
    Qt::WindowFlags flags = (Dialog_ ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    // A dialog never gets a minimise box, whatever SetMinimizeBox asked for.
    if (MinimizeBox_ && !Dialog_) flags |= Qt::WindowMinimizeButtonHint;
    return flags;
  }
  bool MinimizeBox_ = true;
  bool Dialog_ = false;
};

QWidget* ParentWidget(TWidgetPeer* Parent) {
  // A null parent peer gives a widget without a parent, which is a window of its own.
  return Parent != nullptr ? QtWidgetOf(Parent) : nullptr;
}
}  // namespace

QWidget* QtWidgetOf(const TWidgetPeer* Peer) {
  // A null peer, or one that is no TQtNative, gives null.
  const auto* native = dynamic_cast<const TQtNative*>(Peer);
  return native != nullptr ? native->Widget() : nullptr;
}

void SetWidgetHint(QWidget* Widget, const std::string& Hint) {
  Widget->setToolTip(QString::fromStdString(Hint));
  Widget->setToolTipDuration(HintDurationMs);
}

void SetWidgetFont(QWidget* Widget, const TFont& Font) {
  Widget->setFont(QtFont(Font));
  // The font colour holds while the widget is enabled; a disabled one keeps the greyed look.
  QPalette palette = Widget->palette();
  // Three roles, so the colour reaches label text, edited text and button captions alike.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, QtColour(Font.Color));
    palette.setColor(group, QPalette::Text, QtColour(Font.Color));
    palette.setColor(group, QPalette::ButtonText, QtColour(Font.Color));
  }
  Widget->setPalette(palette);
}

namespace widgetset {
std::unique_ptr<TFormPeer> CreateForm(TFormEvents Events) {
  return std::make_unique<TQtFormPeer>(std::move(Events));
}

std::unique_ptr<TImagePeer> CreateImage(TWidgetPeer* Parent, TPointerEvents Events) {
  return std::make_unique<TQtImagePeer>(ParentWidget(Parent), std::move(Events));
}

std::unique_ptr<TLabelPeer> CreateLabel(TWidgetPeer* Parent, std::function<void()> Painted) {
  return std::make_unique<TQtLabelPeer>(ParentWidget(Parent), std::move(Painted));
}

std::unique_ptr<TEditPeer> CreateEdit(TWidgetPeer* Parent) {
  return std::make_unique<TQtEditPeer>(ParentWidget(Parent));
}

std::unique_ptr<TButtonPeer> CreateButton(TWidgetPeer* Parent, std::function<void()> Clicked) {
  return std::make_unique<TQtButtonPeer>(ParentWidget(Parent), std::move(Clicked));
}

std::unique_ptr<TWidgetPeer> CreateShape(TWidgetPeer* Parent) {
  return std::make_unique<TQtPeer<TWidgetPeer>>(new TShapeWidget(ParentWidget(Parent)));
}

std::unique_ptr<TWidgetPeer> CreatePanel(TWidgetPeer* Parent) {
  auto* panel = new TPanelWidget(ParentWidget(Parent));
  // No focus, so Tab passes over the panel itself.
  panel->setFocusPolicy(Qt::NoFocus);
  return std::make_unique<TQtPeer<TWidgetPeer>>(panel);
}

std::string DecimalSeparator() {
  return QLocale::system().decimalPoint().toStdString();
}

std::string ClipboardText() {
  return QGuiApplication::clipboard()->text().toStdString();
}

void SetClipboardText(const std::string& Text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(Text));
}

int PopupMenu(const std::vector<TMenuEntry>& Items, TPoint Where) {
  QMenu menu;
  for (const TMenuEntry& item : Items) {
    menu.addAction(QString::fromStdString(item.Caption))->setEnabled(item.Enabled);
  }
  // exec runs its own event loop until the menu closes; Where is a point of the screen, and a
  // disabled entry cannot be chosen.
  const QAction* chosen = menu.exec(QPoint(Where.X, Where.Y));
  const QList<QAction*> actions = menu.actions();
  // The chosen action's place among those added is the entry's index in Items: choosing the second
  // of three gives 1, and closing with none chosen gives -1.
  return chosen != nullptr ? int(actions.indexOf(chosen)) : -1;
}
}  // namespace widgetset
