#include "ui/Fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

void installFonts()
{
    const QString tahoma = QStringLiteral("Tahoma");
    if (!QFontDatabase::hasFamily(tahoma)) {
        // Wine ships a metric-compatible Tahoma with Cyrillic that fontconfig does not list.
        // Its bold face draws as thin as the regular one at 11 pixels, so only the regular
        // face is loaded and Qt emboldens it.
        const QString file = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
        if (QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
    }
    if (!QFontDatabase::hasFamily(tahoma))
        QFont::insertSubstitutions(tahoma,
                                   {QStringLiteral("DejaVu Sans Condensed"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitutions(
        QStringLiteral("Times New Roman"),
        {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif Condensed")});
}

QFont windowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}
