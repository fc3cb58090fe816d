#pragma once

#include <QLabel>
#include <QStaticText>

// A label whose text ends in a part that changes every second (the current time). It keeps
// the laid-out glyphs of the beginning, which does not change, so a new time costs the layout
// of its own few characters only; in everything else it is a QLabel.
class TimeLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStaticText m_head;
    QStaticText m_tail;
    QFont m_font; // the one m_headWidth and m_lineHeight were measured in
    qreal m_headWidth = 0;
    int m_lineHeight = 0;
};
