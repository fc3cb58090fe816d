#include "TShape.h"

#include <QPainter>

TShape::TShape(QWidget* parent) : QWidget(parent) {}

void TShape::setBrushColor(const QColor& c)
{
    m_brush = c;
    update();
}

void TShape::setPenColor(const QColor& c)
{
    m_pen = c;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    const int d = qMin(width(), height());
    const QRectF circle((width() - d) / 2.0 + 0.5, (height() - d) / 2.0 + 0.5, d - 1, d - 1);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_pen, 1));
    p.setBrush(m_brush);
    p.drawEllipse(circle);
}
