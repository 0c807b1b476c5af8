// Runs the window tests inside one application object on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/float_env.h"
#include "toolkit/forms.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  SetFloatEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  TApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
