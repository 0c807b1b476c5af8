// The main window's fixed layout: every control with its place, settings and handlers.
#include "ui/Main.h"
#include "ui/resources.h"

namespace {
// Each table entry points at one of these, so they are namespace-scope constants that exist before
// LoadLayout runs and for the whole run; WindowFont is also the window's own font.
const TFont WindowFont{"MS Sans Serif", 11, false, clWindowText};
const TFont SilverLabelFont{"System", 16, true, clSilver};
const TFont RedLabelFont{"System", 13, true, clRed};
const TFont StatusFont{"System", 13, true, clAqua};
const TFont LimitFont{"System", 16, true, clWindowText};
const TFont MagnificationFont{"System", 13, true, clWindowText};

struct TLabelLayout {
  // A pointer to a member of the window: the loop stores each new control through it into the
  // named field, so one loop fills every field the table lists.
  TLabel* TMainForm::*Control;
  int Left, Top, Width, Height;
  const char* Caption;
  const TFont* Font;
};

struct TEditLayout {
  TEdit* TMainForm::*Control;
  int Left, Top, Width, Height, TabOrder;
  const TFont* Font;
  const char* Text;
};

struct TButtonLayout {
  TButton* TMainForm::*Control;
  const char* Caption;
  int Left, Top, Width, Height, TabOrder;
  const char* Hint;
  // The handler as a member function; Method binds it to the window when the button is made.
  void (TMainForm::*OnClick)(TObject*);
};

// Drawing order of the controls without a window of their own: a later one lies over an earlier.
const TLabelLayout Labels[] = {
    {&TMainForm::Label1, 412, 12, 65, 16, "左下角坐标", &SilverLabelFont},
    {&TMainForm::Label2, 412, 88, 65, 16, "右上角坐标", &SilverLabelFont},
    {&TMainForm::Label3, 412, 168, 65, 16, "迭代次数：", &SilverLabelFont},
    {&TMainForm::Label4, 412, 192, 185, 41, "次数越大，细节越多，但速度越慢，推荐值  1000",
     &SilverLabelFont},
    {&TMainForm::Label5, 408, 36, 17, 16, "X=", &RedLabelFont},
    {&TMainForm::Label6, 408, 64, 18, 16, "Y=", &RedLabelFont},
    {&TMainForm::Label7, 408, 112, 17, 16, "X=", &RedLabelFont},
    {&TMainForm::Label8, 408, 140, 18, 16, "Y=", &RedLabelFont},
    {&TMainForm::STS, 408, 384, 185, 16, "", &StatusFont},
    {&TMainForm::Label9, 412, 240, 65, 16, "放大倍数：", &SilverLabelFont},
};

// Tab orders run 0 to 4 here, 5 to 7 in Buttons, 8 in MagnificationEdit and 9 and 10 in
// ExitButtons, the same order LoadLayout creates them in. Edit3 starts at 1000, the value Label4
// recommends.
const TEditLayout Edits[] = {
    {&TMainForm::Edit1, 428, 32, 161, 21, 0, &WindowFont, ""},
    {&TMainForm::Edit2, 428, 60, 161, 21, 1, &WindowFont, ""},
    {&TMainForm::Edit3, 488, 164, 101, 21, 2, &LimitFont, "1000"},
    {&TMainForm::Edit4, 428, 108, 161, 21, 3, &WindowFont, ""},
    {&TMainForm::Edit5, 428, 136, 161, 21, 4, &WindowFont, ""},
};

const TButtonLayout Buttons[] = {
    {&TMainForm::Reset, "Reset", 412, 296, 57, 21, 5, "恢复原始图形", &TMainForm::ResetClick},
    {&TMainForm::Zoom, "Zoom", 472, 296, 57, 21, 6, "放大选定区域", &TMainForm::ZoomClick},
    {&TMainForm::Save, "Save", 532, 296, 57, 21, 7, "保存图片到磁盘", &TMainForm::SaveClick},
};

const TEditLayout MagnificationEdit{&TMainForm::Edit6,  412, 260, 177, 21, 8,
                                    &MagnificationFont, ""};

const TButtonLayout ExitButtons[] = {
    {&TMainForm::About, "About", 416, 328, 81, 25, 9, nullptr, &TMainForm::AboutClick},
    {&TMainForm::Exit, "Exit", 504, 328, 81, 25, 10, nullptr, &TMainForm::ExitClick},
};
}  // namespace

void TMainForm::LoadLayout() {
  SetCaption("Ostrilo");
  SetFont(WindowFont);
  SetClientSize(599, 407);
  SetColor(clBlack);
  SetMinimizeBox(true);
  SetVisible(true);
  SetIcon(MainIcon);

  Image1 = new TImage(this);
  Image1->Name = "Image1";
  Image1->SetBounds(4, 4, 400, 400);
  Image1->SetHint("按住左键拖动鼠标选中放大区");
  Image1->OnMouseDown = Method(this, &TMainForm::Image1MouseDown);
  Image1->OnMouseMove = Method(this, &TMainForm::Image1MouseMove);
  Image1->OnMouseUp = Method(this, &TMainForm::Image1MouseUp);

  for (const TLabelLayout& l : Labels) {
    TLabel* label = new TLabel(this);
    this->*l.Control = label;
    label->SetFont(*l.Font);
    label->SetBounds(l.Left, l.Top, l.Width, l.Height);
    label->SetCaption(l.Caption);
  }
  // With AutoSize off the bounds are applied again, so each label keeps the table's fixed box
  // rather than one fitted to its caption; Label4's text wraps within 185 pixels across and 41
  // high.
  Label4->SetAutoSize(false);
  Label4->SetWordWrap(true);
  Label4->SetBounds(412, 192, 185, 41);
  STS->SetAutoSize(false);
  STS->SetBounds(408, 384, 185, 16);
  // Opaque on black, so the status line's box is filled behind each text instead of showing what
  // lies under it.
  STS->SetTransparent(false, clBlack);

  Shape1 = new TShape(this);
  Shape1->Name = "Shape1";
  // A 1 x 1 dot at the origin; while Band_ is empty the band stays where this puts it.
  Shape1->SetBounds(0, 0, 1, 1);

  // Used for the Edits table and for the lone MagnificationEdit, so every edit is built alike.
  auto addEdit = [this](const TEditLayout& e) {
    TEdit* edit = new TEdit(this);
    this->*e.Control = edit;
    edit->SetFont(*e.Font);
    edit->SetBounds(e.Left, e.Top, e.Width, e.Height);
    edit->SetTabOrder(e.TabOrder);
    edit->SetText(e.Text);
  };
  auto addButton = [this](const TButtonLayout& b) {
    TButton* button = new TButton(this);
    this->*b.Control = button;
    button->SetCaption(b.Caption);
    button->SetBounds(b.Left, b.Top, b.Width, b.Height);
    button->SetTabOrder(b.TabOrder);
    // About and Exit give no hint, so SetHint is skipped for them.
    if (b.Hint != nullptr) button->SetHint(b.Hint);
    button->OnClick = Method(this, b.OnClick);
  };
  for (const TEditLayout& e : Edits) addEdit(e);
  for (const TButtonLayout& b : Buttons) addButton(b);
  addEdit(MagnificationEdit);
  for (const TButtonLayout& b : ExitButtons) addButton(b);

  // The picture's right-click menu: a view as text, copied and pasted.
  PopupMenu1 = new TPopupMenu(this);
  CopyView = new TMenuItem(PopupMenu1);
  CopyView->Caption = "Copy view";
  CopyView->OnClick = Method(this, &TMainForm::CopyViewClick);
  PasteView = new TMenuItem(PopupMenu1);
  PasteView->Caption = "Paste view";
  PasteView->OnClick = Method(this, &TMainForm::PasteViewClick);
  PopupMenu1->Add(CopyView);
  PopupMenu1->Add(PasteView);
  // Checked each time the menu opens: Copy view works only once the shown square has a positive
  // side, and RegionSize is still 0 before the first render.
  PopupMenu1->OnPopup = [this](TObject*) { CopyView->Enabled = RegionSize > 0; };

  // Reset holds the focus at start.
  SetActiveControl(Reset);
  OnCreate = Method(this, &TMainForm::FormCreate);
  OnPaint = Method(this, &TMainForm::FormPaint);
  // Back and forward act wherever the focus is.
  SetKeyPreview(true);
  OnKeyDown = Method(this, &TMainForm::FormKeyDown);
}
