// The About box: a modal window with the logo, a description of how to use the program and one
// button that closes it; it has no logic beyond its layout and its background.
#pragma once

#include "toolkit/controls.h"
#include "toolkit/forms.h"

class TAboutBox : public TForm {
 public:
  explicit TAboutBox(TComponent* Owner);

  TPanel* Panel1;
  TImage* ProgramIcon;
  TLabel* Version;
  TButton* OKButton;

  void FormPaint(TObject* Sender);

 private:
  void LoadLayout();
};

extern TAboutBox* AboutBox;
