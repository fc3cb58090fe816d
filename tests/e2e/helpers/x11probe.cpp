// What the end-to-end scripts ask the X server that no command-line tool tells.
//   x11probe tray-owner        the window owning the screen's notification area, or 0
//   x11probe clipboard         the clipboard's text, as a program pasting it gets it
//   x11probe menu-rows WINDOW  reads an open pop-up menu off the screen: one digit per entry
//                              with text, top to bottom, 1 for an entry drawn enabled (dark
//                              text), 0 for one drawn disabled (grey text); separators print
//                              nothing
//   x11probe close WINDOW      asks the window to close, as a title bar's close button does
//                              (WM_DELETE_WINDOW)
//   x11probe shot WINDOW FILE [ZOOM]
//                              saves a picture of the window (the root window's id for the
//                              whole screen); with ZOOM, in grey and smoothly scaled to ZOOM
//                              per cent, as OCR reads small text best
//   x11probe pixel WINDOW X Y  the colour on screen at X,Y of the window, as #rrggbb
//   x11probe settle WINDOW     waits (up to 30 s) until the window's picture stays the same
//                              over 300 ms: its program has drawn what it had to and waits
//                              for input
//   x11probe fullscreen WINDOW asks the window manager to make the window full screen, as the
//                              window's own program does
//   x11probe input-held        succeeds when another client holds the keyboard or the pointer
//                              (an open menu grabs both once it takes input), fails when none
//                              does
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The window's picture as on screen. On a Wayland desktop, Xwayland keeps no picture of the
// screen in its root window (the compositor draws the screen): there the window's own contents
// are read.
QImage windowImage(WId id)
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || id == 0 || !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return QGuiApplication::primaryScreen()->grabWindow(id).toImage();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, id, &attributes))
        return {};
    XImage* x = XGetImage(display, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!x)
        return {};
    QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y)
        for (int col = 0; col < attributes.width; ++col)
            image.setPixel(col, y, 0xff000000u | (XGetPixel(x, col, y) & 0xffffffu));
    XDestroyImage(x);
    return image;
}

// Tried with grabs of our own, let go at once: they fail only while another client holds one.
int inputHeld()
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return 3;
    const Window root = DefaultRootWindow(display);
    const int keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    const int pointer = XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None,
                                     None, CurrentTime);
    if (pointer == GrabSuccess)
        XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    return keyboard == AlreadyGrabbed || pointer == AlreadyGrabbed ? 0 : 1;
}

int trayOwner()
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return 3;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, name.constData(), False));
    std::printf("0x%lx\n", owner);
    return 0;
}

// Sends a client message about the window: to the window itself, or to the root window where
// the window manager reads it.
int clientMessage(const char* window, const char* type, bool toWindowManager,
                  std::initializer_list<const char*> atoms, long last = 0)
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return 3;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::strtoul(window, nullptr, 0);
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    int i = 0;
    for (const char* atom : atoms)
        event.xclient.data.l[i++] = atom ? long(XInternAtom(display, atom, False)) : 1;
    event.xclient.data.l[3] = last;
    if (toWindowManager)
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    else
        XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

// As a title bar's close button does.
int closeWindow(const char* window)
{
    return clientMessage(window, "WM_PROTOCOLS", false, {"WM_DELETE_WINDOW"});
}

// As the window's own program asks: add (a null atom stands for 1) full screen, from an
// application (1 in the last field).
int fullScreen(const char* window)
{
    return clientMessage(window, "_NET_WM_STATE", true, {nullptr, "_NET_WM_STATE_FULLSCREEN"}, 1);
}

int settle(const char* window)
{
    const WId id = QString::fromLatin1(window).toULongLong(nullptr, 0);
    QImage last;
    int same = 0;
    for (int i = 0; i < 300 && same < 3; ++i) {
        const QImage now = windowImage(id);
        same = !now.isNull() && now == last ? same + 1 : 0;
        last = now;
        QThread::msleep(100);
    }
    return same >= 3 ? 0 : 1;
}

int menuRows(const char* window)
{
    bool ok = false;
    const WId id = QString::fromLatin1(window).toULongLong(&ok, 0);
    if (!ok)
        return 2;
    const QImage image = windowImage(id);
    if (image.isNull())
        return 3;

    // A row of pixels belongs to an entry's text when it holds a pixel much darker than the
    // menu's background; the darkest pixel of a band of such rows tells the entry's state.
    const QRgb background = image.pixel(image.width() / 2, 1);
    const int backgroundGrey = qGray(background);
    QString rows;
    int darkest = 256;
    bool inText = false;
    // Leave the frame out: a margin of a few pixels on every side.
    for (int y = 3; y < image.height() - 3; ++y) {
        int rowDarkest = 256;
        int marks = 0;
        for (int x = 3; x < image.width() - 3; ++x) {
            const int grey = qGray(image.pixel(x, y));
            if (grey < backgroundGrey - 40) {
                ++marks;
                rowDarkest = qMin(rowDarkest, grey);
            }
        }
        // A separator line crosses most of the width; text marks only some of it.
        const bool text = marks > 0 && marks < (image.width() - 6) * 3 / 4;
        if (text) {
            darkest = qMin(darkest, rowDarkest);
            inText = true;
        } else if (inText) {
            rows += darkest < 80 ? u'1' : u'0';
            darkest = 256;
            inText = false;
        }
    }
    std::printf("%s\n", qPrintable(rows));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "input-held") == 0)
        return inputHeld();
    if (argc == 2 && std::strcmp(argv[1], "tray-owner") == 0)
        return trayOwner();
    if (argc == 2 && std::strcmp(argv[1], "clipboard") == 0) {
        std::printf("%s\n", QGuiApplication::clipboard()->text().toUtf8().constData());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "menu-rows") == 0)
        return menuRows(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "close") == 0)
        return closeWindow(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "settle") == 0)
        return settle(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "fullscreen") == 0)
        return fullScreen(argv[2]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "shot") == 0) {
        const WId id = QString::fromLatin1(argv[2]).toULongLong(nullptr, 0);
        QImage image = windowImage(id);
        if (argc == 5) {
            const int zoom = std::atoi(argv[4]);
            if (zoom <= 0 || image.isNull())
                return 3;
            image = image.convertToFormat(QImage::Format_Grayscale8)
                        .scaled(image.size() * zoom / 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        return image.save(QString::fromLocal8Bit(argv[3])) ? 0 : 3;
    }
    if (argc == 5 && std::strcmp(argv[1], "pixel") == 0) {
        const WId id = QString::fromLatin1(argv[2]).toULongLong(nullptr, 0);
        const QImage image = windowImage(id);
        const QPoint at(std::atoi(argv[3]), std::atoi(argv[4]));
        if (!image.valid(at))
            return 3;
        std::printf("%s\n", qPrintable(QColor(image.pixel(at)).name()));
        return 0;
    }
    std::fprintf(stderr, "usage: x11probe tray-owner | menu-rows WINDOW | close WINDOW | shot WINDOW FILE"
                         " [ZOOM] | pixel WINDOW X Y | settle WINDOW | fullscreen WINDOW\n");
    return 2;
}
