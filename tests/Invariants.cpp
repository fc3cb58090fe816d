#include "Invariants.h"

#include <QSet>

int secondsOf(const QString& hms)
{
    const QStringList parts = hms.split(u':');
    if (parts.size() != 3)
        return -1;
    bool ok[3];
    const int h = parts[0].toInt(&ok[0]), m = parts[1].toInt(&ok[1]), s = parts[2].toInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2] || h < 0 || m < 0 || m > 59 || s < 0 || s > 59)
        return -1;
    return h * 3600 + m * 60 + s;
}

QString checkInvariants(TForm1& w)
{
    if (w.Button1->isEnabled() == w.Button5->isEnabled())
        return QStringLiteral("Start and Stop are both %1").arg(w.Button1->isEnabled() ? "on" : "off");

    struct Clock {
        const char* name;
        TShape* lamp;
        QLabel* target;
        QLabel* left;
        int maxLeft;
    };
    const Clock clocks[] = {{"alarm", w.alarmStarted, w.Label13, w.Label17, 86400},
                            {"timer", w.timerStarted, w.Label11, w.Label15, 25 * 3600}};
    for (const Clock& c : clocks) {
        const QString target = c.target->text(), left = c.left->text();
        if (!c.lamp->Visible()) {
            if (target != "--:--:--" || left != "--:--:--")
                return QStringLiteral("idle %1 shows %2 / %3").arg(c.name, target, left);
            continue;
        }
        if (target == "--:--:--")
            return QStringLiteral("running %1 shows no target").arg(c.name);
        if (left != "--:--:--") {
            const int s = secondsOf(left);
            if (s < 0 || s > c.maxLeft)
                return QStringLiteral("running %1 shows time left %2").arg(c.name, left);
        }
    }

    for (QComboBox* list : {w.ComboBox2, w.ComboBox4}) {
        QSet<QString> seen;
        for (int i = 0; i < list->count(); ++i) {
            if (seen.contains(list->itemText(i)))
                return QStringLiteral("%1 holds %2 twice").arg(list->objectName(), list->itemText(i));
            seen.insert(list->itemText(i));
        }
    }
    return {};
}
