#include "os/AlarmSound.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#ifdef ALARM_HAVE_CANBERRA
#include <canberra.h>
#include <dlfcn.h>
#endif

// Why nothing rings, said once an outage (QT_LOGGING_RULES="alarm.sound.debug=true" for each
// play).
Q_LOGGING_CATEGORY(lcSound, "alarm.sound", QtInfoMsg)

#ifdef ALARM_HAVE_CANBERRA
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
            get(proplistDestroy, "ca_proplist_destroy") &&
            get(proplistSets, "ca_proplist_sets") && get(strerror, "ca_strerror"))
            return {};
        return QStringLiteral("libcanberra.so.0 lacks a function");
    }
};
constexpr uint32_t kPlayId = 1;
// The sound whose play libcanberra will report: one program has one.
QPointer<SystemAlarmSound> s_playing;
// The pause between two plays of the sound.
constexpr int kPauseMs = 500;
// The pause before trying again where the sound could not be played (no sound server, the
// server gone): a server that comes back is heard within a few seconds.
constexpr int kRetryMs = 2000;
} // namespace
#endif

struct SystemAlarmSound::Platform {
    bool ringing = false;
    // Said why it cannot be heard, and not heard since.
    bool toldWhy = false;
    void cannotRing(const QString& why)
    {
        if (!toldWhy)
            qCWarning(lcSound, "the alarm cannot be heard: %s", qPrintable(why));
        toldWhy = true;
    }
#ifdef ALARM_HAVE_CANBERRA
    Canberra ca;
    // Empty where libcanberra could not be loaded; then nothing is tried again.
    QString unloadable;
    bool loadTried = false;
    ca_context* context = nullptr;
    // Counts the contexts made: a play's report names its context, as one destroyed after a
    // failure may still report.
    quintptr generation = 0;
    QTimer again;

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
#endif
};

SystemAlarmSound::SystemAlarmSound(QObject* parent) : QObject(parent), d(new Platform)
{
#ifdef ALARM_HAVE_CANBERRA
    d->again.setSingleShot(true);
    connect(&d->again, &QTimer::timeout, this, &SystemAlarmSound::play);
#endif
}

SystemAlarmSound::~SystemAlarmSound()
{
    stop();
#ifdef ALARM_HAVE_CANBERRA
    if (d->context)
        d->ca.contextDestroy(d->context); // waits for its playing thread
#endif
}

void SystemAlarmSound::start()
{
    d->ringing = true;
    play();
}

void SystemAlarmSound::play()
{
#ifdef ALARM_HAVE_CANBERRA
    if (!d->ringing)
        return;
    if (!d->loadTried) {
        d->loadTried = true;
        d->unloadable = d->ca.load();
        if (!d->unloadable.isEmpty())
            d->cannotRing(d->unloadable);
    }
    if (!d->unloadable.isEmpty())
        return;
    if (!d->context) {
        if (const int e = d->ca.contextCreate(&d->context); e < 0) {
            d->context = nullptr;
            d->failed(QString::fromUtf8(d->ca.strerror(e)));
            return;
        }
        ++d->generation;
    }
    ca_proplist* props = nullptr;
    d->ca.proplistCreate(&props);
    // The sound theme's alarm, from the person's theme or the freedesktop one beneath it.
    d->ca.proplistSets(props, CA_PROP_EVENT_ID, "alarm-clock-elapsed");
    d->ca.proplistSets(props, CA_PROP_EVENT_DESCRIPTION, "Сработал будильник или таймер");
    d->ca.proplistSets(props, CA_PROP_MEDIA_ROLE, "event");
    d->ca.proplistSets(props, CA_PROP_APPLICATION_NAME, "Будильник таймер");
    // Told from libcanberra's own thread when the sound has played; the sound that asked is
    // looked for on the GUI thread, where it may have gone meanwhile.
    s_playing = this;
    const int e = d->ca.playFull(
        d->context, kPlayId, props,
        [](ca_context*, uint32_t, int error, void* generation) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [error, generation] {
                    if (s_playing)
                        s_playing->played(quintptr(generation), error);
                },
                Qt::QueuedConnection);
        },
        reinterpret_cast<void*>(d->generation));
    d->ca.proplistDestroy(props);
    if (e < 0)
        d->failed(QString::fromUtf8(d->ca.strerror(e)));
#else
    d->cannotRing(QStringLiteral("built without libcanberra"));
#endif
}

void SystemAlarmSound::played(quintptr context, int error)
{
#ifdef ALARM_HAVE_CANBERRA
    qCDebug(lcSound) << "played" << error;
    if (error == CA_ERROR_CANCELED || !d->ringing || context != d->generation || !d->context)
        return;
    if (error < 0) {
        d->failed(QString::fromUtf8(d->ca.strerror(error)));
        return;
    }
    if (std::exchange(d->toldWhy, false))
        qCInfo(lcSound, "the alarm is heard again");
    d->again.start(kPauseMs);
#else
    Q_UNUSED(context);
    Q_UNUSED(error);
#endif
}

void SystemAlarmSound::stop()
{
    d->ringing = false;
#ifdef ALARM_HAVE_CANBERRA
    d->again.stop();
    if (d->context)
        d->ca.cancel(d->context, kPlayId);
#endif
}
