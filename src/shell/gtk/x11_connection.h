#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>

struct _XDisplay;

namespace tarnwick::shell::gtk {

// A connection of our own to the X server that DISPLAY names, apart from GDK's. The server's
// errors for its requests never reach the process's X error handler (whose default ends the
// process, and GDK's only warns): they wait in the connection until `Use::sync` reports them.
// Thread-safe: every Xlib call on the connection is made inside one `Use` at a time.
class X11Connection {
 public:
  // Fails when there is no X display to connect to.
  static std::expected<std::shared_ptr<X11Connection>, std::string> open();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;
  ~X11Connection();

  // The connection held by one caller until destroyed.
  class Use {
   public:
    _XDisplay* display() const { return connection_->display_; }
    // Waits until the server has handled every request sent so far. The error code of the first
    // that failed since the last call (BadAccess, BadWindow, ...), or 0 when none did.
    int sync();
    // The error code of the first request that failed since the last call, without a round trip:
    // for requests already answered.
    int take_error();

   private:
    friend class X11Connection;
    explicit Use(X11Connection& connection);
    std::unique_lock<std::mutex> lock_;
    X11Connection* connection_;
  };

  Use use() { return Use(*this); }
  // The socket the server's events arrive on.
  int fd() const { return fd_; }

  struct ErrorSlot {
    int first_error = 0;  // guarded by the connection's mutex
  };

 private:
  explicit X11Connection(_XDisplay* display);

  std::mutex mutex_;
  _XDisplay* display_;
  int fd_;
  ErrorSlot errors_;
};

}  // namespace tarnwick::shell::gtk
