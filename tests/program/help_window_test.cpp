/*
 * Tests the help window: its text contains each topic listed in the data rows, the utilities menu
 * of the main window opens it under the title "Ajutor", and Return or Escape hides it. Each test
 * builds its own windows, so no state carries from one test to the next.
 */
#include "program/help_window.h"
#include "program/main_window.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

class HelpWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The guide is inside the program and names the first steps and the keys a clerk uses.
    void guideCoversTheFirstStepsAndKeys_data()
    {
        QTest::addColumn<QString>("topic");
        // Each row is named by its topic, so a failure names the topic that is missing.
        for (const char *topic :
             {"Modul administrator", "Primaria", "Primul contract", "O incasare", "Chitanta",
              "Rapoarte", "Salvarea datelor", "Taste", "F1", "F2", "Esc", "Insert", "Cauta"})
            QTest::newRow(topic) << QString::fromLatin1(topic);
    }
    void guideCoversTheFirstStepsAndKeys()
    {
        QFETCH(QString, topic);
        HelpWindow window;
        QVERIFY(window.text()->toPlainText().contains(topic));
    }

    // "Ajutor" in the utilities menu opens the guide, whatever commands are plugged in.
    void utilitiesMenuOpensTheGuide()
    {
        TForm3 window;
        QAction *entry = nullptr;
        for (QAction *action : window.utilitiesMenu()->actions()) {
            if (action->text() == QStringLiteral("Ajutor"))
                entry = action;
        }
        QVERIFY(entry);
        QVERIFY(entry->isEnabled());
        QString shownTitle;
        // The comparison below passes only if trigger() runs an event loop while the guide is up,
        // such as a modal exec. This zero-delay timer fires inside that loop, records the title of
        // the visible guide and closes it so that trigger() can return.
        QTimer::singleShot(0, &window, [&shownTitle] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *guide = qobject_cast<HelpWindow *>(top); guide && guide->isVisible()) {
                    shownTitle = guide->windowTitle();
                    guide->closeButton()->click();
                }
            }
        });
        entry->trigger();
        QCOMPARE(shownTitle, QStringLiteral("Ajutor"));
    }

    void enterAndEscapeClose()
    {
        // A new window for each key, so each key is pressed on a window that is shown and has not
        // been closed yet.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            HelpWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTest::keyClick(&window, key);
            QVERIFY(!window.isVisible());
        }
    }
};

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
