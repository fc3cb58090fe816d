#pragma once

#include <QObject>
#include <QTimer>

class AlarmSound;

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

    void boxOpened();
    void boxAnswered();
    // Nothing rings any more: the program is ending.
    void end();

    bool ringing() const { return m_ringing; }

private:
    void silence();

    AlarmSound& m_sound;
    QTimer m_limit;
    int m_open = 0;
    bool m_ringing = false;
    bool m_ended = false;
};
