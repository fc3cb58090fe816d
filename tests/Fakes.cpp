#include "Fakes.h"

#include "clock/TickSource.h"
#include "ui/Fonts.h"

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QTemporaryFile>

bool usePrivateBuses(QProcess& daemon)
{
    // A bus that starts no service on demand: a call to a service the test has not put there
    // must fail, not start the machine's own (a portal, a power manager).
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/alarm-test-bus-XXXXXX.conf"));
    if (!config.open())
        return false;
    config.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                 "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                 "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.flush();
    daemon.start(QStringLiteral("dbus-daemon"),
                 {"--nofork", "--print-address=1", "--config-file=" + config.fileName()});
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

FormFixture::FormFixture(const QDateTime& madeAt)
{
    static const bool fontsReady = (installFonts(), true);
    Q_UNUSED(fontsReady);
    if (madeAt.isValid())
        clock.set(madeAt);
    form = std::make_unique<TForm1>(services());
    form->tickSource()->stop();
}

FormFixture::~FormFixture() = default;

void deliverTick(TForm1& form)
{
    TickSource* source = form.tickSource();
    emit source->Timer(source);
}

void FormFixture::tick(qint64 ms)
{
    clock.advanceMs(ms);
    deliverTick(*form);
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

void FormFixture::arm(int tab, int h, int m, int s)
{
    selectTab(tab);
    setFields(tab, h, m, s);
    start();
}
