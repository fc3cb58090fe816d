// Where each control of the program's main window lies, for the end-to-end tests to click a
// control by its name instead of by a number that a change of the form would leave behind.
// Run on the test's own X server, so fonts and scale are the program's. One line a control:
//   NAME|CLASS|X|Y|LEFT|TOP|WIDTH|HEIGHT   the centre and the rectangle, in the main window's
//                                          coordinates (xdotool --window)
// NAME is the control's name in the form; a tab is "tab:" and its caption, an entry of the menu
// bar "menu:" and its title.
#include "Fakes.h"

#include "widgets/TTabControl.h"

#include <QApplication>
#include <QMenuBar>
#include <QTabBar>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FormFixture fixture;
    TForm1& form = *fixture.form;
    form.ensurePolished();
    form.adjustSize();

    QTextStream out(stdout);
    const auto line = [&](const QString& name, const char* kind, const QWidget* in, QRect r) {
        r.moveTopLeft(in->mapTo(&form, r.topLeft()));
        out << name << '|' << kind << '|' << r.center().x() << '|' << r.center().y() << '|' << r.x()
            << '|' << r.y() << '|' << r.width() << '|' << r.height() << '\n';
    };
    for (const QWidget* w : form.findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            line(w->objectName(), w->metaObject()->className(), w, w->rect());
    }
    const QTabBar* tabs = form.TabControl1->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        line(QStringLiteral("tab:") + tabs->tabText(i), "tab", tabs, tabs->tabRect(i));
    for (QAction* entry : form.MainMenu1->actions())
        line(QStringLiteral("menu:") + entry->text().remove(u'&'), "menu", form.MainMenu1,
             form.MainMenu1->actionGeometry(entry));
    return 0;
}
