// The main window's handlers: arming and stopping from the tabs, the completion (message,
// launch list, session's end), the launch lists, the input guards, and the menus; the window's
// place between the screen, the task bar and the tray is kept by ui/PlaceKeeper.
#include "Alarm_timer.h"

#include "os/Awake.h"
#include "os/Clock.h"
#include "os/Desktop.h"
#include "os/LockNotice.h"
#include "os/OsActions.h"
#include "ui/AccessibleActions.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/PlaceKeeper.h"
#include "ui/ProgramWindows.h"
#include "ui/Ringing.h"
#include "ui/Tray.h"
#include "widgets/TimeLabel.h"

#include <QCloseEvent>
#include <QDir>
#include <QLayout>
#include <QLoggingCategory>
#include <QMenu>

#include <tuple>
#include <type_traits>

// Which clock's page is on display, for scripts that click the page's controls.
Q_LOGGING_CATEGORY(lcPage, "alarm.window.page", QtInfoMsg)
// What a launch list took in, as the person sees it.
Q_LOGGING_CATEGORY(lcLaunch, "alarm.launch", QtInfoMsg)
// Each command the person gave (a button, a menu entry) as the program took it, and what a
// completion did: scripts that act as a person wait for these words.
Q_LOGGING_CATEGORY(lcCommand, "alarm.command", QtInfoMsg)

namespace {
const QString kPlaceholder = QStringLiteral("--:--:--");
using Kind = ClockEngine::Kind;
} // namespace

const TForm1::ClockControls& TForm1::controlsOf(const QObject* control) const
{
    const auto owns = [control](const ClockControls& c) {
        return control == c.hours || control == c.minutes || control == c.seconds ||
               control == c.addToList || control == c.removeFromList || control == c.trayStop;
    };
    // The handlers are bound to the table's controls only: one of them always sent.
    Q_ASSERT(owns(controls(Kind::Alarm)) || owns(controls(Kind::Timer)));
    return controls(owns(controls(Kind::Alarm)) ? Kind::Alarm : Kind::Timer);
}

TForm1::TForm1(const Services& services, QWidget* parent)
    : QMainWindow(parent), m_services(services)
{
    setupUi(this);

    Client->setFont(windowFont());
    Client->setFixedSize(283, 303);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A single-line border on Windows: no sizing frame (X ignores the hint; the fixed size
    // tells the window manager).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(QIcon(QStringLiteral(":/icons/main.png")));

    // Labels grow with their text, as the value labels' times are wider than their design width.
    for (QLabel* label : Client->findChildren<QLabel*>()) {
        label->setMinimumWidth(label->width());
        label->resize(label->sizeHint().width(), label->height());
    }

    // Check boxes keep their place but may grow to show their whole caption.
    for (QCheckBox* box : Client->findChildren<QCheckBox*>()) {
        const int room = box->parentWidget()->width() - box->x() - 4;
        if (box->sizeHint().width() > box->width())
            box->resize(qMin(box->sizeHint().width(), room), box->height());
    }

    // Each clock's part of the form, in one table, so that both clocks share one algorithm.
    // By column: the kind and its tab; the hours, minutes and seconds fields; the lamp, the
    // target and the time-left labels; the message's option and text; the launch list's option,
    // list and add and remove buttons; the action's option and list; the tray's stop entry; the
    // completion's handler.
    m_clockControls[Kind::Alarm] = {
        Kind::Alarm, 0,       CSpinEdit4, CSpinEdit5, CSpinEdit6, alarmStarted,
        Label13,     Label17, CheckBox6,  Edit2,      CheckBox5,  ComboBox4,
        Button7,     Button2, CheckBox4,  ComboBox3,  N6,         &TForm1::AlarmDone};
    m_clockControls[Kind::Timer] = {
        Kind::Timer, 1,       CSpinEdit1, CSpinEdit2, CSpinEdit3, timerStarted,
        Label11,     Label15, CheckBox1,  Edit1,      CheckBox2,  ComboBox2,
        Button6,     Button4, CheckBox3,  ComboBox1,  N5,         &TForm1::TimerDone};

    alarmStarted->hide();
    timerStarted->hide();
    for (QGroupBox* page : {GroupBox1, GroupBox2})
        page->setGeometry(TabControl1->clientRect());
    // The tab row ends where «О программе» begins, however wide a system draws its letters.
    TabControl1->setRowRoom(Button3->x() - TabControl1->x());
    // Text fields hold whatever is typed or pasted: a long message or path is never cut short.
    for (QComboBox* list : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) {
        list->setCompleter(nullptr);
        list->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    }
    for (QLineEdit* edit : {Edit1, Edit2})
        edit->setMaxLength(std::numeric_limits<int>::max());
    for (QComboBox* list : {ComboBox1, ComboBox3}) {
        list->setCurrentIndex(-1);
        list->setEditText(QStringLiteral("нет действия"));
    }

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addActions({N5, N6, MenuItem2, MenuItem3, N8, N9, N7, MenuItem4});
    TrayIcon1 =
        new Tray(windowIcon(), QStringLiteral("Будильник Таймер"), PopupMenu1, m_services.os, this);
    announceActionStates(this);

    m_services.dialogs.setStaysOnTop(N3->isChecked());

    m_clocks = new ClockEngine(m_services.clock, m_services.clockWatch, m_services.awake, this);
    m_place = new PlaceKeeper({*this, *TrayIcon1, *N4, *MenuItem2, *MenuItem3, m_services.clock,
                               [this](bool onScreen) { m_clocks->setOnScreen(onScreen); }});
    m_ringing = new Ringing(m_services.sound, Ringing::kLimitMs, this);
    // A notification's action brings the box forward, as the tray icon's activation does.
    m_services.lockNotice.onShowAsked([this] {
        m_place->raiseOpenBox();
        m_services.desktop.activateAsAsked(QApplication::activeModalWidget());
    });
    m_services.lockNotice.useTrayIcon(trayIcon());
    bindEvents();
    m_clocks->start();

    ProgramWindows::pressFocusedButtonOnEnter(this);
    // The first control in tab order has the focus when the window first becomes active; the
    // focus chain itself starts with whatever was created first.
    Button1->setFocus();

    FormCreate(this);
}

TForm1::~TForm1() = default;

template <class Sender, class Signal>
void TForm1::bind(Sender* sender, Signal signal, void (TForm1::*handler)(QObject*))
{
    connect(sender, signal, this, [=, this] {
        if constexpr (std::is_same_v<Sender, TCSpinEdit>)
            qCDebug(lcCommand).noquote()
                << "field" << sender->objectName() << "text" << sender->Text();
        else
            qCDebug(lcCommand).noquote() << "command" << sender->objectName();
        (this->*handler)(sender);
    });
}

void TForm1::bindEvents()
{
    connect(m_clocks, &ClockEngine::timeRead, this, [this](const QString& line) {
        Label1->showText(line); // repaints only the characters that changed
        fitCaption(Label1, line);
    });
    connect(m_clocks, &ClockEngine::leftCounted, this,
            [this](Kind kind, const QString& left) { setCaption(controls(kind).left, left); });
    connect(m_clocks, &ClockEngine::due, this, [this](Kind kind, ClockEngine::Arrival arrival) {
        (this->*controls(kind).done)(arrival);
    });
    connect(TabControl1, &TTabControl::Change, this, &TForm1::TabControl1Change);
    connect(TrayIcon1, &Tray::showAsked, this, [this] { TrayIcon1DblClick(TrayIcon1); });

    using Handler = void (TForm1::*)(QObject*);
    // The window's controls and their handlers by name, a pair a line.
    // clang-format off
    for (auto [button, handler] : {std::pair<QAbstractButton*, Handler>{Button1, &TForm1::Button1Click},
                                   {Button5, &TForm1::Button5Click},
                                   {Button3, &TForm1::Button3Click},
                                   {Button6, &TForm1::Button6Click},
                                   {Button4, &TForm1::Button4Click},
                                   {Button7, &TForm1::Button7Click},
                                   {Button2, &TForm1::Button2Click}})
        bind(button, &QAbstractButton::clicked, handler);
    for (auto [action, handler] : {std::pair<QAction*, Handler>{N2, &TForm1::N2Click},
                                   {N3, &TForm1::N3Click},
                                   {N4, &TForm1::N4Click},
                                   {N5, &TForm1::N5Click},
                                   {N6, &TForm1::N6Click},
                                   {N9, &TForm1::N9Click},
                                   {MenuItem2, &TForm1::MenuItem2Click},
                                   {MenuItem3, &TForm1::MenuItem3Click},
                                   {MenuItem4, &TForm1::MenuItem4Click}})
        bind(action, &QAction::triggered, handler);
    for (auto [field, handler] : {std::pair<TCSpinEdit*, Handler>{CSpinEdit1, &TForm1::CSpinEdit1Change},
                                  {CSpinEdit2, &TForm1::CSpinEdit2Change},
                                  {CSpinEdit3, &TForm1::CSpinEdit3Change},
                                  {CSpinEdit4, &TForm1::CSpinEdit4Change},
                                  {CSpinEdit5, &TForm1::CSpinEdit5Change},
                                  {CSpinEdit6, &TForm1::CSpinEdit6Change}})
        bind(field, &TCSpinEdit::Change, handler);
    // clang-format on

    // Each clock's message and action list; picking an item and editing the text both count as
    // a change of the action list.
    for (auto [edit, list, editChange, listChange] :
         {std::tuple<QLineEdit*, QComboBox*, Handler, Handler>{
              Edit1, ComboBox1, &TForm1::Edit1Change, &TForm1::ComboBox1Change},
          {Edit2, ComboBox3, &TForm1::Edit2Change, &TForm1::ComboBox3Change}}) {
        connect(edit, &QLineEdit::textChanged, this, [=, this] { (this->*editChange)(edit); });
        connect(list, &QComboBox::currentIndexChanged, this,
                [=, this] { (this->*listChange)(list); });
        connect(list, &QComboBox::editTextChanged, this, [=, this] { (this->*listChange)(list); });
    }
}

// ---- Time text and the current time -------------------------------------------------

void TForm1::setCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    fitCaption(label, text);
}

void TForm1::fitCaption(QLabel* label, const QString& text)
{
    // Measuring the text costs as much as drawing it, so a label is measured again only when
    // a text longer than any it has shown arrives (digits are equally wide in the window font).
    const int fitted = label->property("fittedLength").toInt();
    if (text.size() > fitted) {
        label->setProperty("fittedLength", int(text.size()));
        label->resize(label->sizeHint().width(), label->height());
    }
}

void TForm1::ShowCurrentTime() { m_clocks->readTime(); }

void TForm1::FormCreate(QObject*) { ShowCurrentTime(); }

// ---- Arming, Start and Stop ---------------------------------------------------------

void TForm1::setButtonsFromStop(bool stopEnabled)
{
    Button5->setEnabled(stopEnabled);
    Button1->setEnabled(!Button5->isEnabled());
}

Kind TForm1::tabClock() const
{
    return TabControl1->TabIndex() != controls(Kind::Alarm).tab ? Kind::Timer : Kind::Alarm;
}

void TForm1::showStopped(const ClockControls& c)
{
    c.lamp->setVisible(false);
    setCaption(c.target, kPlaceholder);
    setCaption(c.left, kPlaceholder);
}

bool TForm1::startClock(const ClockControls& c, bool arm)
{
    if (!arm) {
        m_clocks->disarm(c.kind);
        showStopped(c);
        return true;
    }
    // Seconds first, hours last: reading a field that is not a number writes it anew.
    Hms asked;
    asked.second = c.seconds->Value();
    asked.minute = c.minutes->Value();
    asked.hour = c.hours->Value();
    if (!m_clocks->arm(c.kind, asked))
        return false;
    setCaption(c.target, m_clocks->record(c.kind).targetText);
    c.lamp->setVisible(true);
    return true;
}

void TForm1::Button1Click(QObject*)
{
    const ClockControls& c = controls(tabClock());
    setButtonsFromStop(startClock(c, true));
    // Also after a refused start: the tray's Stop then finds nothing to stop.
    c.trayStop->setEnabled(true);
}

void TForm1::Button5Click(QObject*)
{
    startClock(controls(tabClock()), false);
    setButtonsFromStop(false);
}

void TForm1::TabControl1Change(QObject*)
{
    const bool timer = tabClock() == Kind::Timer;
    GroupBox1->setVisible(timer);
    GroupBox2->setVisible(!timer);
    qCDebug(lcPage) << "page shown" << int(timer);
    setButtonsFromStop(m_clocks->armed(tabClock()));
}

// ---- Completion ---------------------------------------------------------------------

int TForm1::ItemIndex(const QComboBox* combo)
{
    // A text edited away from the selected item selects nothing.
    const int index = combo->currentIndex();
    if (index >= 0 && combo->currentText() == combo->itemText(index))
        return index;
    return -1;
}

void TForm1::Complete(const ClockControls& c, ClockEngine::Arrival arrival)
{
    // The engine has disarmed the clock: ticks that run inside the message box do not
    // complete it again.
    showStopped(c);
    if (c.messageOption->isChecked()) {
        // The computer woke for this box: its screen stays on until the box is answered.
        const bool woken = arrival == ClockEngine::Arrival::AfterSleep;
        if (woken)
            m_services.awake.keepScreenOn(true);
        m_ringing->boxOpened();
        const int notice = m_services.lockNotice.opened(lockNoticeOf(c));
        m_services.dialogs.showMessage(this, c.message->text());
        m_services.lockNotice.answered(notice);
        m_ringing->boxAnswered();
        if (woken)
            m_services.awake.keepScreenOn(false);
        // The box returned because the program is ending (the session ends, a signal, «Выход»):
        // nothing is opened or asked of the system unless the person closed it.
        if (m_ended) {
            qCDebug(lcCommand) << "completion cut short by the program's end";
            return;
        }
    }
    int opened = 0;
    if (c.launchOption->isChecked()) {
        // The count is read anew each time: the list may change while a box is open.
        for (int i = 0; i < c.launchList->count(); ++i, ++opened) {
            LaunchPath = c.launchList->itemText(i);
            m_services.os.openPath(LaunchPath);
        }
    }
    int action = 0;
    if (c.actionOption->isChecked()) {
        const int index = ItemIndex(c.actionList);
        // Slept through, the session is not ended the moment the person opens the computer:
        // they are asked first.
        const bool ends = sessionEndFor(index).has_value();
        if (!ends || arrival != ClockEngine::Arrival::Late || askLateAction(c, index)) {
            PowerAction(index);
            action = index;
        }
    }
    qCDebug(lcCommand) << "completion done: opened" << opened << "action" << action;
    // Only this clock is disarmed; the buttons follow the tab on display.
    setButtonsFromStop(m_clocks->armed(tabClock()));
}

LockNotice::Box TForm1::lockNoticeOf(const ClockControls& c) const
{
    // The alarm at its own time of day, the timer when it ran out.
    const QString when = c.kind == Kind::Alarm
                             ? m_clocks->record(c.kind).targetText
                             : m_services.clock.now().toString(QStringLiteral("HH:mm:ss"));
    return {QStringLiteral("Сработал %1 в %2")
                .arg(c.kind == Kind::Alarm ? QStringLiteral("будильник") : QStringLiteral("таймер"),
                     when),
            c.message->text()};
}

bool TForm1::askLateAction(const ClockControls& c, int index)
{
    const QString text =
        QStringLiteral("Компьютер спал, когда подошло время. Выполнить сейчас: «%1»?")
            .arg(c.actionList->itemText(index));
    return m_services.dialogs.ask(this, text) && !m_ended;
}

void TForm1::AlarmDone(ClockEngine::Arrival arrival) { Complete(controls(Kind::Alarm), arrival); }

void TForm1::TimerDone(ClockEngine::Arrival arrival) { Complete(controls(Kind::Timer), arrival); }

void TForm1::PowerAction(int index) { requestPowerAction(index, m_services.os); }

// ---- Launch lists -------------------------------------------------------------------

void TForm1::AddToLaunchList(const ClockControls& c)
{
    QComboBox* list = c.launchList;
    // In the system's own form (backslashes on Windows), however the dialog wrote it.
    const QString file = QDir::toNativeSeparators(m_services.dialogs.getOpenFileName(this));
    if (!file.isEmpty()) {
        for (int i = 0; i < list->count(); ++i) {
            if (QDir::toNativeSeparators(list->itemText(i)) == file) {
                m_services.dialogs.showMessage(this, QStringLiteral("Файл уже есть в списке!"));
                return;
            }
        }
        list->addItem(file);
        list->setEditText(file);
        qCDebug(lcLaunch).noquote() << "added" << file;
    }
    c.launchOption->setChecked(true);
}

void TForm1::RemoveFromLaunchList(const ClockControls& c)
{
    QComboBox* list = c.launchList;
    const QString text = list->currentText();
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i) == text) {
            list->removeItem(i);
            list->setCurrentIndex(-1);
            list->clearEditText();
            return;
        }
    }
    if (list->count() > 0)
        m_services.dialogs.showMessage(this, QStringLiteral("Файл списке отсутствует!"));
    else
        c.launchOption->setChecked(true);
}

// Each clock's pair of buttons: its launch list, by the button that sent.
void TForm1::Button6Click(QObject* Sender) { AddToLaunchList(controlsOf(Sender)); }
void TForm1::Button7Click(QObject* Sender) { AddToLaunchList(controlsOf(Sender)); }
void TForm1::Button4Click(QObject* Sender) { RemoveFromLaunchList(controlsOf(Sender)); }
void TForm1::Button2Click(QObject* Sender) { RemoveFromLaunchList(controlsOf(Sender)); }

// ---- Input guards and auto-ticking --------------------------------------------------

void TForm1::guardField(QObject* sender)
{
    TCSpinEdit* field = qobject_cast<TCSpinEdit*>(sender);
    Q_ASSERT(field);
    // An emptied field stays empty while it is being typed into.
    if (field->Text().isEmpty())
        return;
    if (field->Value() > field->MaxValue())
        field->setValue(field->MaxValue());
}

// The clocks' six fields: each guards the field that sent.
void TForm1::CSpinEdit1Change(QObject* Sender) { guardField(Sender); }
void TForm1::CSpinEdit2Change(QObject* Sender) { guardField(Sender); }
void TForm1::CSpinEdit3Change(QObject* Sender) { guardField(Sender); }
void TForm1::CSpinEdit4Change(QObject* Sender) { guardField(Sender); }
void TForm1::CSpinEdit5Change(QObject* Sender) { guardField(Sender); }
void TForm1::CSpinEdit6Change(QObject* Sender) { guardField(Sender); }

void TForm1::Edit1Change(QObject*) { CheckBox1->setChecked(true); }
void TForm1::Edit2Change(QObject*) { CheckBox6->setChecked(true); }
void TForm1::ComboBox1Change(QObject*) { CheckBox3->setChecked(ItemIndex(ComboBox1) > 0); }
void TForm1::ComboBox3Change(QObject*) { CheckBox4->setChecked(ItemIndex(ComboBox3) > 0); }

// ---- Window states, tray and menus --------------------------------------------------

void TForm1::deleteTrayIcon()
{
    m_services.lockNotice.useTrayIcon(nullptr);
    TrayIcon1->remove();
}

QSystemTrayIcon* TForm1::trayIcon() const { return TrayIcon1->icon(); }

WindowPlace::Place TForm1::windowPlace() const { return m_place->place(); }

void TForm1::showEvent(QShowEvent* event)
{
    m_place->showing(event);
    QMainWindow::showEvent(event);
    // The platform may send a show event to a window hidden in the tray; only a real show counts.
    if (!isHidden())
        FormShow(this);
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The constructor's own changes (the icon, the flags) come before the keeper is there.
    if (m_place && m_place->stateChanged(event))
        FormResize(this);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    bool action = true;
    FormClose(this, action);
    event->accept();
    endForGood();
}

void TForm1::endForGood()
{
    m_ended = true;
    // Nothing comes due or rings any more while the program winds down.
    m_clocks->end();
    m_ringing->end();
    emit closed();
}

void TForm1::FormShow(QObject*) { m_place->settle(false); }

void TForm1::FormResize(QObject*) { m_place->resized(); }

void TForm1::FormCloseQuery(QObject*, bool& CanClose)
{
    // Closing for good: FormClose takes the tray icon away.
    if (!N4->isChecked() || ExitRequested)
        return;
    CanClose = false;
    m_place->ask(windowState() | Qt::WindowMinimized);
}

void TForm1::FormClose(QObject*, bool&) { deleteTrayIcon(); }

void TForm1::TrayIcon1DblClick(QObject*)
{
    MenuItem2->trigger();
    // Also while the window is on screen: an open box may be behind other windows.
    m_place->raiseOpenBox();
}

void TForm1::MenuItem2Click(QObject*) { m_place->bringBack(); }

void TForm1::MenuItem3Click(QObject*) { m_place->ask(windowState() | Qt::WindowMinimized); }

void TForm1::MenuItem4Click(QObject*)
{
    ExitRequested = true;
    close();
}

void TForm1::EndSession()
{
    if (m_ended)
        return;
    // The session is ending: agree, whatever the tray option says.
    ExitRequested = true;
    if (!close()) {
        deleteTrayIcon();
        endForGood();
    }
}

void TForm1::N3Click(QObject*)
{
    // The action has flipped its own check. The program's other windows follow: one that
    // stayed below a window kept on top could not be seen.
    const bool onTop = N3->isChecked();
    m_services.dialogs.setStaysOnTop(onTop);
    ProgramWindows::keepOnTop(this, onTop);
    if (m_thanks)
        ProgramWindows::keepOnTop(m_thanks, onTop);
}

void TForm1::N4Click(QObject*) { ExitRequested = !N4->isChecked(); }

void TForm1::stopFromTray(const ClockControls& c)
{
    TabControl1->setTabIndex(c.tab);
    TabControl1Change(TabControl1); // the page on display follows the tab row
    Button5Click(Button5);
    c.trayStop->setEnabled(false);
}

// Each clock's stop entry in the tray menu, by the entry that sent.
void TForm1::N5Click(QObject* Sender) { stopFromTray(controlsOf(Sender)); }
void TForm1::N6Click(QObject* Sender) { stopFromTray(controlsOf(Sender)); }

// ---- About --------------------------------------------------------------------------

void TForm1::Button3Click(QObject*)
{
    if (m_thanks)
        ProgramWindows::bringToFront(m_thanks);
}

void TForm1::N2Click(QObject*) { Button3Click(Button3); }
void TForm1::N9Click(QObject*) { Button3Click(Button3); }
