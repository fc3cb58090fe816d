#pragma once

// The main window, TForm1: its controls come from Alarm_timer.ui, its handlers bind them to the
// clock engine and carry out what a completion asks.

#include "clock/ClockEngine.h"
#include "os/LockNotice.h"
#include "Services.h"
#include "ui/WindowPlace.h"
#include "ui_Alarm_timer.h"

#include <QMainWindow>

#include <QString>

class PlaceKeeper;
class QSystemTrayIcon;
class QMenu;
class Ringing;
class TickSource;
class Tray;

class TForm1 : public QMainWindow, public Ui::TForm1
{
    Q_OBJECT

public:
    explicit TForm1(const Services& services, QWidget* parent = nullptr);
    ~TForm1() override;

    void ShowCurrentTime();
    void AlarmDone(ClockEngine::Arrival arrival = ClockEngine::Arrival::OnTime);
    void TimerDone(ClockEngine::Arrival arrival = ClockEngine::Arrival::OnTime);
    void PowerAction(int index);

    const ClockEngine& clocks() const { return *m_clocks; }
    bool exitRequested() const { return ExitRequested; }
    TickSource* tickSource() const { return &m_clocks->tickSource(); }
    QSystemTrayIcon* trayIcon() const;
    QMenu* popupMenu() const { return PopupMenu1; }
    QWidget* thanksWindow() const { return m_thanks; }
    void setThanksWindow(QWidget* w) { m_thanks = w; }

    // Ends the program at once, as the operating system asks when the session ends; once
    // the window has closed for good, it does nothing.
    void EndSession();

    // Where the main window is, as the program keeps it. The tray menu's window entries
    // follow it.
    WindowPlace::Place windowPlace() const;

signals:
    // The main window has closed for good: the program ends.
    void closed();

public slots:
    void FormCreate(QObject* Sender);
    void TabControl1Change(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void CSpinEdit1Change(QObject* Sender);
    void CSpinEdit2Change(QObject* Sender);
    void CSpinEdit3Change(QObject* Sender);
    void CSpinEdit4Change(QObject* Sender);
    void CSpinEdit5Change(QObject* Sender);
    void CSpinEdit6Change(QObject* Sender);
    void Button3Click(QObject* Sender);
    void N2Click(QObject* Sender);
    void Button6Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Edit1Change(QObject* Sender);
    void ComboBox1Change(QObject* Sender);
    void Edit2Change(QObject* Sender);
    void ComboBox3Change(QObject* Sender);
    void Button7Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void TrayIcon1DblClick(QObject* Sender);
    void FormClose(QObject* Sender, bool& Action);
    void MenuItem4Click(QObject* Sender);
    void N3Click(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void FormResize(QObject* Sender);
    void MenuItem2Click(QObject* Sender);
    void N4Click(QObject* Sender);
    void N5Click(QObject* Sender);
    void N6Click(QObject* Sender);
    void N9Click(QObject* Sender);
    void FormShow(QObject* Sender);
    void MenuItem3Click(QObject* Sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One clock's part of the form: its fields, its tab, its labels, what its completion reads,
    // its launch list's buttons, and its stop entry in the tray menu. The handlers the window
    // binds by name find their clock's row here by the control that sent.
    struct ClockControls {
        ClockEngine::Kind kind;
        int tab;
        TCSpinEdit* hours;
        TCSpinEdit* minutes;
        TCSpinEdit* seconds;
        TShape* lamp;
        QLabel* target;
        QLabel* left;
        QCheckBox* messageOption;
        QLineEdit* message;
        QCheckBox* launchOption;
        QComboBox* launchList;
        QAbstractButton* addToList;
        QAbstractButton* removeFromList;
        QCheckBox* actionOption;
        QComboBox* actionList;
        QAction* trayStop;
        // The completion's named handler.
        void (TForm1::*done)(ClockEngine::Arrival);
    };
    const ClockControls& controls(ClockEngine::Kind kind) const { return m_clockControls[kind]; }
    // The row of the clock one of whose controls this is.
    const ClockControls& controlsOf(const QObject* control) const;
    // The clock of the tab on display, which Start and Stop act on.
    ClockEngine::Kind tabClock() const;

    void bindEvents();
    // Binds one of the window's named handlers to a control's signal, each call logged as the
    // person's command or change, for scripts that wait for it.
    template <class Sender, class Signal>
    void bind(Sender* sender, Signal signal, void (TForm1::*handler)(QObject*));
    void setCaption(QLabel* label, const QString& text);
    // Widens the label when a text longer than any it has shown arrives.
    void fitCaption(QLabel* label, const QString& text);
    // Brings a typed value down to the field's maximum.
    void guardField(QObject* field);
    void setButtonsFromStop(bool stopEnabled);
    void showStopped(const ClockControls& c);
    // Arms or stops one clock and shows it; false when the engine refused to arm it.
    bool startClock(const ClockControls& c, bool arm);
    void Complete(const ClockControls& c, ClockEngine::Arrival arrival);
    // Whether the person wants the session's end that a clock asked for while the computer slept.
    bool askLateAction(const ClockControls& c, int index);
    // What a completion's box is, for a notification where the box cannot be seen.
    LockNotice::Box lockNoticeOf(const ClockControls& c) const;
    // A tray entry's stop: the clock's tab on display, then the Stop command.
    void stopFromTray(const ClockControls& c);
    void AddToLaunchList(const ClockControls& c);
    void RemoveFromLaunchList(const ClockControls& c);
    static int ItemIndex(const QComboBox* combo);
    void deleteTrayIcon();
    void endForGood();

    Services m_services;
    ClockEngine::PerClock<ClockControls> m_clockControls;
    ClockEngine* m_clocks = nullptr;
    Ringing* m_ringing = nullptr;
    // The launch-list entry being opened.
    QString LaunchPath;
    // «Выход» was chosen or the session ends: the next close ends the program instead of
    // minimising it to the tray.
    bool ExitRequested = false;
    Tray* TrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QWidget* m_thanks = nullptr;
    bool m_ended = false;
    PlaceKeeper* m_place = nullptr;
};
