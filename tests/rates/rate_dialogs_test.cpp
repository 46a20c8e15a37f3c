/*
 * Drives the penalty and inflation rate dialogs and the rate panel through real widgets, with a
 * ScriptedFeedback in place of message boxes so each balloon and question can be read back. Dialog
 * tests queue their keystrokes and clicks with whenShown before calling EditPenalty or
 * EditInflation, since the queued act runs during that call. The entry passed in is then checked
 * for what was stored or kept. The panel tests build a temporary data folder with rate and
 * installment tables, press the panel's buttons and compare the grid, the stored rows and the
 * recomputed RATACALC amounts.
 */
#include "core/clock.h"
#include "rates/rate_dialogs.h"
#include "rates/rate_panel.h"
#include "scripted_feedback.h"
#include "shell/date_field.h"
#include "startup/program_state.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Builds a DayNumber from a day.month.year text, so fixture rows read like the dates the grid
// shows, e.g. "01.01.2013".
DayNumber day(const char *text)
{
    return DayNumber::fromDate(
        QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")));
}

// Runs `act` once the modal dialog is up; a dialog that a failed check left open is closed.
void whenShown(QDialog &dialog, std::function<void()> act)
{
    // The zero-delay timer fires on the next event-loop pass, which is the loop the modal dialog
    // runs, so this must be called before the edit call. With the dialog as context object, the
    // timer is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        // Skips act if the timer fires while the dialog is not showing. Tests that must see the
        // dialog set a flag inside act.
        if (dialog.isVisible())
            act();
        // Rejecting a dialog that act left open lets the edit call return false instead of
        // waiting, so a failed QCOMPARE inside act cannot hang the test.
        if (dialog.isVisible())
            dialog.reject();
    });
}

// Empties the field, then types the text key by key, so the field's own key handling sees every
// character as a user's typing would, unlike setText.
void retype(QLineEdit *field, const QString &text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

class RateDialogsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void penaltyDialogNormalisesWhatIsTyped();
    void percentTypedIsStoredOrRefused_data();
    void percentTypedIsStoredOrRefused();
    void escapeCancelsAndKeepsTheEntry();
    void refusedPercentKeepsTheDialogOpen();
    void inflationDialogTakesANegativeRate();
    void enterMovesToTheNextField();
    void dateTyped();
    void inflationPanelAddModifyDelete();
    void emptyPanelShowsTheBalloons();
};

// Opens a new penalty entry, changes all three fields and saves. The percents come back normalised
// ("01,50" to "1.5", "0.10" to "0.1") both in the entry and in the field itself.
void RateDialogsTest::penaltyDialogNormalisesWhatIsTyped()
{
    ScriptedFeedback feedback;
    TAddPenal dialog(feedback);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Penalitati"));
    PenaltyEntry entry{QDate(2024, 3, 15), QStringLiteral("0"), QStringLiteral("0")};
    whenShown(dialog, [&] {
        QCOMPARE(dialog.heading()->text(), QStringLiteral("Definire Penalitate noua"));
        QCOMPARE(dialog.dateField()->date(), QDate(2024, 3, 15));
        QCOMPARE(dialog.perMonthField()->text(), QStringLiteral("0"));
        QCOMPARE(dialog.perMonthField()->accessibleName(),
                 QStringLiteral("se calculeaza majorari de"));
        QCOMPARE(dialog.perDayField()->accessibleName(),
                 QStringLiteral("si penalitati de intarziere de"));
        dialog.dateField()->setDate(QDate(2024, 4, 1));
        retype(dialog.perMonthField(), QStringLiteral("01,50"));
        retype(dialog.perDayField(), QStringLiteral("0.10"));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    });

    QVERIFY(dialog.EditPenalty(true, entry));
    QCOMPARE(entry.date, QDate(2024, 4, 1));
    QCOMPARE(entry.perMonth, QStringLiteral("1.5"));
    QCOMPARE(entry.perDay, QStringLiteral("0.1"));
    QCOMPARE(dialog.perMonthField()->text(), QStringLiteral("1.5"));
    QVERIFY(feedback.problems().isEmpty());
}

// Each row types one text into one percent field and saves. Either the normalised text is stored
// and the dialog closes with no balloon, or nothing is stored, the dialog stays open and exactly
// one balloon names that field.
void RateDialogsTest::percentTypedIsStoredOrRefused_data()
{
    QTest::addColumn<bool>("inflation"); // the inflation dialog, or the penalty one's per month
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty when refused
    QTest::addColumn<QString>("balloon");

    const QString perMonth = QStringLiteral("Majorari (% pe luna)");
    QTest::newRow("decimal comma") << false << "0,15"
                                   << "0.15" << QString();
    // A point followed by three digits is read as a decimal point, not as thousands grouping, and
    // the trailing zero is dropped. The "0,035" row below is refused for its third nonzero
    // decimal.
    QTest::newRow("point and three digits are decimals") << false << "1.250"
                                                         << "1.25" << QString();
    QTest::newRow("negative penalty")
        << false << "-0,5" << QString()
        << perMonth + QStringLiteral(": \"-0,5\" nu poate fi un numar negativ. Scrieti numarul "
                                     "fara semnul minus, de exemplu 0,15.");
    QTest::newRow("a third decimal")
        << false << "0,035" << QString()
        << perMonth + QStringLiteral(": \"0,035\" are prea multe zecimale. Scrieti cel mult 2 "
                                     "zecimale, de exemplu 0,15.");
    QTest::newRow("thousands and decimals")
        << false << "1.000,5" << QString()
        << perMonth + QStringLiteral(": \"1.000,5\" nu se poate citi ca un singur numar. Scrieti "
                                     "numarul fara separator de mii, cu virgula inainte de "
                                     "zecimale, de exemplu 1000,5.");
    // Values out of range, here 1234 and the -100 inflation below, get the shared kBadPercentText
    // rather than a text quoting what was typed.
    QTest::newRow("more than the column holds") << false << "1234" << QString() << kBadPercentText;
    // Only the inflation field accepts a minus sign. A negative in the penalty field is refused
    // above.
    QTest::newRow("negative inflation") << true << "-2,25"
                                        << "-2.25" << QString();
    QTest::newRow("inflation of -100 %") << true << "-100" << QString() << kBadPercentText;
    QTest::newRow("sign and point alone")
        << true << "-." << QString()
        << QStringLiteral("Rata inflatiei (%): \"-.\" nu este un numar. Scrieti doar cifre, cu "
                          "virgula inainte de zecimale, de exemplu -1,5.");
}

void RateDialogsTest::percentTypedIsStoredOrRefused()
{
    QFETCH(bool, inflation);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, balloon);

    ScriptedFeedback feedback;
    TAddPenal penaltyDialog(feedback);
    TAddInfl inflationDialog(feedback);
    // Both dialogs are built so that either can be picked through the shared RateDialog base. The
    // other one is never shown.
    RateDialog &dialog = inflation ? static_cast<RateDialog &>(inflationDialog) : penaltyDialog;
    QLineEdit *field = inflation ? inflationDialog.rateField() : penaltyDialog.perMonthField();
    bool stayedOpen = false;
    whenShown(dialog, [&] {
        retype(field, typed);
        QCOMPARE(field->text(), typed); // every key went in
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        // Read inside act, before whenShown's own reject. That reject would close a refused dialog
        // and hide whether save kept it open.
        stayedOpen = dialog.isVisible();
    });
    // result stays empty when the edit call returns false, which is how a refused row's empty
    // stored column is matched.
    QString result;
    if (inflation) {
        InflationEntry entry{QDate(2024, 1, 1), QStringLiteral("0")};
        if (inflationDialog.EditInflation(true, entry))
            result = entry.rate;
    } else {
        PenaltyEntry entry{QDate(2024, 1, 1), QStringLiteral("0"), QStringLiteral("0")};
        if (penaltyDialog.EditPenalty(true, entry))
            result = entry.perMonth;
    }
    QCOMPARE(result, stored);
    QCOMPARE(stayedOpen, !balloon.isEmpty());
    if (balloon.isEmpty()) {
        QVERIFY(feedback.problems().isEmpty());
    } else {
        QCOMPARE(feedback.problems().size(), 1);
        // The balloon must be anchored at the field that was typed into, compared by pointer.
        QCOMPARE(feedback.problems()[0].control.data(), field);
        QCOMPARE(feedback.problems()[0].text, balloon);
    }
}

// Opened as an existing entry, with the modify heading. Escape acts as cancel: the call returns
// false and perMonth keeps "2" although "5" was typed.
void RateDialogsTest::escapeCancelsAndKeepsTheEntry()
{
    ScriptedFeedback feedback;
    TAddPenal dialog(feedback);
    PenaltyEntry entry{QDate(2010, 7, 1), QStringLiteral("2"), QStringLiteral("0")};
    whenShown(dialog, [&] {
        QCOMPARE(dialog.heading()->text(), QStringLiteral("Modificare Penalitate"));
        QCOMPARE(dialog.perMonthField()->text(), QStringLiteral("2"));
        retype(dialog.perMonthField(), QStringLiteral("5"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QVERIFY(!dialog.EditPenalty(false, entry));
    QCOMPARE(entry.perMonth, QStringLiteral("2"));

    // The flag starts cleared at every opening: a confirmed opening does not carry over.
    whenShown(dialog, [&] { QTest::mouseClick(dialog.saveButton(), Qt::LeftButton); });
    QVERIFY(dialog.EditPenalty(false, entry));
    whenShown(dialog, [&] { QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton); });
    QVERIFY(!dialog.EditPenalty(false, entry));
}

// An empty rate is refused on save with kBadPercentText at the rate field. The dialog stays open
// until cancel, and the entry keeps its rate.
void RateDialogsTest::refusedPercentKeepsTheDialogOpen()
{
    ScriptedFeedback feedback;
    TAddInfl dialog(feedback);
    InflationEntry entry{QDate(2024, 1, 1), QStringLiteral("0")};
    whenShown(dialog, [&] {
        retype(dialog.rateField(), QString());
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(feedback.problems().size(), 1);
        QCOMPARE(feedback.problems()[0].control.data(), dialog.rateField());
        QCOMPARE(feedback.problems()[0].text, kBadPercentText);
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    });
    QVERIFY(!dialog.EditInflation(true, entry));
    QCOMPARE(entry.rate, QStringLiteral("0"));
}

// After a negative rate is stored, the same entry is reopened as an existing one. The field shows
// the normalised "-1.5", not the "-1,50" that was typed.
void RateDialogsTest::inflationDialogTakesANegativeRate()
{
    ScriptedFeedback feedback;
    TAddInfl dialog(feedback);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Rata Inflatiei"));
    InflationEntry entry{QDate(2024, 3, 15), QStringLiteral("0")};
    whenShown(dialog, [&] {
        QCOMPARE(dialog.heading()->text(), QStringLiteral("Adaugare Rata Inflatie"));
        QCOMPARE(dialog.rateField()->accessibleName(), QStringLiteral("Rata inflatiei este"));
        QCOMPARE(dialog.dateField()->accessibleName(), QStringLiteral("La data de"));
        retype(dialog.rateField(), QStringLiteral("-1,50"));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    });
    QVERIFY(dialog.EditInflation(true, entry));
    QCOMPARE(entry.rate, QStringLiteral("-1.5"));

    whenShown(dialog, [&] {
        QCOMPARE(dialog.heading()->text(), QStringLiteral("Modificare Rata Inflatie"));
        QCOMPARE(dialog.rateField()->text(), QStringLiteral("-1.5"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QVERIFY(!dialog.EditInflation(false, entry));
}

// Return in the date field, then in the per-month field, moves focus forward instead of triggering
// save, so the fields can be filled by keyboard without closing the dialog early.
void RateDialogsTest::enterMovesToTheNextField()
{
    ScriptedFeedback feedback;
    TAddPenal dialog(feedback);
    PenaltyEntry entry{QDate(2024, 3, 15), QStringLiteral("0"), QStringLiteral("0")};
    whenShown(dialog, [&] {
        dialog.activateWindow();
        dialog.dateField()->setFocus();
        QTest::keyClick(dialog.dateField(), Qt::Key_Return);
        QCOMPARE(dialog.focusWidget(), dialog.perMonthField());
        QTest::keyClick(dialog.perMonthField(), Qt::Key_Return);
        QCOMPARE(dialog.focusWidget(), dialog.perDayField());
        // Enter did not close the dialog.
        QVERIFY(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QVERIFY(!dialog.EditPenalty(true, entry));
}

// Both date fields are DateField widgets taking typed dates. A day that does not exist is refused
// with one balloon at the date field and the dialog stays open. Short forms like "5.3.2010" and
// the digits-only "01072010" are accepted.
void RateDialogsTest::dateTyped()
{
    ScriptedFeedback feedback;
    TAddInfl inflation(feedback);
    TAddPenal penalty(feedback);
    QVERIFY(qobject_cast<DateField *>(inflation.dateField()));
    QVERIFY(qobject_cast<DateField *>(penalty.dateField()));
    const auto typeDate = [](QWidget *field, const QString &keys) {
        field->setFocus();
        // Ctrl+A selects the whole text so the typed keys replace it instead of being inserted
        // into it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, keys);
    };
    InflationEntry entry{QDate(2024, 3, 15), QStringLiteral("2")};
    whenShown(inflation, [&] {
        typeDate(inflation.dateField(), QStringLiteral("31.04.2010"));
        QTest::mouseClick(inflation.saveButton(), Qt::LeftButton);
        // Refused at the date field; typed again, it is taken.
        typeDate(inflation.dateField(), QStringLiteral("5.3.2010"));
        QTest::mouseClick(inflation.saveButton(), Qt::LeftButton);
    });
    QVERIFY(inflation.EditInflation(true, entry));
    QCOMPARE(entry.date, QDate(2010, 3, 5));
    QCOMPARE(feedback.problems().size(), 1);
    QCOMPARE(feedback.problems()[0].control.data(), inflation.dateField());
    // 31.04.2010 is refused because April has only 30 days. The balloon quotes the date as typed.
    QCOMPARE(feedback.problems()[0].text, QStringLiteral("Data 31.04.2010 nu exista!"));

    PenaltyEntry rates{QDate(2024, 3, 15), QStringLiteral("0"), QStringLiteral("0")};
    whenShown(penalty, [&] {
        typeDate(penalty.dateField(), QStringLiteral("01072010"));
        QTest::keyClick(penalty.dateField(), Qt::Key_Return);
        QTest::mouseClick(penalty.saveButton(), Qt::LeftButton);
    });
    QVERIFY(penalty.EditPenalty(true, rates));
    QCOMPARE(rates.date, QDate(2010, 7, 1));
}

// Runs the inflation panel on a temporary folder with two rate rows, a counter making the next
// IDINF 3, and three installments of 1000 due each December from 2012 to 2014. Their RATACALC
// values show every re-indexation.
void RateDialogsTest::inflationPanelAddModifyDelete()
{
    QTemporaryDir dir;
    FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    ProgramState state(clock);
    state.places.dataDir = DataSource::folder(dir.path());
    Table<InflationRate>(DataSource::folder(dir.path())).create();
    Table<InflationRate>(DataSource::folder(dir.path()))
        .insert(QList<InflationRate>{{2, day("01.01.2014"), 4}, {1, day("01.01.2013"), 3.33}});
    // Set past the two existing ids, so the added row must draw IDINF 3.
    DataSettings(DataSource::folder(dir.path()))
        .SetCounter(QStringLiteral("IDINF"), QStringLiteral("3"));
    Table<Installment>(DataSource::folder(dir.path())).create();
    QList<Installment> installments;
    for (const char *due : {"15.12.2012", "15.12.2013", "15.12.2014"}) {
        Installment row;
        row.IDCON = 1;
        row.IDRATA = installments.size() + 1;
        row.DATARATA = day(due);
        row.RATAINI = Amount(1000);
        row.RATACALC = Amount(1000);
        installments.append(row);
    }
    Table<Installment>(DataSource::folder(dir.path())).insert(installments);
    // Reads every RATACALC afresh after each panel action, as a list in the table's own row order.
    const auto ratacalc = [&] {
        QList<qint64> values;
        Table<Installment>(DataSource::folder(dir.path())).forEach([&](const Installment &row) {
            values.append(row.RATACALC.value());
        });
        return values;
    };

    ScriptedFeedback feedback;
    TAddInfl dialog(feedback);
    RatePanel panel(RatePanel::Kind::Inflation, state, feedback, nullptr, &dialog);
    panel.resize(300, 240);
    panel.show();
    // Waiting for exposure gives the grid real geometry, which visualRect and the mouse clicks
    // below depend on.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(panel.title(), QStringLiteral("Rata inflatiei"));
    QCOMPARE(panel.model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Valoare Rata"));

    // Read in date order, the most recent row selected.
    panel.reload();
    QCOMPARE(panel.model()->rowCount(), 2);
    QCOMPARE(panel.model()->index(0, 0).data().toString(), QStringLiteral("01.01.2013"));
    QCOMPARE(panel.model()->index(0, 1).data().toString(), QStringLiteral("3.33"));
    // The 2014 row, IDINF 2, is selected as the most recent even though it is the second row in
    // the grid.
    QCOMPARE(panel.selectedId(), 2);

    // "Adauga" with a negative rate dated before the others: stored, selected, re-indexed.
    whenShown(dialog, [&] {
        dialog.dateField()->setDate(QDate(2012, 12, 15));
        retype(dialog.rateField(), QStringLiteral("-1.5"));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    });
    // The click opens the dialog, whose queued act enters 15.12.2012 and -1.5 and saves. The new
    // row sorts first because its date is the earliest.
    QTest::mouseClick(panel.addButton(), Qt::LeftButton);
    QCOMPARE(panel.model()->rowCount(), 3);
    QCOMPARE(panel.model()->index(0, 1).data().toString(), QStringLiteral("-1.5"));
    QCOMPARE(panel.grid()->currentIndex().row(), 0);
    const qint64 added = panel.selectedId();
    QCOMPARE(added, 3);
    // VALOARE holds the parsed -1.5. Below, the installment due 15.12.2012 stays 1000 although the
    // new rate has that same date, so a rate only counts for installments due after it. For the
    // third installment, 1018 × 1.04 = 1058.72, which rounds to 1059.
    QCOMPARE(Table<InflationRate>(DataSource::folder(dir.path()))
                 .select([&](const InflationRate &r) { return r.IDINF == added; })
                 .first()
                 .VALOARE,
             -1.5);
    // 1000 × 0.985 × 1.0333 = 1017.80 → 1018 after the second step; the third gets 1.04 more.
    QCOMPARE(ratacalc(), (QList<qint64>{1000, 1018, 1059}));

    // A double click is "Modifica": the dialog shows the row; a cancel changes nothing.
    bool modifyShown = false;
    whenShown(dialog, [&] {
        modifyShown = true;
        QCOMPARE(dialog.heading()->text(), QStringLiteral("Modificare Rata Inflatie"));
        QCOMPARE(dialog.rateField()->text(), QStringLiteral("3.33"));
        QCOMPARE(dialog.dateField()->date(), QDate(2013, 1, 1));
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    });
    // A single click first makes the second row current, then the double click at the same centre
    // opens it for modifying.
    const QRect second = panel.grid()->visualRect(panel.model()->index(1, 0));
    QTest::mouseClick(panel.grid()->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(panel.grid()->viewport(), Qt::LeftButton, {}, second.center());
    QVERIFY(modifyShown);
    QCOMPARE(panel.model()->index(1, 1).data().toString(), QStringLiteral("3.33"));

    // "Sterge", answered "&Nu" and then "&Da".
    panel.grid()->selectRow(0);
    // Answers are scripted against the deletion question's text. Answering No leaves both the row
    // and the amounts as they were.
    feedback.answer(Answer::No, kDeleteInflationText);
    QTest::mouseClick(panel.deleteButton(), Qt::LeftButton);
    QCOMPARE(panel.model()->rowCount(), 3);
    QCOMPARE(ratacalc(), (QList<qint64>{1000, 1018, 1059}));
    feedback.answer(Answer::Yes, kDeleteInflationText);
    QTest::mouseClick(panel.deleteButton(), Qt::LeftButton);
    QCOMPARE(panel.model()->rowCount(), 2);
    QCOMPARE(panel.selectedId(), 2); // the last row again
    // With -1.5 gone, only 3.33 % and 4 % remain: 1000 × 1.0333 = 1033.3 → 1033, then 1033 × 1.04
    // = 1074.32 → 1074. The unrounded 1033.3 would give 1075, so each step is rounded before the
    // next.
    QCOMPARE(ratacalc(), (QList<qint64>{1000, 1033, 1074}));
    QVERIFY(feedback.problems().isEmpty());
}

// On an empty penalty grid, Modify and Delete each raise only a balloon at the grid. No question
// is asked and the table stays empty.
void RateDialogsTest::emptyPanelShowsTheBalloons()
{
    QTemporaryDir dir;
    FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    ProgramState state(clock);
    state.places.dataDir = DataSource::folder(dir.path());
    Table<PenaltyRate>(DataSource::folder(dir.path())).create();
    ScriptedFeedback feedback;
    TAddPenal dialog(feedback);
    RatePanel panel(RatePanel::Kind::Penalties, state, feedback, &dialog, nullptr);
    QCOMPARE(panel.title(), QStringLiteral("Valorile penalitatilor"));
    QCOMPARE(panel.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("% pe zi"));
    QCOMPARE(panel.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("% pe luna"));
    panel.reload();
    QCOMPARE(panel.model()->rowCount(), 0);

    QTest::mouseClick(panel.modifyButton(), Qt::LeftButton);
    QTest::mouseClick(panel.deleteButton(), Qt::LeftButton);
    QCOMPARE(feedback.problems().size(), 2);
    QCOMPARE(feedback.problems()[0].control.data(), panel.grid());
    QCOMPARE(feedback.problems()[0].text, QStringLiteral("Nu aveti ce modifica!"));
    QCOMPARE(feedback.problems()[1].text, QStringLiteral("Nu aveti ce sterge!"));
    QVERIFY(feedback.questions().isEmpty());
    QCOMPARE(Table<PenaltyRate>(DataSource::folder(dir.path())).count(), 0);
}

QTEST_MAIN(RateDialogsTest)
#include "rate_dialogs_test.moc"
