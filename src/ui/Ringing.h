#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class AlarmSound;

// What times the ringing's limit: one wait at a time, begun anew by each start. The program's
// runs on the event loop; a test's comes when the test says.
class RingingLimit
{
public:
    virtual ~RingingLimit() = default;
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    // Called when a wait has run out.
    std::function<void()> onElapsed;
};

// A completion's box rings until it is answered: the sound starts when the first box opens and
// ends with the last answer, when the limit comes, or when the program ends. Boxes open at
// once (both clocks due, one inside the other's box) ring as one; a box that opens after the
// limit rings anew.
class Ringing : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLimitMs = 5 * 60 * 1000;

    Ringing(AlarmSound& sound, int limitMs = kLimitMs, QObject* parent = nullptr);
    // Times the limit with `limit`, which must outlive this.
    Ringing(AlarmSound& sound, RingingLimit& limit, int limitMs = kLimitMs,
            QObject* parent = nullptr);
    ~Ringing() override;

    void boxOpened();
    void boxAnswered();
    // Nothing rings any more: the program is ending.
    void end();

    bool ringing() const { return m_ringing; }

private:
    void silence();

    AlarmSound& m_sound;
    std::unique_ptr<RingingLimit> m_ownLimit;
    RingingLimit& m_limit;
    int m_limitMs;
    int m_open = 0;
    bool m_ringing = false;
    bool m_ended = false;
};
