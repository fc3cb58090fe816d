#include "SystemServices.h"

#include "os/AlarmSound.h"
#include "os/Awake.h"
#include "os/Clock.h"
#include "os/ClockWatch.h"
#include "os/Desktop.h"
#include "os/FileDialog.h"
#include "os/LockNotice.h"
#include "os/OsActions.h"
#include "ui/Dialogs.h"

struct SystemServices::Parts {
    SystemClock clock;
    SystemFileDialog fileDialog;
    QtDialogs dialogs{QStringLiteral("Будильник таймер"), fileDialog};
    SystemOsActions os;
    SystemClockWatch clockWatch{clock};
    SystemAwake awake;
    SystemAlarmSound sound;
    SystemLockNotice lockNotice;
    SystemDesktop desktop;
};

SystemServices::SystemServices() : d(std::make_unique<Parts>()) {}

SystemServices::~SystemServices() = default;

Services SystemServices::services()
{
    return {d->clock, d->dialogs, d->os,         d->clockWatch,
            d->awake, d->sound,   d->lockNotice, d->desktop};
}
