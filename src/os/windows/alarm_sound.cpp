#include "os/AlarmSound.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <windows.h>

#include <dbt.h>
#include <mmsystem.h>

Q_LOGGING_CATEGORY(lcSound, "alarm.sound", QtInfoMsg)

namespace {
// The program's sound event, which the installer registers under AppEvents so that the person
// can change or silence it in the control panel's Sounds tab.
constexpr const wchar_t* kEvent = L"AlarmTimerElapsed";
// Where the program is not installed (the portable zip): the alarm Windows itself ships.
constexpr const wchar_t* kFallback = L"\\Media\\Alarm01.wav";
// The pause before trying again where nothing could be played (no audio device).
constexpr int kRetryMs = 2000;
// How long the reports of one device change take to come.
constexpr int kSettleMs = 500;
} // namespace

// A looping sound plays on the device that was the default when it started: when devices come
// and go (headphones plugged in or out, a USB or Bluetooth device), Windows tells every
// top-level window (WM_DEVICECHANGE), and the loop is started again on the default of now.
struct SystemAlarmSound::Platform : QAbstractNativeEventFilter {
    bool ringing = false;
    bool toldWhy = false;
    bool filtering = false;
    QTimer again;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (!ringing || type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // Each top-level window hears it, and a device plugged in comes as several: one play
        // again once they have come.
        if (msg->message == WM_DEVICECHANGE && msg->wParam == DBT_DEVNODES_CHANGED)
            again.start(kSettleMs);
        return false;
    }

    // Plays the sound, or tries to.
    void play();
    // Whether it plays: an outage is said once, and the play tried again after a while.
    void played(bool playing);
};

SystemAlarmSound::SystemAlarmSound(QObject* parent) : QObject(parent), d(new Platform)
{
    d->again.setSingleShot(true);
    connect(&d->again, &QTimer::timeout, this, [this] { d->play(); });
}

SystemAlarmSound::~SystemAlarmSound()
{
    stop();
    if (d->filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(d.get());
}

void SystemAlarmSound::start()
{
    if (d->ringing)
        return;
    d->ringing = true;
    if (!d->filtering && QCoreApplication::instance()) {
        d->filtering = true;
        QCoreApplication::instance()->installNativeEventFilter(d.get());
    }
    d->play();
}

void SystemAlarmSound::Platform::play()
{
    if (!ringing)
        return;
    // Looped and asynchronous; SND_NODEFAULT: an event the person set to «(None)» stays silent
    // rather than ringing the default beep. A new play ends the one before. Without SND_SYSTEM
    // the sound plays in this process's own audio session (the mixer's slider for this
    // program), not in the shared one of the system's notification sounds, whose "System
    // Sounds" slider people turn down: an alarm is not one of those.
    if (PlaySoundW(kEvent, nullptr,
                   SND_APPLICATION | SND_ALIAS | SND_ASYNC | SND_LOOP | SND_NODEFAULT)) {
        played(true);
        return;
    }
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring file = std::wstring(windows, n) + kFallback;
    const bool playing =
        PlaySoundW(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP | SND_NODEFAULT);
    played(playing);
}

void SystemAlarmSound::Platform::played(bool playing)
{
    if (playing) {
        if (std::exchange(toldWhy, false))
            qCInfo(lcSound, "the alarm is heard again");
        return;
    }
    if (!std::exchange(toldWhy, true))
        qCWarning(lcSound, "the alarm cannot be heard: neither the sound event nor the system's "
                           "alarm plays");
    again.start(kRetryMs);
}

void SystemAlarmSound::stop()
{
    if (!d->ringing)
        return;
    d->ringing = false;
    d->again.stop();
    PlaySoundW(nullptr, nullptr, 0);
}
