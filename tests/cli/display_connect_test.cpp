// Whether a display opens: a Wayland socket that someone listens on, and none otherwise; an X11
// display that no server answers.
#include "cli/display_connect.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/scratch_directory.h"
#include "tests/support/unused_display.h"

namespace {
TDisplay Wayland(const std::string& Socket) {
  return {TDisplay::TKind::Wayland, "wayland-9", "WAYLAND_DISPLAY", Socket};
}

// A Unix socket bound at Path, listening while it lives.
class TListener {
 public:
  explicit TListener(const std::string& Path) : Fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, Path.c_str(), sizeof address.sun_path - 1);
    Bound_ = ::bind(Fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(Fd_, 4) == 0;
  }
  ~TListener() { ::close(Fd_); }
  bool Bound() const { return Bound_; }

 private:
  int Fd_;
  bool Bound_ = false;
};

TEST(DisplayOpens, AWaylandSocketOpensOnlyWhileSomeoneListens) {
  const TScratchDirectory folder("ostrilo-display");
  const std::string socket = (folder.Path() / "wayland-9").string();
  EXPECT_FALSE(DisplayOpens(Wayland(socket)));  // no file there
  {
    const TListener listener(socket);
    ASSERT_TRUE(listener.Bound());
    EXPECT_TRUE(DisplayOpens(Wayland(socket)));
  }
  EXPECT_FALSE(DisplayOpens(Wayland(socket)));  // the file is left, nobody listens
  EXPECT_FALSE(DisplayOpens(Wayland("")));      // no runtime folder to find it in
  EXPECT_FALSE(DisplayOpens(Wayland("/" + std::string(200, 'w'))));  // longer than a socket's
}

TEST(DisplayOpens, AnX11DisplayWithoutAServerDoesNot) {
  EXPECT_FALSE(DisplayOpens({TDisplay::TKind::X11, UnusedX11Display(), "DISPLAY", ""}));
  EXPECT_FALSE(DisplayOpens({TDisplay::TKind::X11, "", "DISPLAY", ""}));
}
}  // namespace
