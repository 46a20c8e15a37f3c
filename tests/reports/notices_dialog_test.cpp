/*
 * Drives the notices dialog as a clerk would, through timers that fire once its modal loop runs.
 * The tests cover choosing options and keeping checks across offers, refusing when nobody owes the
 * typed minimum, and the whole path from the main window's menu to a saved .rtf and its log line.
 * The council data gives three holders in two villages with debts far apart, so a minimum and a
 * village pick single one holder out.
 */
#include "addressed_contract.h"
#include "program/main_window.h"
#include "program/program.h"
#include "report_fixture.h"
#include "reports/notices_dialog.h"
#include "reports/reports_module.h"
#include "reports_menu_entries.h"
#include "scripted_feedback.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

using F = ReportFixture;

// On 15.05.2024 Popescu (Bradu) owes about 1400 lei in arrears and penalties, Ionescu (Valea
// Mare) about 470 and Dobre (Valea Mare) about 30.
void addCouncil(ReportFixture &f)
{
    // The log table is created up front because a completed run records a line in it, which the
    // last test reads back.
    Table<LogEntry>(f.state.places.dataDir).create();
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    AddAddressedContract(f.state.places.dataDir.text(), 1, QStringLiteral("Popescu Ion"),
                         QStringLiteral("Bradu, str. Morii 4"));
    AddAddressedContract(f.state.places.dataDir.text(), 2, QStringLiteral("Ionescu Ana"),
                         QStringLiteral("Valea Mare, nr. 2"));
    AddAddressedContract(f.state.places.dataDir.text(), 3, QStringLiteral("Dobre Vasile"),
                         QStringLiteral("Valea Mare, nr. 9"));
    f.addInstallment(1, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 1000, 0, 0);
    f.addInstallment(2, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 450, 0, 0);
    f.addInstallment(3, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 30, 0, 0);
}

// Returns the first list item whose text matches exactly, or nullptr when none does.
QListWidgetItem *item(const NoticesDialog &dialog, const QString &text)
{
    const QList<QListWidgetItem *> found = dialog.Localitati->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Types the least amount as a clerk does: the field's text replaced by the digits.
void typeMinimum(NoticesDialog &dialog, const QString &digits)
{
    // Focus and select-all come first, so the typed digits replace the field's text instead of
    // adding to it.
    dialog.Minim->setFocus();
    dialog.Minim->selectAll();
    QTest::keyClicks(dialog.Minim, digits);
}

} // namespace

class NoticesDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entriesBecomeTheOptionsAndChecksStay();
    void nobodyOwingEnoughIsToldAndNothingIsOpened();
    void menuEntryOfTheMainWindowMakesAndOpensTheNotices();
};

void NoticesDialogTest::entriesBecomeTheOptionsAndChecksStay()
{
    ScriptedFeedback feedback;
    NoticesDialog dialog(QDate(2024, 5, 15), feedback);
    bool shown = false;
    // A zero-delay timer runs only once chooseOptions has entered its modal loop, so the dialog is
    // visible and takes the typed keys then.
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.isVisible();
        QTest::keyClicks(dialog.Data, QStringLiteral("31.12.2024"));
        typeMinimum(dialog, QStringLiteral("250"));
        item(dialog, QStringLiteral("Stejar"))->setCheckState(Qt::Checked);
        QTest::mouseClick(dialog.AmAles, Qt::LeftButton);
    });
    // Selecting the date text first lets the typed date replace it.
    dialog.Data->selectAll();
    // Returns true when AmAles closes the dialog; the villages passed in become its list.
    QVERIFY(dialog.chooseOptions({QStringLiteral("Bradu"), QStringLiteral("Stejar")}));
    QVERIFY(shown);
    NoticeOptions chosen = dialog.options();
    QCOMPARE(chosen.asOf, F::day(31, 12, 2024));
    QCOMPARE(chosen.minimum, Amount(250));
    QCOMPARE(chosen.villages, QStringList{QStringLiteral("Stejar")});

    // Offered again with another list: a village checked before stays checked; Escape cancels.
    QTimer::singleShot(0, &dialog, [&] {
        QCOMPARE(dialog.Localitati->count(), 3);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // After Escape the call returns false, yet options() keeps the earlier minimum and the check,
    // now on "STEJAR", the new list's spelling of the checked village.
    QVERIFY(!dialog.chooseOptions(
        {QStringLiteral("Bradu"), QStringLiteral("STEJAR"), QStringLiteral("Valea Mare")}));
    chosen = dialog.options();
    QCOMPARE(chosen.villages, QStringList{QStringLiteral("STEJAR")});
    QCOMPARE(chosen.minimum, Amount(250));
}

void NoticesDialogTest::nobodyOwingEnoughIsToldAndNothingIsOpened()
{
    ReportFixture f;
    addCouncil(f);
    ScriptedFeedback feedback;
    NoticesDialog dialog(QDate(2024, 5, 15), feedback);
    QTimer::singleShot(0, &dialog, [&] {
        // 5000 is above every holder's debt, so nobody qualifies.
        typeMinimum(dialog, QStringLiteral("5000"));
        QTest::mouseClick(dialog.AmAles, Qt::LeftButton);
    });
    QStringList saved;
    MakeNoticesFromDialog(dialog, f.state, feedback,
                          [&](const QString &path) { saved.append(path); });
    QVERIFY(saved.isEmpty());
    // The refusal reaches the clerk as exactly one question, and the saver is never called.
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions().first().text,
             QStringLiteral("Nimeni nu datoreaza mai mult de 5000 lei la data de 15.05.2024!"));
    QVERIFY(QDir(f.state.places.tempFolder())
                .entryList({QStringLiteral("Instiintari*")}, QDir::Files)
                .isEmpty());
}

void NoticesDialogTest::menuEntryOfTheMainWindowMakesAndOpensTheNotices()
{
    ReportFixture f;
    addCouncil(f);
    // The real program, with the fixture's clock and folders.
    Program program({QStringLiteral("Tarvelo")}, f.clock,
                    {f.dir.path(), f.dir.filePath(QStringLiteral("machine")),
                     f.dir.filePath(QStringLiteral("share"))});
    QStringList opened;
    program.reportsModule().setOpener([&](const QString &path) { opened << path; });
    NoticesDialog *dialog = program.reportsModule().noticesDialog();
    QSignalSpy finished(&program, &Program::finished);

    int entries = 0;
    bool entryEnabled = false;
    QStringList offered;
    QString status;
    QTimer watcher;
    watcher.setInterval(50);
    // Polls every 50 ms until the main window is visible, then stops polling and works the menu
    // once.
    QObject::connect(&watcher, &QTimer::timeout, &program, [&] {
        TForm3 &main = program.mainWindow();
        if (!main.isVisible())
            return;
        watcher.stop();
        const QList<QAction *> found =
            ReportsMenuEntries(main, QStringLiteral("Instiintari de plata"));
        QAction *entry = found.isEmpty() ? nullptr : found.last();
        entries = int(found.size());
        entryEnabled = entry && entry->isEnabled();
        if (entryEnabled) {
            // Queued before trigger(), because trigger() blocks in the dialog's modal loop; the
            // timer then fills in and confirms the dialog from inside that loop.
            QTimer::singleShot(0, dialog, [&] {
                for (int i = 0; i < dialog->Localitati->count(); ++i)
                    offered << dialog->Localitati->item(i)->text();
                typeMinimum(*dialog, QStringLiteral("100"));
                item(*dialog, QStringLiteral("Valea Mare"))->setCheckState(Qt::Checked);
                QTest::mouseClick(dialog->AmAles, Qt::LeftButton);
            });
            entry->trigger();
            status = main.statusText();
        }
        // Closing the main window ends the program and emits finished, which the wait below
        // counts.
        main.close();
    });
    watcher.start();
    program.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(entries, 1);
    QVERIFY(entryEnabled);
    // Dobre and Ionescu share Valea Mare, so it is offered once.
    QCOMPARE(offered, QStringList({QStringLiteral("Bradu"), QStringLiteral("Valea Mare")}));
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened[0].startsWith(f.state.places.tempFolder()));
    QVERIFY(opened[0].endsWith(QStringLiteral(".rtf")));
    // The status bar names the saved file with the platform's path separators.
    QCOMPARE(status, QStringLiteral("Document salvat: ") + QDir::toNativeSeparators(opened[0]));
    QFile file(opened[0]);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    // Valea Mare only, above 100 lei: Ionescu alone.
    QCOMPARE(rtf.count("INSTIINTARE DE PLATA"), 1);
    QVERIFY(rtf.contains("IONESCU ANA"));
    QVERIFY(!rtf.contains("POPESCU") && !rtf.contains("DOBRE"));
    // The log line carries the number of notices made and the as-of day.
    const QList<LogEntry> log = Table<LogEntry>(f.state.places.dataDir).select();
    QVERIFY(std::any_of(log.begin(), log.end(), [](const LogEntry &entry) {
        return entry.ACTIUNE == QStringLiteral("Instiintari de plata: 1 la data de 15.05.2024.");
    }));
}

QTEST_MAIN(NoticesDialogTest)
#include "notices_dialog_test.moc"
