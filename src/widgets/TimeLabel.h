#pragma once

#include <QHash>
#include <QLabel>
#include <QStaticText>

// A label whose text ends in a part that changes every second (the current time). It keeps
// the laid-out glyphs of the beginning, which does not change, so a new time costs the layout
// of its own few characters only, and showText repaints only the characters that changed;
// in everything else it is a QLabel.
class TimeLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    // As QLabel::setText (which still works, repainting the whole line), but a new time that
    // differs from the one on screen only in its last characters repaints just those.
    void showText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool drawsItself() const;
    // Where the characters from `from` on lie, or an empty rectangle when that is not known.
    QRect tailFrom(const QString& text, qsizetype from) const;

    // The end's characters (digits and colons), each laid out once: a time needs no layout.
    struct Glyph {
        QStaticText text;
        qreal advance;
    };
    const Glyph& glyph(QChar c);
    qreal advanceOf(QStringView text) const;

    QStaticText m_head;
    QHash<QChar, Glyph> m_glyphs;
    QFont m_font; // the one m_headWidth, m_lineHeight and m_glyphs were measured in
    qreal m_headWidth = 0;
    int m_lineHeight = 0;
};
