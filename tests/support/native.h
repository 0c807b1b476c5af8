// The Qt widgets behind the toolkit's controls and forms, for the test support that drives the
// windows through Qt as the window system would. The program itself never reaches past the
// toolkit's own API.
#pragma once

class QWidget;
class TControl;
class TForm;

QWidget* NativeWidget(const TControl* Control);
QWidget* NativeWidget(const TForm* Form);
