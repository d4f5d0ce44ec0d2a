// The desktop's close request, as a window manager sends it: a client message
// WM_PROTOCOLS carrying WM_DELETE_WINDOW. xdotool has no verb for it (its
// windowclose destroys the window, which no desktop does to a program), so it
// goes out through Xlib here, in a file of its own because Xlib's macros
// collide with Qt's and GoogleTest's names.
#include <X11/Xlib.h>

#include <string>

namespace qv::x11 {

bool sendDeleteWindowTo(const std::string& display, unsigned long window) {
    ::Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(dpy, window, False, NoEventMask, &ev);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return sent != 0;
}

}  // namespace qv::x11
