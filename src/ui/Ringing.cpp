/*
 * Sounds the alarm while boxes are open: the first starts it, and it stops when the last is
 * answered, the limit elapses or end() is called. A box opened after the limit silenced it starts
 * it again; after end() none does.
 */
#include "ui/Ringing.h"

#include "os/AlarmSound.h"

namespace {
class TimerLimit : public RingingLimit
{
public:
    TimerLimit()
    {
        m_timer.setSingleShot(true);
        m_timer.callOnTimeout([this] {
            if (onElapsed)
                onElapsed();
        });
    }
    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};
} // namespace

Ringing::Ringing(AlarmSound& sound, int limitMs, QObject* parent)
    : Ringing(sound, *new TimerLimit, limitMs, parent)
{
    // The delegated constructor only binds a reference, so ownership is taken here.
    m_ownLimit.reset(&m_limit);
}

Ringing::Ringing(AlarmSound& sound, RingingLimit& limit, int limitMs, QObject* parent)
    : QObject(parent), m_sound(sound), m_limit(limit), m_limitMs(limitMs)
{
    m_limit.onElapsed = [this] { silence(); };
}

// The callback captures this, and a limit passed in may outlive the object.
Ringing::~Ringing() { m_limit.onElapsed = nullptr; }

void Ringing::boxOpened()
{
    ++m_open;
    if (m_ended)
        return;
    m_limit.start(m_limitMs); // the newest box gets the whole limit
    if (!m_ringing) {
        m_ringing = true;
        m_sound.start();
    }
}

void Ringing::boxAnswered()
{
    if (m_open > 0 && --m_open == 0)
        silence();
}

void Ringing::end()
{
    m_ended = true;
    silence();
}

void Ringing::silence()
{
    m_limit.stop();
    if (!m_ringing)
        return;
    m_ringing = false;
    m_sound.stop();
}
