#pragma once

#include <QColor>
#include <QWidget>

// The running lamp: a filled circle with an outline, centred in its box.
class TShape : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor BrushColor READ BrushColor WRITE setBrushColor)
    Q_PROPERTY(QColor PenColor READ PenColor WRITE setPenColor)

public:
    explicit TShape(QWidget* parent = nullptr);

    // The lamp's own visibility setting, whether or not its page is on screen.
    bool Visible() const { return !isHidden(); }

    QColor BrushColor() const { return m_brush; }
    QColor PenColor() const { return m_pen; }
    void setBrushColor(const QColor& c);
    void setPenColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_brush = Qt::white;
    QColor m_pen = Qt::black;
};
