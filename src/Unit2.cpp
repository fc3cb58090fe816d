// The thanks window, TForm2: the author's details, the copy buttons and the two links.
#include "Unit2.h"

#include "AuthorDetails.h"
#include "os/OsActions.h"
#include "ui/Fonts.h"
#include "ui/ProgramWindows.h"

#include <QAccessibleWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>

#include <utility>

namespace {
// Screen readers announce the thanks window as a dialog, not as an unnamed filler.
QAccessibleInterface* accessibleThanks(const QString& className, QObject* object)
{
    if (className == QLatin1String("TForm2") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    return nullptr;
}
} // namespace

TForm2::TForm2(OsActions& os, QWidget* parent) : QWidget(parent), m_os(os)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleThanks), true);
    Q_UNUSED(accessibleInstalled);
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(308, 175);
    const QFont font = windowFont();
    setFont(font);
    QFont bold = font;
    bold.setBold(true);
    Label1->setFont(bold);
    Label3->setFont(bold);
    QFont link = font;
    link.setPixelSize(12);
    link.setBold(true);
    link.setItalic(true);
    link.setUnderline(true);
    Label2->setFont(link);
    QFont name(QStringLiteral("Times New Roman"));
    name.setPixelSize(19);
    name.setItalic(true);
    Label5->setFont(name);
    const auto colour = [](QLabel* label, QColor text, QColor background = {}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, text);
        if (background.isValid()) {
            p.setColor(QPalette::Window, background);
            label->setAutoFillBackground(true); // opaque, as the bars along the edges are
        }
        label->setPalette(p);
    };
    colour(Label1, QColor(128, 128, 0));
    colour(Label2, Qt::black, palette().color(QPalette::Highlight));
    colour(Label3, palette().color(QPalette::WindowText), QColor(255, 128, 64));
    colour(Label5, QColor(0, 0, 128));
    setWindowIcon(QIcon(QStringLiteral(":/icons/thanks.png")));

    Label1->adjustSize();
    Label2->setText(Label2->text() + QString::fromUtf16(AuthorDetails::SiteHost));
    Label5->setText(QString::fromUtf16(AuthorDetails::FullName));

    Label2->installEventFilter(this);
    Label5->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    ProgramWindows::pressFocusedButtonOnEnter(this);
    ProgramWindows::keepOnScreens(this);

    FormCreate(this);
}

QString TForm2::Quote()
{
    return QStringLiteral("\"Если вам помогла программа, и вы хотите помочь в разработке новых, "
                          "помогите автору\"");
}

void TForm2::FormCreate(QObject*)
{
    Label3->setText(Quote());
    Edit1->setText(QString::fromUtf16(AuthorDetails::RoubleAccount));
    Edit2->setText(QString::fromUtf16(AuthorDetails::DollarAccount));
    // Shown from their start, as the text's end is where setting it leaves the cursor.
    Edit1->home(false);
    Edit2->home(false);
}

void TForm2::Button1Click(QObject*) { QGuiApplication::clipboard()->setText(Edit1->text()); }

void TForm2::Button2Click(QObject*) { QGuiApplication::clipboard()->setText(Edit2->text()); }

void TForm2::Label2Click(QObject*)
{
    m_os.openUrl(QUrl(QString::fromUtf16(AuthorDetails::SiteUrl)));
}

void TForm2::Label5Click(QObject*)
{
    m_os.openUrl(QUrl(QString::fromUtf16(AuthorDetails::PageUrl)));
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    // A link is clicked when the left button goes down and comes up again over it.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            auto* link = static_cast<QWidget*>(watched);
            const bool over = link->rect().contains(mouse->position().toPoint());
            if (event->type() == QEvent::MouseButtonPress) {
                m_pressedLink = over ? link : nullptr;
            } else if (std::exchange(m_pressedLink, nullptr) == link && over) {
                if (link == Label2)
                    Label2Click(Label2);
                else if (link == Label5)
                    Label5Click(Label5);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm2::showEvent(QShowEvent* event)
{
    // The picture is decoded and scaled when the window is first shown, not at start-up: it
    // is large, and until then nobody sees it. Scaled to fit its box, keeping its proportions,
    // from the box's top-left corner.
    if (Image1->pixmap().isNull()) {
        const QPixmap picture(QStringLiteral(":/icons/thanks_picture.png"));
        Image1->setPixmap(
            picture.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    if (!event->spontaneous())
        ProgramWindows::centreOnScreen(this);
    QWidget::showEvent(event);
}
