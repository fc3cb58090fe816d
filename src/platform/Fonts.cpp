/*
 * Lets text that asks for Tahoma or Times New Roman find a usable font, by loading font files or
 * by naming substitutes.
 */
#include "Fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

void installFonts()
{
    const QString tahoma = QStringLiteral("Tahoma");
    if (!QFontDatabase::hasFamily(tahoma)) {
        // Wine ships a metric-compatible Tahoma with Cyrillic that fontconfig does not list.
        for (const char* file :
             {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
            if (QFile::exists(QString::fromLatin1(file)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        }
    }
    // Asked again because the files above may just have supplied the family; substitutes are named
    // only when it is still missing.
    if (!QFontDatabase::hasFamily(tahoma))
        QFont::insertSubstitutions(tahoma, {QStringLiteral("DejaVu Sans Condensed"),
                                            QStringLiteral("Liberation Sans"),
                                            QStringLiteral("Arial")});
    // Needs no check first: Qt turns to substitutes only when the family itself is missing.
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"),
                                QStringLiteral("DejaVu Serif Condensed")});
}
