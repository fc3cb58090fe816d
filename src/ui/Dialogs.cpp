#include "ui/Dialogs.h"

#include "os/FileDialog.h"
#include "ui/ProgramWindows.h"
#include "ui/Tray.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

// Each box and dialog as it closes, answered or closed by the program's end, for scripts that
// act as a person (QT_LOGGING_RULES="alarm.box.debug=true").
Q_LOGGING_CATEGORY(lcBox, "alarm.box", QtInfoMsg)

void fitBoxToScreen(QMessageBox& box, const QScreen* screen)
{
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!label || !grid)
        return;
    box.ensurePolished();

    // The caption reads whole: the box is at least as wide as its title in a title bar's bold
    // face, with room for the bar's icon and close button.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleWidth =
        QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) * 5 / 4 + 96;
    label->setMinimumWidth(qMin(titleWidth, area.width() / 2));

    // Room for the frame, the margins and the button row around the text.
    const int aroundWidth = 120;
    const int aroundHeight = 180;
    const int maxWidth = qMin(area.width() - aroundWidth, 1000);
    const int maxHeight = area.height() - aroundHeight;
    // As the box lays the text out: wrapped at half the screen (at most 500 pixels), and where
    // one word is wider than the screen allows, anywhere.
    const int wrapWidth = qMax(label->minimumWidth(), qMin(area.width() / 2, 500));
    const QFontMetrics metrics(label->font());
    const QRect words =
        metrics.boundingRect(QRect(0, 0, wrapWidth, 0), Qt::TextWordWrap, box.text());
    if (words.width() <= maxWidth && words.height() <= maxHeight)
        return; // the box as it always is

    // Too long for the screen: the text scrolls inside the box, and the button stays on it.
    // A word wider than the box breaks anywhere, as the box itself breaks one.
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, qMin(words.width(), maxWidth), 0),
                                               Qt::TextWrapAnywhere, box.text());
    auto* view = new QPlainTextEdit(&box);
    view->setObjectName(QStringLiteral("alarm_msgbox_text"));
    view->setReadOnly(true);
    view->setPlainText(box.text());
    view->setFrameShape(QFrame::NoFrame);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->viewport()->setAutoFillBackground(false); // on the box's own background, as the text was
    view->setFont(label->font());
    const int bar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    view->setFixedSize(qMax(label->minimumWidth(), qMin(wrapped.width(), maxWidth) + bar + 8),
                       qMin(wrapped.height() + 8, maxHeight));
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(label);
    label->hide();
    grid->addWidget(view, row, column, rowSpan, columnSpan);
}

namespace {
// Runs a box as a window of its own, not one transient for the main window: a window manager
// minimises, hides, restores and places a transient with its parent, and a box must stay on
// screen and on the workspace the person is on whatever happens to the main window, and must
// not bring a minimised main window back. It stays application-modal; a window manager that
// refuses it the focus is asked to show that it wants attention.
// While the main window stays on top, so does every box: a box below it could not be seen,
// and would block the one window that can.
//
// Once the window manager has put the box on screen, a box it left without the focus asks for
// attention; asked before, the request may reach the window manager ahead of the window and be
// lost. The window manager's focus comes as the box is mapped or not at all, so a short wait
// after the box is first on screen tells the two apart.
class AttentionIfUnfocused : public QObject
{
public:
    explicit AttentionIfUnfocused(QDialog& box) : m_box(box)
    {
        m_wait.setSingleShot(true);
        m_wait.setInterval(kFocusWaitMs);
        m_wait.callOnTimeout(this, [this] {
            if (m_box.isVisible() && !m_box.isActiveWindow())
                QApplication::alert(&m_box);
        });
        if (QWindow* window = box.windowHandle())
            window->installEventFilter(this);
    }
    static constexpr int kFocusWaitMs = 300;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_box.windowHandle()->isExposed() && !m_asked) {
            m_asked = true;
            m_wait.start();
        }
        return false;
    }

private:
    QDialog& m_box;
    QTimer m_wait;
    bool m_asked = false;
};

// `extra`: a message box's fixed frame (Qt::MSWindowsFixedSizeDialogHint); the open-file dialog
// keeps its sizing border.
int runBox(QDialog& box, QWidget* owner, bool onTop, Qt::WindowFlags extra = {})
{
    box.setWindowModality(Qt::ApplicationModal); // a message box resets its flags here
    box.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint | extra |
                       (onTop ? Qt::WindowStaysOnTopHint : Qt::Widget));
    if (owner)
        box.setWindowIcon(owner->windowIcon());
    box.winId();
    ProgramWindows::keepOnScreens(&box); // a screen may go while it waits
    Tray::AnswersDuring tray(box.windowHandle());
    AttentionIfUnfocused attention(box);
    const int result = box.exec();
    qCDebug(lcBox) << "closed" << result;
    return result;
}

// A box's own look: plain text, the size of its screen at most, a fixed frame.
int runMessageBox(QMessageBox& box, QWidget* owner, bool onTop)
{
    box.setTextFormat(Qt::PlainText);
    fitBoxToScreen(box, owner ? owner->screen() : QGuiApplication::primaryScreen());
    return runBox(box, owner, onTop, Qt::MSWindowsFixedSizeDialogHint);
}
} // namespace

QtDialogs::QtDialogs(const QString& title, FileDialog& systemDialog)
    : m_title(title), m_systemDialog(systemDialog)
{
}

void QtDialogs::showMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, m_title, text, QMessageBox::Ok);
    runMessageBox(box, parent, m_onTop);
}

void QtDialogs::showError(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, m_title, text, QMessageBox::Ok);
    runMessageBox(box, parent, m_onTop);
}

bool QtDialogs::ask(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, m_title, text, QMessageBox::Yes | QMessageBox::No);
    // Return, Escape or the title bar's close: nothing is done.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return runMessageBox(box, parent, m_onTop) == QMessageBox::Yes;
}

QString QtDialogs::getOpenFileName(QWidget* parent)
{
    if (std::optional<QString> chosen = m_systemDialog.run(parent))
        return *chosen;
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog titles itself «Открыть»; a system's that Qt would show in its place (a
    // desktop portal's) would be handed an empty title instead of keeping its own.
    dialog.setWindowTitle(QFileDialog::tr("Open"));
    if (runBox(dialog, parent, m_onTop) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}
