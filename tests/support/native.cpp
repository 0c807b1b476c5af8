/*
 * Fetches the Peer_ of a control or form through TNativeAccess and passes it to QtWidgetOf, which
 * gives the Qt widget behind it.
 */
#include "tests/support/native.h"

#include "toolkit/forms.h"
#include "toolkit/qt/peers.h"

class TNativeAccess {
 public:
  static const TWidgetPeer* Peer(const TControl* Control) { return Control->Peer_.get(); }
  static const TWidgetPeer* Peer(const TForm* Form) { return Form->Peer_.get(); }
};

QWidget* NativeWidget(const TControl* Control) {
  return QtWidgetOf(TNativeAccess::Peer(Control));
}

QWidget* NativeWidget(const TForm* Form) {
  return QtWidgetOf(TNativeAccess::Peer(Form));
}
