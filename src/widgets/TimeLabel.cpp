#include "TimeLabel.h"

#include <QPainter>

void TimeLabel::paintEvent(QPaintEvent* event)
{
    // Plain one-line text, placed as a QLabel places it by default; anything else is QLabel's.
    const QString text = this->text();
    if (textFormat() == Qt::RichText || wordWrap() || !pixmap().isNull() || indent() > 0 ||
        margin() != 0 || alignment() != (Qt::AlignLeft | Qt::AlignVCenter) || frameWidth() != 0) {
        QLabel::paintEvent(event);
        return;
    }
    // The beginning runs to the last blank, the changing end follows it.
    const qsizetype split = text.lastIndexOf(u' ') + 1;
    const QString head = text.left(split);
    const QString tail = text.mid(split);
    if (m_head.text() != head || m_font != font()) {
        m_font = font();
        // Where a whole-line layout would put the end: its fractional width, trailing blanks
        // included; the line's height in whole pixels, as a label centres it.
        m_headWidth = QFontMetricsF(m_font).horizontalAdvance(head);
        m_lineHeight = QFontMetrics(m_font).height();
        m_head.setTextFormat(Qt::PlainText);
        m_head.setText(head);
    }
    if (m_tail.text() != tail) {
        m_tail.setTextFormat(Qt::PlainText);
        m_tail.setText(tail);
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   foregroundRole()));
    const QRect box = contentsRect();
    const QPointF at(box.left(), box.top() + (box.height() - m_lineHeight) / 2);
    painter.drawStaticText(at, m_head);
    painter.drawStaticText(at + QPointF(m_headWidth, 0), m_tail);
}
