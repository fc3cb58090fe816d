// The gaps between the letters of a caption in a picture of a window: the runs of columns with
// no ink between the runs with ink, inside a rectangle. Ink is a pixel much darker than the
// rectangle's most common colour (its background). Prints one line:
//   INK-RUNS GAP GAP ...      the number of ink runs, then each gap's width in pixels
// Usage: glyph_gaps IMAGE LEFT TOP WIDTH HEIGHT
#include <QGuiApplication>
#include <QHash>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: glyph_gaps IMAGE LEFT TOP WIDTH HEIGHT\n");
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QRect rect = QRect(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]))
                           .intersected(image.rect());
    if (image.isNull() || rect.isEmpty()) {
        std::fprintf(stderr, "glyph_gaps: no picture or an empty rectangle\n");
        return 1;
    }
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    const int paper = qGray(background);
    std::string line;
    int runs = 0, gap = -1; // -1: before the first ink
    for (int x = rect.left(); x <= rect.right(); ++x) {
        bool ink = false;
        for (int y = rect.top(); y <= rect.bottom() && !ink; ++y)
            ink = paper - qGray(image.pixel(x, y)) > 96;
        if (ink) {
            if (gap != 0) {
                if (gap > 0)
                    line += ' ' + std::to_string(gap);
                ++runs;
            }
            gap = 0;
        } else if (gap >= 0) {
            ++gap;
        }
    }
    std::printf("%d%s\n", runs, line.c_str());
    return 0;
}
