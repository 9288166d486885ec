#include "shell/gtk/x11_connection.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

#include <cstdlib>

namespace tarnwick::shell::gtk {

namespace {

// The slot is the connection's member, not the list's to free.
int keep_slot(XExtData*) { return 0; }

X11Connection::ErrorSlot* slot_of(Display* display) {
  XEDataObject object;
  object.display = display;
  for (XExtData* data = *XEHeadOfExtensionList(object); data; data = data->next) {
    if (data->free_private == &keep_slot) {
      return reinterpret_cast<X11Connection::ErrorSlot*>(data->private_data);
    }
  }
  return nullptr;
}

// Called by Xlib for every error of this connection before any error handler: keeping the first
// and answering False drops it there.
Bool keep_error(Display* display, XErrorEvent* error, xError*) {
  if (auto* slot = slot_of(display); slot && slot->first_error == 0) {
    slot->first_error = error->error_code;
  }
  return False;
}

}  // namespace

std::expected<std::shared_ptr<X11Connection>, std::string> X11Connection::open() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return std::unexpected(std::string("no X display (DISPLAY is not set)"));
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::unexpected("cannot connect to the X display " + std::string(name));
  return std::shared_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display) : display_(display), fd_(ConnectionNumber(display)) {
  // Freed by Xlib with the connection (it calls free on the record itself).
  auto* record = static_cast<XExtData*>(std::calloc(1, sizeof(XExtData)));
  if (!record) return;
  record->number = XAddExtension(display)->extension;
  record->free_private = &keep_slot;
  record->private_data = reinterpret_cast<XPointer>(&errors_);
  XEDataObject object;
  object.display = display;
  XAddToExtensionList(XEHeadOfExtensionList(object), record);
  // Every error code, the extensions' included, goes through this table.
  for (int code = 1; code < 256; ++code) XESetWireToError(display, code, &keep_error);
}

X11Connection::~X11Connection() { XCloseDisplay(display_); }

X11Connection::Use::Use(X11Connection& connection)
    : lock_(connection.mutex_), connection_(&connection) {}

int X11Connection::Use::sync() {
  XSync(connection_->display_, False);
  return take_error();
}

int X11Connection::Use::take_error() {
  const int error = connection_->errors_.first_error;
  connection_->errors_.first_error = 0;
  return error;
}

}  // namespace tarnwick::shell::gtk
