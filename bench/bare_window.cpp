// The floor Qt sets: a bare main window with a menu bar and a label that shows the time once
// a second, measured beside the program by bench/startup.sh.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTime>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.menuBar()->addMenu(QStringLiteral("Основа"))->addAction(QStringLiteral("Поверх окон"));
    auto* label = new QLabel(&window);
    window.setCentralWidget(label);
    window.resize(283, 323);
    const auto show = [label] { label->setText(QTime::currentTime().toString(u"hh:mm:ss")); };
    show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, label, show);
    timer.start(1000);
    window.show();
    return app.exec();
}
