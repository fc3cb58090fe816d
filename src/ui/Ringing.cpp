#include "ui/Ringing.h"

#include "os/AlarmSound.h"

Ringing::Ringing(AlarmSound& sound, int limitMs, QObject* parent)
    : QObject(parent), m_sound(sound)
{
    m_limit.setSingleShot(true);
    m_limit.setInterval(limitMs);
    connect(&m_limit, &QTimer::timeout, this, &Ringing::silence);
}

void Ringing::boxOpened()
{
    ++m_open;
    if (m_ended)
        return;
    m_limit.start(); // the newest box gets the whole limit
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
