#include "Fakes.h"

#include "clock/TickSource.h"
#include "ui/Fonts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDebug>
#include <QDir>
#include <QFile>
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
    // Before the application is made, a connection made to check would be the one Qt keeps:
    // the address alone is checked then.
    return !address.isEmpty() &&
           (!QCoreApplication::instance() || QDBusConnection::sessionBus().isConnected());
}

LogOf* LogOf::s_current = nullptr;

LogOf::LogOf(const char* category) : m_category(category)
{
    s_current = this;
    m_before = qInstallMessageHandler(&LogOf::handle);
}

LogOf::~LogOf()
{
    qInstallMessageHandler(m_before);
    s_current = nullptr;
}

void LogOf::handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (s_current && type != QtDebugMsg && qstrcmp(context.category, s_current->m_category) == 0)
        s_current->said << text;
}

PrivateBuses::PrivateBuses()
    : m_daemon(std::make_unique<QProcess>()), m_up(usePrivateBuses(*m_daemon))
{
}

PrivateBuses::~PrivateBuses()
{
    m_daemon->kill();
    m_daemon->waitForFinished();
}

FakeSessionServices::FakeSessionServices(const QString& program, const QString& log,
                                         const QStringList& names)
    : m_process(std::make_unique<QProcess>()), m_log(log)
{
    m_process->start(program, QStringList{log, QStringLiteral("0")} + names);
    m_ready = m_process->waitForReadyRead(5000) && m_process->readAll().contains("ready");
    if (!m_ready)
        qWarning() << "the fake services did not start:" << m_process->readAllStandardError();
}

FakeSessionServices::~FakeSessionServices()
{
    m_process->kill();
    m_process->waitForFinished();
}

QStringList FakeSessionServices::heard() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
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
