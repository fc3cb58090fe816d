#include "TTabControl.h"

#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace {
// Border of the client area, matching the page places of the window layout.
constexpr int kTabRowHeight = 24;
constexpr int kSideMargin = 4;
} // namespace

TTabControl::TTabControl(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this))
{
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setFocusPolicy(Qt::TabFocus);
    connect(m_bar, &QTabBar::currentChanged, this, [this] {
        if (!m_settingFromCode)
            emit Change(this);
    });
}

QStringList TTabControl::Tabs() const
{
    QStringList tabs;
    for (int i = 0; i < m_bar->count(); ++i)
        tabs << m_bar->tabText(i);
    return tabs;
}

void TTabControl::setTabs(const QStringList& tabs)
{
    m_settingFromCode = true;
    while (m_bar->count())
        m_bar->removeTab(0);
    for (const QString& t : tabs)
        m_bar->addTab(t);
    m_settingFromCode = false;
    m_bar->adjustSize();
}

int TTabControl::TabIndex() const { return m_bar->currentIndex(); }

void TTabControl::setTabIndex(int index)
{
    m_settingFromCode = true;
    m_bar->setCurrentIndex(index);
    m_settingFromCode = false;
}

QRect TTabControl::clientRect() const
{
    return QRect(kSideMargin, kTabRowHeight, width() - 2 * kSideMargin,
                 height() - kTabRowHeight - kSideMargin);
}

void TTabControl::resizeEvent(QResizeEvent*)
{
    const int h = qMin(m_bar->sizeHint().height(), kTabRowHeight);
    m_bar->setGeometry(2, kTabRowHeight - h, m_bar->sizeHint().width(), h);
}

void TTabControl::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    opt.rect = QRect(0, kTabRowHeight - 2, width(), height() - kTabRowHeight + 2);
    opt.shape = QTabBar::RoundedNorth;
    opt.tabBarSize = m_bar->size();
    opt.tabBarRect = m_bar->geometry();
    p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
}
