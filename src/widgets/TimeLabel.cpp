#include "TimeLabel.h"

#include <QPainter>
#include <QPaintEvent>

namespace {
// The beginning runs to the last blank, the changing end follows it.
qsizetype splitAt(const QString& text) { return text.lastIndexOf(u' ') + 1; }

// How far a glyph may reach to the left of where its advance begins.
constexpr int kOverhang = 2;
} // namespace

bool TimeLabel::drawsItself() const
{
    // Plain one-line text, placed as a QLabel places it by default; anything else is QLabel's.
    return textFormat() != Qt::RichText && !wordWrap() && pixmap().isNull() && indent() <= 0 &&
           margin() == 0 && alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && frameWidth() == 0;
}

QRect TimeLabel::tailFrom(const QString& text, qsizetype from) const
{
    const qsizetype split = splitAt(text);
    // Known only for the beginning laid out at the last paint, in the font it was laid out in.
    if (!drawsItself() || from < split || m_font != font() || m_head.text() != text.left(split))
        return {};
    const QRect box = contentsRect();
    const qreal x =
        box.left() + m_headWidth + advanceOf(QStringView(text).mid(split, from - split));
    const int left = qMax(box.left(), int(x) - kOverhang);
    return QRect(left, 0, width() - left, height());
}

const TimeLabel::Glyph& TimeLabel::glyph(QChar c)
{
    auto it = m_glyphs.find(c);
    if (it == m_glyphs.end()) {
        QStaticText text(c);
        text.setTextFormat(Qt::PlainText);
        it = m_glyphs.insert(c, {text, QFontMetricsF(m_font).horizontalAdvance(c)});
    }
    return *it;
}

qreal TimeLabel::advanceOf(QStringView text) const
{
    qreal width = 0;
    for (QChar c : text) {
        const auto it = m_glyphs.constFind(c);
        width += it != m_glyphs.cend() ? it->advance : QFontMetricsF(m_font).horizontalAdvance(c);
    }
    return width;
}

void TimeLabel::showText(const QString& text)
{
    const QString old = this->text();
    if (text == old)
        return;
    // Only a time of the same length can have changed in its end alone.
    QRect changed;
    if (text.size() == old.size()) {
        qsizetype from = 0;
        while (text[from] == old[from])
            ++from;
        changed = tailFrom(old, from);
    }
    if (changed.isEmpty() || !updatesEnabled()) {
        QLabel::setText(text);
        return;
    }
    // QLabel::setText marks the whole line for repainting; with updates held off for the
    // call it marks nothing, and only the changed end is marked. The attribute is set
    // directly because setUpdatesEnabled(true) would mark the whole line again.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    QLabel::setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    update(changed);
}

void TimeLabel::paintEvent(QPaintEvent* event)
{
    if (!drawsItself()) {
        QLabel::paintEvent(event);
        return;
    }
    const QString text = this->text();
    const qsizetype split = splitAt(text);
    const QString head = text.left(split);
    if (m_head.text() != head || m_font != font()) {
        if (m_font != font())
            m_glyphs.clear();
        m_font = font();
        // Where a whole-line layout would put the end: its fractional width, trailing blanks
        // included; the line's height in whole pixels, as a label centres it.
        m_headWidth = QFontMetricsF(m_font).horizontalAdvance(head);
        m_lineHeight = QFontMetrics(m_font).height();
        m_head.setTextFormat(Qt::PlainText);
        m_head.setText(head);
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect box = contentsRect();
    const QPointF at(box.left(), box.top() + (box.height() - m_lineHeight) / 2);
    // A repaint of the changed end alone leaves the beginning's glyphs alone.
    if (event->rect().left() <= at.x() + m_headWidth)
        painter.drawStaticText(at, m_head);
    QPointF next = at + QPointF(m_headWidth, 0);
    for (QChar c : QStringView(text).mid(split)) {
        const Glyph& g = glyph(c);
        painter.drawStaticText(next, g.text);
        next.rx() += g.advance;
    }
}
