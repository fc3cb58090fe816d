// The alarm's sound where libcanberra's header was not found at build time (alarm_sound.cpp
// otherwise): nothing rings, and the log says why, once.
#include "os/AlarmSound.h"

#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcSound, "alarm.sound", QtInfoMsg)

struct SystemAlarmSound::Platform {
    bool toldWhy = false;
};

SystemAlarmSound::SystemAlarmSound(QObject* parent) : QObject(parent), d(new Platform) {}

SystemAlarmSound::~SystemAlarmSound() = default;

void SystemAlarmSound::start()
{
    if (!std::exchange(d->toldWhy, true))
        qCWarning(lcSound, "the alarm cannot be heard: built without libcanberra");
}

void SystemAlarmSound::stop() {}
