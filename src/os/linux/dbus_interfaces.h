#pragma once

// The D-Bus interfaces that more than one part of the program speaks to, each named once here.
// Every call is a message, sent on the bus and with the timeout its caller chooses.

#include <QDBusMessage>
#include <QLatin1String>
#include <QString>
#include <QVariantList>

namespace dbus {

// A method call, with its arguments, on one interface of a service's object.
inline QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                         const QString& member, const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, member);
    m.setArguments(args);
    return m;
}

// One interface of a service's object, by its names.
struct Interface {
    constexpr Interface(const char* service, const char* path, const char* name)
        : service(service), path(path), name(name)
    {
    }

    // `to`: the instance asked, by its unique name, where it is not the name's owner of now: a
    // request is ended by the instance that took it, never by one that took the name since.
    QDBusMessage call(const QString& member, const QVariantList& args = {},
                      const QString& to = {}) const
    {
        return dbus::call(to.isEmpty() ? QString(service) : to, path, name, member, args);
    }

    QLatin1String service;
    QLatin1String path;
    QLatin1String name;
};

// The bus itself: who owns a name, and starting a service it knows how to start.
inline constexpr Interface kBus{"org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus"};
// logind's manager, on the system bus.
inline constexpr Interface kLogind{"org.freedesktop.login1", "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager"};
// The GNOME-style session manager (GNOME, Cinnamon, MATE's and others' compatible ones).
inline constexpr Interface kGnomeSession{"org.gnome.SessionManager", "/org/gnome/SessionManager",
                                         "org.gnome.SessionManager"};
// freedesktop's screen saver (KDE's, XFCE's and others'; GNOME Shell has its own).
inline constexpr Interface kScreenSaver{
    "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"};

} // namespace dbus
