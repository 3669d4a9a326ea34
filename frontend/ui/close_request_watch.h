// A window manager's request to close the window (WM_DELETE_WINDOW on X11),
// seen where it arrives from the X server. Qt holds such a request back
// while events are handled without user input and drops it while a modal
// dialog blocks the window, so a window busy with a request would lose it.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

class QWidget;

namespace kelvora {

class CloseRequestWatch : public QAbstractNativeEventFilter {
public:
    // takeClose is asked for each close request of window; when it returns
    // true the request was taken and Qt does not see it. Installs itself on
    // the application; without an X11 connection it watches nothing.
    CloseRequestWatch(const QWidget* window, std::function<bool()> takeClose);
    ~CloseRequestWatch() override;
    CloseRequestWatch(const CloseRequestWatch&) = delete;
    CloseRequestWatch& operator=(const CloseRequestWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool isCloseRequest(const void* event) const;

    const QWidget* watched;
    std::function<bool()> takeClose;
    std::uint32_t protocolsAtom = 0;
    std::uint32_t deleteWindowAtom = 0;
};

}  // namespace kelvora
