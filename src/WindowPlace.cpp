#include "WindowPlace.h"

void WindowPlace::ask(bool minimised, qint64 nowMs)
{
    m_askedMinimised = minimised;
    m_askedAtMs = nowMs;
    m_confirmed = false;
    m_askedAgain = false;
}

void WindowPlace::nativeReport(bool minimised)
{
    if (minimised == m_askedMinimised)
        m_confirmed = true;
}

void WindowPlace::exposed()
{
    if (!m_askedMinimised)
        m_confirmed = true;
}

bool WindowPlace::isEcho(bool minimised, qint64 nowMs) const
{
    return !m_confirmed && minimised != m_askedMinimised &&
           nowMs - m_askedAtMs < kEchoMs;
}

WindowPlace::Answer WindowPlace::report(bool minimised, qint64 nowMs)
{
    // Hidden in the tray, the window stays there until the program shows it.
    if (m_place == Place::InTray)
        return Answer::Ignore;
    if (!isEcho(minimised, nowMs))
        return Answer::Follow;
    // Asked again once only: a platform that cannot tell minimised windows (Wayland) answers
    // every such request with "not minimised".
    if (m_askedAgain)
        return Answer::Ignore;
    m_askedAgain = true;
    return Answer::AskAgain;
}

WindowPlace::Place WindowPlace::settle(bool minimised, bool hidden, bool toTray)
{
    if (minimised)
        m_place = toTray ? Place::InTray : Place::Minimised;
    else if (!hidden)
        m_place = Place::Shown;
    return m_place;
}
