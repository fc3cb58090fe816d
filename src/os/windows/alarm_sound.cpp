#include "os/AlarmSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <windows.h>

#include <mmsystem.h>

Q_LOGGING_CATEGORY(lcSound, "alarm.sound", QtInfoMsg)

namespace {
// The program's sound event, which the installer registers under AppEvents so that the person
// can change or silence it in the control panel's Sounds tab.
constexpr const wchar_t* kEvent = L"AlarmTimerElapsed";
// Where the program is not installed (the portable zip): the alarm Windows itself ships.
constexpr const wchar_t* kFallback = L"\\Media\\Alarm01.wav";
} // namespace

struct SystemAlarmSound::Platform {
    bool ringing = false;
    bool toldWhy = false;
};

SystemAlarmSound::SystemAlarmSound(QObject* parent) : QObject(parent), d(new Platform) {}

SystemAlarmSound::~SystemAlarmSound() { stop(); }

void SystemAlarmSound::start()
{
    if (d->ringing)
        return;
    d->ringing = true;
    // Looped and asynchronous; SND_NODEFAULT: an event the person set to «(None)» stays silent
    // rather than ringing the default beep.
    if (PlaySoundW(kEvent, nullptr, SND_APPLICATION | SND_ALIAS | SND_ASYNC | SND_LOOP | SND_NODEFAULT))
        return;
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring file = std::wstring(windows, n) + kFallback;
    if (!PlaySoundW(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP | SND_NODEFAULT) &&
        !d->toldWhy) {
        d->toldWhy = true;
        qCWarning(lcSound, "the alarm cannot be heard: neither the sound event nor %ls plays",
                  file.c_str());
    }
}

void SystemAlarmSound::played(int) {}

void SystemAlarmSound::stop()
{
    if (!d->ringing)
        return;
    d->ringing = false;
    PlaySoundW(nullptr, nullptr, 0);
}
