// Draws the program's pictures into resources/: run by the `pictures` target
// when a drawing changes; the results are checked in.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

// Everything is laid out on a 64-unit grid and scaled to the asked size, so the same coordinates
// serve the 64-pixel icon and the 220-pixel clock inside backdrop().
QImage alarmClock(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so without this fill the area around the drawing
    // would be garbage.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    // Bells and legs first, so the body covers their roots.
    p.setPen(QPen(QColor(60, 20, 20), 1.5));
    p.setBrush(QColor(230, 60, 50));
    // Qt counts pie angles in sixteenths of a degree, counter-clockwise from three o'clock. This
    // half disc runs from 45 to 225 degrees and bulges to the upper left; the next runs from -45
    // to 135 and mirrors it.
    p.drawPie(QRectF(4, 3, 20, 20), 45 * 16, 180 * 16);
    p.drawPie(QRectF(40, 3, 20, 20), -45 * 16, 180 * 16);
    p.setPen(QPen(QColor(60, 20, 20), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 52), QPointF(11, 60));
    p.drawLine(QPointF(47, 52), QPointF(53, 60));

    // The gradient's centre lies up and left of the body's centre at (32, 34), which puts the
    // bright spot off-centre.
    QRadialGradient body(QPointF(26, 24), 34);
    body.setColorAt(0, QColor(255, 110, 90));
    body.setColorAt(1, QColor(190, 30, 30));
    p.setPen(QPen(QColor(90, 15, 15), 1.5));
    p.setBrush(body);
    p.drawEllipse(QPointF(32, 34), 25, 25);
    p.setBrush(QColor(255, 252, 240));
    p.setPen(QPen(QColor(120, 110, 100), 1));
    p.drawEllipse(QPointF(32, 34), 19, 19);

    p.setPen(QPen(QColor(70, 70, 70), 1.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        // The angle runs clockwise from twelve; the cosine is subtracted because y grows
        // downwards. For i = 3 it is 90 degrees, giving a mark from (46, 34) to (49, 34).
        const qreal a = i * M_PI / 6;
        const qreal r1 = i % 3 == 0 ? 14 : 16;
        p.drawLine(QPointF(32 + r1 * qSin(a), 34 - r1 * qCos(a)),
                   QPointF(32 + 17 * qSin(a), 34 - 17 * qCos(a)));
    }
    p.setPen(QPen(QColor(30, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 34), QPointF(32, 23));
    p.setPen(QPen(QColor(30, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 34), QPointF(41, 39));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QPointF(32, 34), 2.2, 2.2);
    return img;
}

QImage heart(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    QPainterPath path;
    path.moveTo(32, 58);
    // The four curves go from the bottom tip over the left lobe to the notch at (32, 18), then
    // back down the right side. The last ends at the starting point, so the outline closes by
    // itself.
    path.cubicTo(4, 38, 2, 14, 18, 9);
    path.cubicTo(26, 6, 31, 12, 32, 18);
    path.cubicTo(33, 12, 38, 6, 46, 9);
    path.cubicTo(62, 14, 60, 38, 32, 58);
    QLinearGradient fill(0, 6, 0, 58);
    fill.setColorAt(0, QColor(255, 150, 60));
    fill.setColorAt(1, QColor(220, 60, 40));
    p.setPen(QPen(QColor(120, 40, 20), 2));
    p.setBrush(fill);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QPointF(20, 20), 5, 3.5);
    return img;
}

QImage backdrop()
{
    QImage img(800, 600, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(255, 244, 214, 235));
    sky.setColorAt(1, QColor(255, 205, 150, 235));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0, 0, 800, 600), 40, 40);
    // Soft rising suns, the morning an alarm clock is for.
    for (int i = 0; i < 6; ++i) {
        // Each sun is 120 further right, 35 higher and 12 smaller in radius: from (120, 600) with
        // 160 to (720, 425) with 100.
        QRadialGradient sun(QPointF(120 + i * 120, 600 - i * 35), 160 - i * 12);
        sun.setColorAt(0, QColor(255, 170, 60, 120));
        // Only the alpha falls to zero, so the sun fades out without a visible rim.
        sun.setColorAt(1, QColor(255, 170, 60, 0));
        p.setBrush(sun);
        p.drawEllipse(QPointF(120 + i * 120, 600 - i * 35), 160 - i * 12, 160 - i * 12);
    }
    const QImage clock = alarmClock(220);
    p.setOpacity(0.35);
    p.drawImage(QPointF(540, 330), clock);
    return img;
}

// QImage picks the file format from the path's extension, and the result is false if writing
// fails.
bool save(const QImage& img, const QString& path)
{
    return img.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    const QImage main = alarmClock(64);
    const QImage thanks = heart(64);
    // The picture is stored without interlacing and with 8-bit RGBA channels.
    const QImage picture = backdrop().convertToFormat(QImage::Format_RGBA8888);
    // The chain stops at the first failed save, leaving the files already written in place, and
    // the exit code becomes 1.
    const bool ok = save(main, dir + "/main.png") && save(main, dir + "/main.ico") &&
                    save(thanks, dir + "/thanks.png") && save(thanks, dir + "/thanks.ico") &&
                    save(picture, dir + "/thanks_picture.png");
    return ok ? 0 : 1;
}
