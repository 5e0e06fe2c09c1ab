/*
 * Puts the skip-taskbar and skip-pager states into a window's _NET_WM_STATE property through the X
 * connection Qt already holds, and reads that property back. Both public functions first check
 * that Qt runs on the xcb platform and do nothing otherwise. apply takes one of two routes: for a
 * window that is not yet mapped it rewrites the property itself, merging the two states into
 * whatever is already there; for a mapped window it asks the window manager with a client message
 * sent to the root window. Atoms are interned anew on every call.
 */
#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "controls/SkipTaskbarHint.h"

namespace tavio::controls {
namespace {

// xcb hands back replies allocated with malloc, so the unique_ptrs below release them with free.
struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};

xcb_connection_t* connection() {
  // On Wayland or any other platform there is no X connection, and the null result makes both
  // public functions return at once.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// only_if_exists is 0, so the server creates the atom if needed; without a reply the result is
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Reads up to 1024 32-bit items; a missing property, or one of another type or format, gives an
// empty list.
std::vector<xcb_atom_t> windowStates(xcb_connection_t* connection, xcb_window_t window,
                                     xcb_atom_t stateAtom) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, window, stateAtom, XCB_ATOM_ATOM, 0, 1024);
  std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(
      xcb_get_property_reply(connection, cookie, nullptr));
  if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) return {};
  const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The length comes back in bytes, so 8 bytes make two atoms.
  const int count =
      xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
  return std::vector<xcb_atom_t>(values, values + count);
}

}  // namespace

void SkipTaskbarHint::apply(QWidget& window) {
  xcb_connection_t* x = connection();
  if (!x) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t state = atom(x, "_NET_WM_STATE");
  const xcb_atom_t hints[] = {atom(x, "_NET_WM_STATE_SKIP_TASKBAR"),
                              atom(x, "_NET_WM_STATE_SKIP_PAGER")};
  if (!window.isVisible()) {
    // A withdrawn window carries its own state; Qt merges it with its own hints when mapping.
    std::vector<xcb_atom_t> states = windowStates(x, id, state);
    for (xcb_atom_t hint : hints) {
      // Each state is added only when missing, so repeated applies never grow the list with
      // duplicates.
      if (std::find(states.begin(), states.end(), hint) == states.end()) states.push_back(hint);
    }
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
  } else {
    // A mapped window asks the window manager (EWMH: 1 = add, source 1 = application).
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = state;
    message.data.data32[0] = 1;
    message.data.data32[1] = hints[0];
    message.data.data32[2] = hints[1];
    message.data.data32[3] = 1;
    // The substructure masks on the root window are what lets the window manager intercept the
    // request.
    xcb_send_event(x, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  }
  // Without the flush the requests could sit in xcb's buffer until some later call.
  xcb_flush(x);
}

// Checks only the skip-taskbar state; skip-pager is not looked at.
bool SkipTaskbarHint::isApplied(QWidget& window) {
  xcb_connection_t* x = connection();
  if (!x) return false;
  const std::vector<xcb_atom_t> states =
      windowStates(x, static_cast<xcb_window_t>(window.winId()), atom(x, "_NET_WM_STATE"));
  return std::find(states.begin(), states.end(), atom(x, "_NET_WM_STATE_SKIP_TASKBAR")) !=
         states.end();
}

}  // namespace tavio::controls
