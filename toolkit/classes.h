// The base classes of the window layer: owned components, the event types that handlers take
// and the binding of a handler method to an event; what an event means is left to the controls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

// Owns the components created with it as owner and destroys them, latest first, with itself.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return Owner_; }
  std::string Name;

 protected:
  void DestroyComponents();

 private:
  TComponent* Owner_;
  std::vector<TComponent*> Components_;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

struct TShiftState {
  bool Shift = false, Alt = false, Ctrl = false;
  bool Left = false, Right = false, Middle = false;
};

// Key codes of the keys the program tells apart, as the window system's virtual keys number them.
inline constexpr std::uint16_t VK_ESCAPE = 0x1B;
inline constexpr std::uint16_t VK_LEFT = 0x25;
inline constexpr std::uint16_t VK_RIGHT = 0x27;
// Letter keys are numbered by their capital letter.
inline constexpr std::uint16_t VK_C = 'C';
inline constexpr std::uint16_t VK_V = 'V';
// A keyboard's Back and Forward keys, and the mouse's side buttons, which the window system
// reports as the same commands.
inline constexpr std::uint16_t VK_BROWSER_BACK = 0xA6;
inline constexpr std::uint16_t VK_BROWSER_FORWARD = 0xA7;

using TNotifyEvent = std::function<void(TObject* Sender)>;
// A handler that takes the key sets Key to 0, and the key goes no further.
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Binds a handler method of a form to an event.
template <class TOwner, class... TArgs>
std::function<void(TArgs...)> Method(TOwner* Object, void (TOwner::*Handler)(TArgs...)) {
  return [Object, Handler](TArgs... Args) { (Object->*Handler)(Args...); };
}

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };
