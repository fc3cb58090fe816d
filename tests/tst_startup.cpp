/*
 * Checks how Application turns exceptions into error messages: the text it makes of them, a throw
 * during guarded start-up, and a throw from an event handler while the loop runs. The tests that
 * expect a message install their own FakeDialogs through the static setDialogs(), compare its
 * recorded errors and take it out again as their last step, because the fake is a local object.
 * main() creates the one Application they all run under before handing over to Qt Test.
 */
#include "Fakes.h"
#include "platform/Application.h"

#include <QtTest>

#include <stdexcept>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows follow character order, not a notion of punctuation: a stop is added when the last
    // character sorts after '.' (46). So '/' (47) gets one, while ',' (44), ')' (41), '!' (33) and
    // a blank (32) do not.
    void exceptionText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a stop") << "Ошибка" << "Ошибка.";
        QTest::newRow("latin letter") << "Failed" << "Failed.";
        QTest::newRow("digit sorts after the stop") << "code 7" << "code 7.";
        QTest::newRow("already a stop") << "Done." << "Done.";
        QTest::newRow("exclamation sorts before") << "Stop!" << "Stop!";
        QTest::newRow("bracket sorts before") << "x)" << "x)";
        QTest::newRow("comma sorts before") << "a," << "a,";
        QTest::newRow("slash sorts after") << "a/" << "a/.";
        QTest::newRow("blank sorts before") << "a " << "a ";
        QTest::newRow("empty stays empty") << "" << "";
    }
    void exceptionText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Application::exceptionText(message), shown);
    }

    // An exception during start-up is shown, and the program ends before showing a window.
    void exceptionDuringStartUp_data()
    {
        QTest::addColumn<int>("thrown"); // 0: none, 1: std exception, 2: other object
        QTest::addColumn<bool>("started");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("clean start") << 0 << true << QStringList{};
        QTest::newRow("std exception") << 1 << false << QStringList{"no memory for the form."};
        // An object that is not a std::exception carries no text, yet one error is still shown: a
        // list with one empty string, not an empty list.
        QTest::newRow("other object") << 2 << false << QStringList{""};
    }
    void exceptionDuringStartUp()
    {
        QFETCH(int, thrown);
        QFETCH(bool, started);
        QFETCH(QStringList, shown);
        FakeDialogs dialogs;
        Application::setDialogs(&dialogs);
        // Declared outside the guarded function, so the window outlives a throw and its visibility
        // can be checked afterwards. It is made before either throw, so the pointer is set in
        // every row.
        std::unique_ptr<QWidget> window;
        const bool result = Application::startGuarded([&] {
            window = std::make_unique<QWidget>(); // created, as the main window is, then...
            if (thrown == 1)
                throw std::runtime_error("no memory for the form");
            if (thrown == 2)
                throw "text";
            window->show();
        });
        QCOMPARE(result, started);
        QCOMPARE(dialogs.errors, shown);
        QCOMPARE(window->isVisible(), started);
        Application::setDialogs(nullptr);
    }

    // An exception escaping an event handler is shown and the program goes on.
    void exceptionFromHandlerIsShown_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("shown");
        QTest::newRow("std exception") << true << "boom.";
        QTest::newRow("other object") << false << "";
    }
    void exceptionFromHandlerIsShown()
    {
        QFETCH(bool, standard);
        QFETCH(QString, shown);
        FakeDialogs dialogs;
        Application::setDialogs(&dialogs);
        QObject thrower;
        bool ran = false;
        QTimer::singleShot(0, &thrower, [&] {
            // Set before the throw, since nothing after it runs.
            ran = true;
            if (standard)
                throw std::runtime_error("boom");
            throw 42;
        });
        // This wait runs the event loop, and the timer's handler throws inside it.
        QTRY_VERIFY(ran);
        QCOMPARE(dialogs.errors, QStringList{shown});
        // The loop is still alive: a later event is delivered normally.
        bool later = false;
        QTimer::singleShot(0, &thrower, [&] { later = true; });
        QTRY_VERIFY(later);
        Application::setDialogs(nullptr);
    }
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    Application::setTitle(QStringLiteral("Будильник таймер"));
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
