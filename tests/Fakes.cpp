#include "Fakes.h"

#include "clock/TickSource.h"
#include "ui/Fonts.h"

#include <QDBusConnection>
#include <QProcess>

bool usePrivateBuses(QProcess& daemon)
{
    daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForReadyRead(5000))
        return false;
    const QByteArray address = daemon.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    return !address.isEmpty() && QDBusConnection::sessionBus().isConnected();
}

void FakeOs::requestSessionEnd(SessionEnd what)
{
    switch (what) {
    case SessionEnd::LogOff:
        calls << QStringLiteral("logoff");
        break;
    case SessionEnd::Restart:
        calls << QStringLiteral("restart");
        break;
    case SessionEnd::PowerOff:
        calls << QStringLiteral("poweroff");
        break;
    }
}

FormFixture::FormFixture()
{
    static const bool fontsReady = (installFonts(), true);
    Q_UNUSED(fontsReady);
    form = std::make_unique<TForm1>(Services{clock, dialogs, os, wake, awake, sound});
    form->tickSource()->stop();
}

FormFixture::~FormFixture() = default;

void FormFixture::tick(qint64 ms)
{
    clock.advanceMs(ms);
    form->Timer1Timer(form->tickSource());
}

void FormFixture::setFields(int tab, int h, int m, int s)
{
    if (tab == 0) {
        form->CSpinEdit4->setText(QString::number(h));
        form->CSpinEdit5->setText(QString::number(m));
        form->CSpinEdit6->setText(QString::number(s));
    } else {
        form->CSpinEdit1->setText(QString::number(h));
        form->CSpinEdit2->setText(QString::number(m));
        form->CSpinEdit3->setText(QString::number(s));
    }
}

void FormFixture::selectTab(int tab)
{
    form->TabControl1->tabBar()->setCurrentIndex(tab);
}
