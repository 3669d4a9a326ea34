/*
 * Catches the X11 close request for one window in the native event stream, before Qt handles it,
 * and asks a callback whether to swallow it. The constructor looks up the two atoms that name the
 * request and installs the filter only when there is an X11 connection and both atoms exist; the
 * destructor removes it. Each xcb event is checked for a 32-bit client message to the watched
 * window whose type and first word are those atoms.
 */
#include "close_request_watch.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kelvora {

namespace {

// XCB_ATOM_NONE when the server does not know the name.
xcb_atom_t existingAtom(xcb_connection_t* connection, const char* name) {
    // Only-if-exists is set, so an unknown name creates no atom.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply) atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

CloseRequestWatch::CloseRequestWatch(const QWidget* window, std::function<bool()> closeTaker)
    : watched(window), takeClose(std::move(closeTaker)) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    protocolsAtom = existingAtom(connection, "WM_PROTOCOLS");
    deleteWindowAtom = existingAtom(connection, "WM_DELETE_WINDOW");
    if (protocolsAtom != XCB_ATOM_NONE && deleteWindowAtom != XCB_ATOM_NONE) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

CloseRequestWatch::~CloseRequestWatch() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CloseRequestWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message || !isCloseRequest(message)) return false;
    return takeClose();
}

bool CloseRequestWatch::isCloseRequest(const void* event) const {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // The top bit marks events sent by another client; masking it lets such a client message
    // match.
    if ((generic->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(event);
    const WId window = watched->internalWinId();
    return window != 0 && client->window == window && client->format == 32 && client->type == protocolsAtom &&
           client->data.data32[0] == deleteWindowAtom;
}

}  // namespace kelvora
