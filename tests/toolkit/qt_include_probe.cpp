// Built only by the test that the window layer's boundary holds: outside the backend, Qt's
// headers are not on the include path, so this include must fail.
#include <QWidget>

#include "toolkit/forms.h"

int QtIncludeProbe() {
  return 0;
}
