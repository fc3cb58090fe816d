// The alarm's sound through libcanberra, where its header was found at build time
// (alarm_sound_silent.cpp otherwise): the desktop's sound theme, played by its sound server.
#include "os/AlarmSound.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <canberra.h>
#include <dlfcn.h>

// Why nothing rings, said once an outage (QT_LOGGING_RULES="alarm.sound.debug=true" for each
// play).
Q_LOGGING_CATEGORY(lcSound, "alarm.sound", QtInfoMsg)

namespace {
// libcanberra, loaded when the first box rings: a program that never rings never loads it.
struct Canberra {
    decltype(&ca_context_create) contextCreate = nullptr;
    decltype(&ca_context_destroy) contextDestroy = nullptr;
    decltype(&ca_context_play_full) playFull = nullptr;
    decltype(&ca_context_cancel) cancel = nullptr;
    decltype(&ca_proplist_create) proplistCreate = nullptr;
    decltype(&ca_proplist_destroy) proplistDestroy = nullptr;
    decltype(&ca_proplist_sets) proplistSets = nullptr;
    decltype(&ca_strerror) strerror = nullptr;

    // Empty when loaded; else why not.
    QString load()
    {
        void* lib = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return QString::fromLocal8Bit(dlerror());
        const auto get = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        if (get(contextCreate, "ca_context_create") && get(contextDestroy, "ca_context_destroy") &&
            get(playFull, "ca_context_play_full") && get(cancel, "ca_context_cancel") &&
            get(proplistCreate, "ca_proplist_create") &&
            get(proplistDestroy, "ca_proplist_destroy") && get(proplistSets, "ca_proplist_sets") &&
            get(strerror, "ca_strerror"))
            return {};
        return QStringLiteral("libcanberra.so.0 lacks a function");
    }
};
constexpr uint32_t kPlayId = 1;
// The pause between two plays of the sound.
constexpr int kPauseMs = 500;
// The pause before trying again where the sound could not be played (no sound server, the
// server gone): a server that comes back is heard within a few seconds.
constexpr int kRetryMs = 2000;
} // namespace

// A QObject, as the report of a play comes to it from the event loop, unless it has gone.
struct SystemAlarmSound::Platform : QObject {
    bool ringing = false;
    // Said why it cannot be heard, and not heard since.
    bool toldWhy = false;
    void cannotRing(const QString& why)
    {
        if (!toldWhy)
            qCWarning(lcSound, "the alarm cannot be heard: %s", qPrintable(why));
        toldWhy = true;
    }
    // Plays the sound once, or tries to.
    void play();
    Canberra ca;
    // Why libcanberra could not be loaded, empty where it loaded; once it failed, nothing is
    // tried again.
    QString unloadable;
    bool loadTried = false;
    ca_context* context = nullptr;
    // Counts the contexts made: a play's report names its context, as one destroyed after a
    // failure may still report.
    quintptr generation = 0;
    QTimer again;
    // The sound whose play libcanberra will report: one program has one.
    static inline QPointer<Platform> s_playing;

    // A play has ended; `made` names the context it was made on, `error` is libcanberra's
    // code, negative for a failure.
    void played(quintptr made, int error);
    // A play that failed: said once, and tried again on a new context, whose connection to the
    // sound server is made anew (one whose server went stays broken).
    void failed(const QString& why)
    {
        cannotRing(why);
        if (context) {
            ca.contextDestroy(context);
            context = nullptr;
        }
        if (ringing)
            again.start(kRetryMs);
    }
};

SystemAlarmSound::SystemAlarmSound(QObject* parent) : QObject(parent), d(new Platform)
{
    d->again.setSingleShot(true);
    connect(&d->again, &QTimer::timeout, d.get(), &Platform::play);
}

SystemAlarmSound::~SystemAlarmSound()
{
    stop();
    if (d->context)
        d->ca.contextDestroy(d->context); // waits for its playing thread
}

void SystemAlarmSound::start()
{
    d->ringing = true;
    d->play();
}

void SystemAlarmSound::Platform::play()
{
    if (!ringing)
        return;
    if (!loadTried) {
        loadTried = true;
        unloadable = ca.load();
        if (!unloadable.isEmpty())
            cannotRing(unloadable);
    }
    if (!unloadable.isEmpty())
        return;
    if (!context) {
        if (const int e = ca.contextCreate(&context); e < 0) {
            context = nullptr;
            failed(QString::fromUtf8(ca.strerror(e)));
            return;
        }
        ++generation;
    }
    ca_proplist* props = nullptr;
    ca.proplistCreate(&props);
    // The sound theme's alarm, from the person's theme or the freedesktop one beneath it.
    ca.proplistSets(props, CA_PROP_EVENT_ID, "alarm-clock-elapsed");
    ca.proplistSets(props, CA_PROP_EVENT_DESCRIPTION, "Сработал будильник или таймер");
    // Not "event", libcanberra's default: that role's stored volume is the desktop's slider
    // for clicks and notification pings (GNOME's "System Sounds", Plasma's "Notification
    // sounds"), often turned down or muted, and an alarm is no such sound. A role no setting
    // governs plays at the output's own volume, whose mute still silences it.
    ca.proplistSets(props, CA_PROP_MEDIA_ROLE, "alarm");
    ca.proplistSets(props, CA_PROP_APPLICATION_NAME, "Будильник таймер");
    // Told from libcanberra's own thread when the sound has played; the sound that asked is
    // looked for on the GUI thread, where it may have gone meanwhile.
    s_playing = this;
    const int e = ca.playFull(
        context, kPlayId, props,
        [](ca_context*, uint32_t, int error, void* generation) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [error, generation] {
                    if (s_playing)
                        s_playing->played(quintptr(generation), error);
                },
                Qt::QueuedConnection);
        },
        reinterpret_cast<void*>(generation));
    ca.proplistDestroy(props);
    if (e < 0)
        failed(QString::fromUtf8(ca.strerror(e)));
}

void SystemAlarmSound::Platform::played(quintptr made, int error)
{
    qCDebug(lcSound) << "played" << error;
    if (error == CA_ERROR_CANCELED || !ringing || made != generation || !context)
        return;
    if (error < 0) {
        failed(QString::fromUtf8(ca.strerror(error)));
        return;
    }
    if (std::exchange(toldWhy, false))
        qCInfo(lcSound, "the alarm is heard again");
    again.start(kPauseMs);
}

void SystemAlarmSound::stop()
{
    d->ringing = false;
    d->again.stop();
    if (d->context)
        d->ca.cancel(d->context, kPlayId);
}
