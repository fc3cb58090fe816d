#include "TTabControl.h"

#include <QApplication>

#include <QEvent>
#include <QShortcut>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace {
// Border of the client area, matching the page places of the window layout.
constexpr int kTabRowHeight = 24;
constexpr int kSideMargin = 4;
constexpr int kBarLeft = 2;

constexpr int kTabPadding = 14;
constexpr int kMinTabPadding = 6;

// Tabs as wide as their text and a small margin, as on the classic desktop:
// the style's wide tabs would run under the About button beside the row. Where a font draws
// wider (another system's rendering of the same face), the margins narrow first, then the
// tabs share the room and their texts are elided.
class CompactTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;
    int room = 0; // the widest the row may be; 0: as wide as its tabs

protected:
    QSize tabSizeHint(int index) const override
    {
        const QFontMetrics fm = fontMetrics();
        const int text = fm.horizontalAdvance(tabText(index));
        int width = text + kTabPadding;
        if (room > 0) {
            int texts = 0;
            for (int i = 0; i < count(); ++i)
                texts += fm.horizontalAdvance(tabText(i));
            const int padding =
                qBound(kMinTabPadding, (room - texts) / qMax(1, count()), kTabPadding);
            const int total = texts + count() * padding;
            width = total <= room ? text + padding : (text + padding) * room / total;
        }
        return {width, fm.height() + 8};
    }

    // The style's own label keeps wide margins and would elide the text in these
    // tabs, so it draws the shape and the text is drawn here.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        const int current = currentIndex();
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < count(); ++i) {
                if ((i == current) != (pass == 1))
                    continue; // the selected tab last, over its neighbours
                QStyleOptionTab opt;
                initStyleOption(&opt, i);
                p.drawControl(QStyle::CE_TabBarTabShape, opt);
                p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                         QPalette::WindowText));
                const QRect rect = tabRect(i);
                p.drawText(rect, Qt::AlignCenter,
                           fontMetrics().elidedText(tabText(i), Qt::ElideRight, rect.width() - 4));
                if (i == current && hasFocus()) {
                    QStyleOptionFocusRect focus;
                    focus.initFrom(this);
                    focus.rect = tabRect(i).adjusted(3, 3, -3, -3);
                    p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
                }
            }
        }
    }
};
} // namespace

TTabControl::TTabControl(QWidget* parent) : QWidget(parent), m_bar(new CompactTabBar(this))
{
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setFocusPolicy(Qt::TabFocus);
    connect(m_bar, &QTabBar::currentChanged, this, [this] {
        if (!m_settingFromCode)
            emit Change(this);
    });
    // Shift+Tab comes as Backtab with Shift held; both spellings are bound.
    const std::pair<QKeyCombination, int> keys[] = {
        {Qt::CTRL | Qt::Key_Tab, 1},
        {Qt::CTRL | Qt::Key_PageDown, 1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1},
        {Qt::CTRL | Qt::Key_PageUp, -1},
    };
    for (const auto& [key, by] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // The whole window's, as Start, Stop and About stand beside the pages; a box or another
        // window in front keeps its keys (the shortcut acts only in the active window).
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, by = by] { stepTab(by); });
    }
}

void TTabControl::stepTab(int by)
{
    const int count = m_bar->count();
    if (count < 2)
        return;
    QWidget* focus = QApplication::focusWidget();
    const bool onRow = focus == m_bar;
    const bool inPage = focus && !onRow && isAncestorOf(focus);
    // Off the control before the page changes: a page's control is hidden with its page, and
    // a button beside the pages may be disabled for the new one; the window would pass the
    // focus on to whatever follows in its chain, and a screen reader would announce that first.
    if (focus && !onRow)
        focus->clearFocus();
    m_bar->setCurrentIndex((m_bar->currentIndex() + by + count) % count);
    if (onRow)
        return; // the tab row keeps the focus and announces the tab it selected
    if (!inPage) {
        // From a button beside the pages, to the tab row, which is named after the page now
        // shown, and one Shift+Tab from Start or Stop: a screen reader names a page only as the
        // focus comes to it or into it, and has no word for a change it does not have the focus on.
        m_bar->setFocus(Qt::TabFocusReason);
        return;
    }
    // Into the page now shown, at its first control in the window's tab order, as a tabbed
    // dialog does; a screen reader announces the page's name with it.
    QWidget* page = nullptr;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != m_bar && child->isVisible())
            page = child;
    if (!page)
        return;
    // The window is in no tab order, so its chain is walked from there in that order.
    QWidget* next = nullptr;
    for (QWidget* w = window()->nextInFocusChain(); w != window() && !next;
         w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
            w->isEnabled() && !w->focusProxy())
            next = w;
    (next ? next : page)->setFocus(Qt::TabFocusReason);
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

void TTabControl::setRowRoom(int width)
{
    static_cast<CompactTabBar*>(m_bar)->room = qMax(0, width - kBarLeft);
    layoutBar();
}

void TTabControl::layoutBar()
{
    const int room = static_cast<CompactTabBar*>(m_bar)->room;
    const QSize hint = m_bar->sizeHint();
    const int h = qMin(hint.height(), kTabRowHeight);
    m_bar->setGeometry(kBarLeft, kTabRowHeight - h,
                       room > 0 ? qMin(hint.width(), room) : hint.width(), h);
}

void TTabControl::resizeEvent(QResizeEvent*) { layoutBar(); }

void TTabControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layoutBar();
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
