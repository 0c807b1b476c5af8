#include "cli/display_connect.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>

namespace {
bool X11Opens(const std::string& Name) {
  // Without a name libxcb would read DISPLAY, which the name may have come in place of.
  if (Name.empty()) return false;
  xcb_connection_t* connection = xcb_connect(Name.c_str(), nullptr);
  const bool opened = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opened;
}

// libwayland-client's own connect is this one call on the socket, but it prints its errors
// itself and would take a WAYLAND_SOCKET that Qt needs; so the socket is tried directly.
bool WaylandOpens(const std::string& Socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (Socket.empty() || Socket.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, Socket.c_str(), Socket.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool opened =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return opened;
}
}  // namespace

bool DisplayOpens(const TDisplay& Display) {
  return Display.Kind == TDisplay::TKind::X11 ? X11Opens(Display.Name)
                                              : WaylandOpens(Display.Socket);
}
