#pragma once

#include <QObject>
#include <QPointer>

class OsActions;
class QIcon;
class QMenu;
class QSystemTrayIcon;
class QWindow;

// The program's icon in the notification area with its menu: the one place that knows whether
// the window can be hidden there, how the tray host reports a click, and how the icon keeps
// answering while a modal box is open.
class Tray : public QObject
{
    Q_OBJECT

public:
    Tray(const QIcon& icon, const QString& toolTip, QMenu* menu, const OsActions& os,
         QObject* parent);

    // The icon, until remove(); null after.
    QSystemTrayIcon* icon() const { return m_icon; }
    // Whether a window hidden now could be brought back from here: the icon is there and the
    // desktop has a notification area to show it in (asked each time: a panel may come or go).
    bool available() const;
    // Takes the icon away for good, as the program ends.
    void remove();

    // While a modal box is open, Qt blocks every other window of the program, the X tray icon
    // among them: it would answer neither its menu nor a double click. A window is never blocked
    // by a modal window that it is transient for, so the icon's window is made so for as long as
    // an object of this kind lives. Boxes nest strictly, so each restores what it found.
    class AnswersDuring
    {
    public:
        explicit AnswersDuring(QWindow* box);
        ~AnswersDuring();
        AnswersDuring(const AnswersDuring&) = delete;
        AnswersDuring& operator=(const AnswersDuring&) = delete;

    private:
        QPointer<QWindow> m_icon;
        QPointer<QWindow> m_before;
    };

signals:
    // The person asked for the window from the icon: a double click, or the one activation a
    // StatusNotifierItem host reports instead.
    void showAsked();

private:
    const OsActions& m_os;
    QSystemTrayIcon* m_icon;
};
