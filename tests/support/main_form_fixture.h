// A fresh main window and About box for each test, created as the entry routine creates them.
#pragma once

#include <gtest/gtest.h>

#include "core/escape.h"
#include "core/region.h"
#include "tests/support/testkit.h"
#include "toolkit/forms.h"
#include "ui/Main.h"
#include "ui/about.h"

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->CreateForm(MainForm);
    Application->CreateForm(AboutBox);
    testkit::ProcessEvents();
  }
  void TearDown() override {
    Application->ReleaseForm(AboutBox);
    Application->ReleaseForm(MainForm);
    AboutBox = nullptr;
    MainForm = nullptr;
  }

  // Renders the default region by a click on Reset.
  void ClickReset() { testkit::Click(MainForm->Reset); }

  std::vector<std::string> EditTexts() const {
    return {MainForm->Edit1->Text(), MainForm->Edit2->Text(), MainForm->Edit4->Text(),
            MainForm->Edit5->Text(), MainForm->Edit6->Text()};
  }

  std::vector<bool> ButtonStates() const {
    return {MainForm->Reset->Enabled(), MainForm->Zoom->Enabled(), MainForm->Save->Enabled(),
            MainForm->About->Enabled(), MainForm->Exit->Enabled()};
  }

  // The picture that PixelColour gives over Region at Limit, sampled every Step pixels, compared
  // with the picture control's bitmap; returns the number of differing pixels.
  static int PixelsDifferingFromCore(const TRegion& Region, std::int32_t Limit, int Step = 1) {
    const testkit::TPicture shown = testkit::BitmapOf(MainForm->Image1);
    int differing = 0;
    for (int c = 0; c < PictureSize; c += Step) {
      const double x = PlaneX(Region, c);
      for (int r = 0; r < PictureSize; r += Step) {
        if (shown.At(c, r) != PixelColour(x, PlaneY(Region, r), Limit)) ++differing;
      }
    }
    return differing;
  }
};
