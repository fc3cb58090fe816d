#include "ui/WindowPlace.h"

#include <QRegion>

#include <limits>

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
    return !m_confirmed && minimised != m_askedMinimised && nowMs - m_askedAtMs < kEchoMs;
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

namespace {
// How far a point lies outside a rectangle, squared; 0 inside it.
qint64 distanceSquared(const QPoint& point, const QRect& rect)
{
    const qint64 dx = qMax(0, qMax(rect.left() - point.x(), point.x() - rect.right()));
    const qint64 dy = qMax(0, qMax(rect.top() - point.y(), point.y() - rect.bottom()));
    return dx * dx + dy * dy;
}

// The start of a span of `length` moved as little as it takes to lie within [low, high];
// one longer than that starts at `low`.
int within(int start, int length, int low, int high)
{
    return qMax(low, qMin(start, high - length + 1));
}
} // namespace

QRect placeToBeSeen(const QRect& frame, const QList<ScreenArea>& screens)
{
    QRegion onScreens;
    for (const ScreenArea& screen : screens)
        onScreens += screen.geometry;
    if (onScreens.isEmpty() || QRegion(frame).subtracted(onScreens).isEmpty())
        return frame;

    const ScreenArea* best = nullptr;
    qint64 bestShared = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const ScreenArea& screen : screens) {
        if (screen.available.isEmpty())
            continue;
        const QRect shared = frame & screen.geometry;
        const qint64 area = qint64(shared.width()) * shared.height();
        const qint64 distance = distanceSquared(frame.center(), screen.geometry);
        if (area > bestShared || (bestShared == 0 && area == 0 && distance < bestDistance)) {
            best = &screen;
            bestShared = area;
            bestDistance = distance;
        }
    }
    if (!best)
        return frame;
    const QRect& area = best->available;
    return QRect(QPoint(within(frame.left(), frame.width(), area.left(), area.right()),
                        within(frame.top(), frame.height(), area.top(), area.bottom())),
                 frame.size());
}
