// Thousands of random user actions and clock events, with the invariants
// checked after every step. ALARM_SEED=<n> replays one sequence.
#include "Invariants.h"

#include <QSignalSpy>
#include <QtTest>

#include <random>

namespace {

// Drives the form with seeded random actions: run() repeats act(), which picks one user action or
// clock event, and checks the invariants after each. Problems noticed during a tick or inside a
// message box cannot be returned from there, so they are parked in m_broken for run() to report.
// One generator feeds every choice, so adding, removing or reordering a draw changes what an
// existing seed replays.
class RandomRun
{
public:
    explicit RandomRun(quint32 seed) : m_rng(seed) { reset(); }

    // Runs `steps` actions; returns what broke, with the step, or an empty text.
    QString run(int steps)
    {
        for (m_step = 0; m_step < steps; ++m_step) {
            const QString action = act();
            if (qEnvironmentVariableIsSet("ALARM_TRACE")) // replaying: show every step
                qDebug() << m_step << action << m_f->form->Label15->text() << m_f->form->Label17->text();
            const QString broken = checkInvariants(*m_f->form);
            if (!broken.isEmpty())
                return QStringLiteral("step %1 (%2): %3").arg(m_step).arg(action, broken);
            if (!m_f->dialogs.errors.isEmpty())
                return QStringLiteral("step %1 (%2): exception box").arg(m_step).arg(action);
            if (!m_broken.isEmpty())
                return QStringLiteral("step %1 (%2): %3").arg(m_step).arg(action, m_broken);
            // Restarting comes last, so the step that closed the form is still checked before its
            // fixture is replaced.
            if (m_closed->count() > 0)
                reset(); // the program ended; start it again
        }
        return {};
    }

private:
    // Gives 0 to n - 1; n must be at least 1, as the distribution needs a non-empty range.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return pick(100) < percent; }

    void reset()
    {
        // The fixture goes first because the spy and the message handler attach to the new one;
        // both must be set up again on each restart.
        m_f = std::make_unique<FormFixture>();
        m_closed = std::make_unique<QSignalSpy>(m_f->form.get(), &TForm1::closed);
        m_f->dialogs.onMessage = [this](const QString&) {
            // What the user sees behind a box holds the same invariants.
            const QString broken = checkInvariants(*m_f->form);
            if (!broken.isEmpty() && m_broken.isEmpty())
                m_broken = QStringLiteral("inside a message box: ") + broken;
            // The user takes a while to close the box: ticks go on inside it.
            if (m_depth < 2 && chance(50)) {
                // A tick inside a box can open another box. Depth stops this: the first two levels
                // may tick, a third is only checked.
                ++m_depth;
                for (int i = pick(4); i > 0; --i)
                    tick(1000);
                --m_depth;
            }
        };
        // Turns the drift check off until act() sees a timer start.
        m_timerArmedAtMs = -1;
    }

    QString randomText()
    {
        // Mixes range edges, signs, spaces, a non-ASCII digit, a number one above the 32-bit int
        // maximum and very long input.
        static const QStringList pool = {"", "0", "5", "24", "25", "59", "60", "99", "-", "+", "-5",
                                         "007", "2147483648", "abc", "1.5", " 3", "\u0663",
                                         QString(3000, '9'), "\u0000\u0007"};
        return pool[pick(int(pool.size()))];
    }

    QString randomPath()
    {
        static const QStringList pool = {"/a", "/A", "/b", "/путь/файл.txt", "", "/a "};
        return pool[pick(int(pool.size()))];
    }

    void tick(qint64 ms)
    {
        TForm1& w = *m_f->form;
        // Read before the tick, because the tick itself may end the timer.
        const bool timerRan = w.timerStarted->Visible();
        m_f->tick(ms);
        checkTimerDrift(timerRan);
    }

    // The time left shown stays within a second of the real time left.
    void checkTimerDrift(bool timerRan)
    {
        TForm1& w = *m_f->form;
        if (!timerRan || !w.timerStarted->Visible() || m_timerArmedAtMs < 0)
            return;
        // Example: 60 s armed and 10020 ms elapsed leave 49980 ms; a label of 50 s is 20 ms off
        // and passes, 48 s is 1980 ms off and fails.
        const qint64 elapsed = m_f->clock.bootMs() - m_timerArmedAtMs;
        const qint64 realLeftMs = m_timerDuration * 1000 - elapsed;
        const qint64 shownMs = qint64(secondsOf(w.Label15->text())) * 1000;
        if (qAbs(shownMs - realLeftMs) > 1100)
            m_broken = QStringLiteral("timer shows %1 with %2 ms really left")
                          .arg(w.Label15->text())
                          .arg(realLeftMs);
    }

    // Ticks come just after a wall-clock second, or late, merged, or after a sleep.
    qint64 nextTickGap()
    {
        const qint64 intoSecond = m_f->clock.now().time().msec();
        // At 250 ms into a second, a draw of 12 gives 762 ms, which lands 12 ms after the next
        // second. The sleep case adds whole seconds, so it lands just as close to a boundary.
        const qint64 toBoundary = 1000 - intoSecond + pick(30);
        switch (pick(20)) {
        case 0:
            return toBoundary + 1000 + pick(1500); // late and merged
        case 1:
            return toBoundary + 1000LL * pick(7200); // a sleep
        default:
            return toBoundary;
        }
    }

    QString act()
    {
        TForm1& w = *m_f->form;
        const int tab = pick(2);
        // Start takes two of the 24 values, and 14 to 23 fall through to a tick, so time passes in
        // at least ten of 24 steps.
        switch (pick(24)) {
        case 0:
        case 1: {
            const bool wasRunning = w.timerStarted->Visible();
            w.Button1->click();
            // Only a click that really started the timer counts. The duration comes from the
            // engine's record, since the input fields may hold random text.
            if (w.TabControl1->TabIndex() == 1 && !wasRunning && w.timerStarted->Visible()) {
                m_timerArmedAtMs = m_f->clock.bootMs();
                m_timerDuration = w.clocks().record(ClockEngine::Kind::Timer).leftSeconds;
            }
            return "Start";
        }
        case 2:
            w.Button5->click();
            return "Stop";
        case 3:
            m_f->selectTab(tab);
            return "tab";
        case 4: {
            auto fields = w.findChildren<TCSpinEdit*>();
            fields[pick(int(fields.size()))]->setText(randomText());
            return "type a time";
        }
        case 5: {
            auto fields = w.findChildren<TCSpinEdit*>();
            fields[pick(int(fields.size()))]->stepBy(pick(2) ? 1 : -1);
            return "arrow";
        }
        case 6:
            (tab ? w.Edit1 : w.Edit2)->setText(randomText());
            return "message";
        case 7: {
            QComboBox* list = tab ? w.ComboBox1 : w.ComboBox3;
            // Ranges from -1, no selection, to the last entry; an empty list gives pick(1) - 1 =
            // -1.
            if (chance(70))
                list->setCurrentIndex(pick(list->count() + 1) - 1);
            else
                list->setEditText(randomText());
            return "action";
        }
        case 8:
            // Queued before the click, so the answer is ready when the button asks for a file.
            m_f->dialogs.fileAnswers.push_back(randomPath());
            (tab ? w.Button6 : w.Button7)->click();
            return "add";
        case 9:
            if (chance(50))
                (tab ? w.ComboBox2 : w.ComboBox4)->setEditText(randomPath());
            (tab ? w.Button4 : w.Button2)->click();
            return "remove";
        case 10: {
            auto boxes = w.findChildren<QCheckBox*>();
            boxes[pick(int(boxes.size()))]->toggle();
            return "tick an option";
        }
        case 11: {
            QAction* entries[] = {w.N3, w.N4, w.N5, w.N6, w.MenuItem2, w.MenuItem3, w.N2, w.N9};
            // The bound must match the number of entries above.
            QAction* a = entries[pick(8)];
            a->trigger();
            return "menu " + a->objectName();
        }
        case 12:
            w.setWindowState(pick(2) ? Qt::WindowMinimized : Qt::WindowNoState);
            return "window state";
        case 13:
            // About one step in 240 closes the form, roughly 17 times in 4000 steps.
            if (chance(10)) {
                w.close();
                return "close";
            }
            m_f->clock.moveWallBy(pick(2) ? -pick(7200) : pick(7200));
            return "wall clock moved";
        default:
            tick(nextTickGap());
            return "tick";
        }
    }

    std::mt19937 m_rng;
    std::unique_ptr<FormFixture> m_f;
    // Declared after m_f, so it is destroyed before the form it watches.
    std::unique_ptr<QSignalSpy> m_closed;
    int m_step = 0;
    int m_depth = 0;
    // In bootMs() time, while m_timerDuration is in seconds; negative means no start recorded.
    qint64 m_timerArmedAtMs = -1;
    qint64 m_timerDuration = 0;
    QString m_broken;
};

} // namespace

class RandomTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs sequences() once for each row added here.
    void sequences_data()
    {
        QTest::addColumn<quint32>("seed");
        const QByteArray fixed = qgetenv("ALARM_SEED");
        if (!fixed.isEmpty()) {
            // Text that is not a number converts to 0, so seed 0 runs.
            QTest::newRow(fixed.constData()) << quint32(fixed.toUInt());
            return;
        }
        for (quint32 seed : {1u, 2u, 3u, 20261215u, 424242u})
            QTest::newRow(QByteArray::number(seed).constData()) << seed;
    }
    void sequences()
    {
        QFETCH(quint32, seed);
        RandomRun run(seed);
        const QString broken = run.run(4000);
        // The first arg() fills both %1 markers with the seed.
        QVERIFY2(broken.isEmpty(),
                 qPrintable(QStringLiteral("seed %1 (replay with ALARM_SEED=%1): %2").arg(seed).arg(broken)));
    }
};

QTEST_MAIN(RandomTest)
#include "tst_window_random.moc"
