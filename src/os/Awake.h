#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Keeps the computer awake for the clocks: the system's own request not to suspend an idle
// computer, a wake-up from sleep at the due moment, and the screen kept on for a box that came
// after such a waking. The person's own suspend (the lid, the menu) is never blocked. Every
// call returns at once and may be repeated with the same value at no cost.
class Awake
{
public:
    virtual ~Awake() = default;
    // Held from arming until nothing is armed or completing.
    virtual void hold(bool held) = 0;
    // The computer is woken from sleep at this boot-clock moment (Clock::bootMs()); none when
    // negative. (The program itself is woken by its ClockWatch.)
    virtual void wakeComputerAt(qint64 dueBootMs) = 0;
    virtual void keepScreenOn(bool on) = 0;

protected:
    // Whether a new wake-up moment is the one already asked for: the alarm's moment, worked out
    // anew each tick, moves by a few milliseconds.
    static bool sameMoment(qint64 a, qint64 b) { return (a < 0) == (b < 0) && qAbs(a - b) < 1000; }
};

// The backend for the platform this program was built for.
class SystemAwake : public QObject, public Awake
{
    Q_OBJECT

public:
    // `wakeHelper`: the program that sets the computer's wake alarm where that takes a privilege
    // the desktop program must not hold (Linux); empty for the one installed with the program.
    explicit SystemAwake(const QString& wakeHelper = {}, QObject* parent = nullptr);
    ~SystemAwake() override;

    void hold(bool held) override;
    void wakeComputerAt(qint64 dueBootMs) override;
    void keepScreenOn(bool on) override;

private:
    struct Platform;
    std::unique_ptr<Platform> d;
};
