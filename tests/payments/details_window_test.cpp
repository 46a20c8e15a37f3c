/*
 * Drives the payments details window and its payment dialog through Qt Test and checks what they
 * show, store and print. The payment dialog's cases build a bare TAddChitanta and answer it from a
 * zero-delay timer, because Execute blocks until the dialog closes. The window's cases share the
 * Window fixture, which seeds a contract, penalty rates and a three-instalment schedule, builds a
 * PaymentsModule over that state and records receipt paths instead of opening them.
 * ScriptedFeedback gathers the problems and questions raised, and can hold scripted answers for
 * the questions, so each case can assert on the messages as well as on models, totals and files.
 */
#include "file_helpers.h"
#include "payments/details_models.h"
#include "payments/details_window.h"
#include "payments/payment_dialog.h"
#include "payments/payments_module.h"
#include "payments/receipt.h"
#include "payments_fixture.h"
#include "scripted_feedback.h"
#include "shell/banded_header_view.h"
#include "shell/date_field.h"
#include "storage/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <memory>

namespace {

// Receipt template from the templates folder set at build time; the fixture copies it into the
// data's files folder so that printing has a template to fill.
const QString kShippedTemplate =
    QStringLiteral(TARVELO_TEMPLATES) + QStringLiteral("/ModelChitanta.rtf");

// Reads a cell through the model's default role, so it compares the text the grid would display
// rather than the underlying number.
QString cell(const QAbstractItemModel *model, int row, int column)
{
    return model->index(row, column).data().toString();
}

// The details window of the fixture's contract, on 10.05.2016, receipts caught instead of opened.
struct Window
{
    // Seeded contract, data folders and stored tables; declared first so it is built before the
    // module that reads it and destroyed after it.
    PaymentsFixture data;
    ScriptedFeedback feedback;
    // Held by pointer because it can only be built after the settings, rates and schedule below
    // are written into the data folder.
    std::unique_ptr<PaymentsModule> module;
    // Each receipt path passed to the document opener, in order; tests count these to see how many
    // receipts were printed.
    QStringList opened;

    Window()
    {
        // The result of the copy is not checked; a missing template would only show up later, when
        // a receipt is printed.
        QFile::copy(kShippedTemplate, data.filesDir() + QStringLiteral("/ModelChitanta.rtf"));
        DataSettings(data.dataDir())
            .WriteDataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA"),
                              QStringLiteral("DA"));
        // Two rate periods, from 01.07.2010 and from 01.01.2015, so penalties on the instalments
        // are computed under the second one.
        data.setPenaltyRates({{day("01.07.2010"), 0, 2}, {day("01.01.2015"), 0, 1}});
        // The third instalment falls due on 31.03.2017, after the fixture's 10.05.2016, so the
        // window lists only two rows until the date is moved past it.
        data.setSchedule(
            {{"31.03.2015", 500, 200, 0}, {"31.03.2016", 1000, 0, 3}, {"31.03.2017", 900}});
        module =
            std::make_unique<PaymentsModule>(const_cast<ProgramState &>(data.state()), feedback);
        // Replaces opening the receipt file with recording its path, so printing never launches
        // another program while the tests run.
        details().setDocumentOpener([this](const QString &path) { opened.append(path); });
    }

    TDetaliiF &details() { return module->detailsWindow(); }
    TAddChitanta &dialog() { return module->paymentDialog(); }
    // Order is arrears, penalties, total due; the tests compare the whole list against three
    // strings in this order.
    QStringList totals()
    {
        return {details().TotalRestantaL()->text(), details().TotalPenalitatiL()->text(),
                details().TotalDePlataL()->text()};
    }
    // Answers the payment dialog once it is up.
    void answerDialog(const QString &type, const QString &number, const QString &amount)
    {
        // Queued with zero delay before the add button is clicked: the click opens the dialog
        // modally, and the nested event loop runs this lambda while the dialog is up. A second
        // call must come after the previous click has returned.
        QTimer::singleShot(0, [this, type, number, amount] {
            dialog().DocJus()->setCurrentText(type);
            dialog().NrChit()->setText(number);
            dialog().Total()->setText(amount);
            // Saving closes the dialog and lets the window go on to store the payment and print.
            dialog().saveButton()->click();
        });
    }
};

} // namespace

// Data-driven slots have a matching _data slot that fills the rows QTest runs them over.
class DetailsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialogOpensFresh();
    void dialogAmountBalloons_data();
    void dialogAmountBalloons();
    void dialogButtonTakesEnter_data();
    void dialogButtonTakesEnter();

    void showsContractAsOfDay();
    void asOfDateMovesAndStays();
    void quickDateChangesReadOnceMore();
    void paymentPrintsReceiptAtOnce();
    void paymentsOfADayRemindOnceAndKeepEveryReceipt();
    void failedPaymentRestoresLists();
    void deleteAndPrintFromTheLists();
    void openingHighlightsWhatIsActedOn();
    void asOfDateTyped();
};

void DetailsWindowTest::dialogButtonTakesEnter_data()
{
    QTest::addColumn<bool>("onSave");
    // The row name carries the Romanian captions of the save and cancel buttons, so it reads as on
    // screen.
    QTest::newRow("Enter on Memoreaza saves") << true;
    QTest::newRow("Enter on Renunt cancels") << false;
}

void DetailsWindowTest::dialogButtonTakesEnter()
{
    QFETCH(bool, onSave);
    ScriptedFeedback feedback;
    TAddChitanta dialog(feedback);
    bool closedByKey = false;
    // Runs inside Execute's event loop; if Return did not close the dialog it is rejected here, so
    // a failing case still returns from Execute.
    QTimer::singleShot(0, [&] {
        dialog.Total()->clear();
        QTest::keyClicks(dialog.Total(), QStringLiteral("150"));
        QPushButton *button = onSave ? dialog.saveButton() : dialog.cancelButton();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        // Read before any reject below, so it records only whether the Return key itself closed
        // the dialog.
        closedByKey = !dialog.isVisible();
        if (dialog.isVisible())
            dialog.reject();
    });
    // Blocks until the lambda above closes the dialog; 2400 is the largest amount accepted and 58
    // is the document number it suggests.
    const auto input = dialog.Execute(day("10.05.2016"), Amount(2400), 58);
    QVERIFY(closedByKey);
    // Only saving yields a value; cancelling by Return yields none.
    QCOMPARE(input.has_value(), onSave);
    if (input)
        QCOMPARE(input->amount, Amount(150));
}

void DetailsWindowTest::dialogOpensFresh()
{
    ScriptedFeedback feedback;
    TAddChitanta dialog(feedback);
    // What the dialog showed once up; checked after it has closed, so a failure cannot leave
    // it open.
    QStringList shown;
    QWidget *focusAfterEnter = nullptr;
    // Everything is sampled inside the loop and compared after Execute returns, so a failed
    // comparison cannot leave a modal dialog waiting.
    QTimer::singleShot(0, [&] {
        shown = {dialog.windowTitle(),
                 dialog.DocJus()->currentText(),
                 dialog.DataChit()->text(),
                 dialog.NrChit()->text(),
                 dialog.Total()->text(),
                 dialog.SumaMax()->text(),
                 dialog.Total()->accessibleName(),
                 dialog.saveButton()->text()};
        // Key events go to the widget that has focus, so the dialog is made the active window
        // before Enter is sent to the number field.
        dialog.activateWindow();
        dialog.NrChit()->setFocus();
        QTest::keyClick(dialog.NrChit(), Qt::Key_Return);
        focusAfterEnter = dialog.focusWidget();
        dialog.Total()->clear();
        QTest::keyClicks(dialog.Total(), QStringLiteral("123"));
        // Index 2 is the last of the three document types; the expected input shows it is "Nota
        // contabila".
        dialog.DocJus()->setCurrentIndex(2);
        dialog.saveButton()->click();
    });
    const auto input = dialog.Execute(day("10.05.2016"), Amount(2400), 58);
    // The date field shows the date passed to Execute, the number field the suggested 58, the
    // amount starts at 0 and the maximum shows 2400.
    QCOMPARE(shown, (QStringList{QStringLiteral("Adaugare Plata"), QStringLiteral("Chitanta"),
                                 QStringLiteral("10.05.2016"), QStringLiteral("58"),
                                 QStringLiteral("0"), QStringLiteral("2400"),
                                 QStringLiteral("Suma incasata"), QStringLiteral("&Memoreaza")}));
    QVERIFY(dialog.DataChit()->isReadOnly());
    QCOMPARE(dialog.DocJus()->count(), 3);
    // Enter walks on from the number to the amount.
    QCOMPARE(focusAfterEnter, dialog.Total());
    QVERIFY(input.has_value());
    QCOMPARE(input->documentType, QStringLiteral("Nota contabila"));
    QCOMPARE(input->documentNumber, 58);
    QCOMPARE(input->amount, 123);

    // Esc cancels; the next opening starts afresh.
    QTimer::singleShot(0, [&] {
        shown = {dialog.DocJus()->currentText(), dialog.Total()->text()};
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // Opened a second time with 59; the lambda sees the type back on "Chitanta" and the amount
    // back on 0, not the 123 and "Nota contabila" of the first run.
    QVERIFY(!dialog.Execute(day("10.05.2016"), Amount(2400), 59).has_value());
    QCOMPARE(shown, (QStringList{QStringLiteral("Chitanta"), QStringLiteral("0")}));
    QVERIFY(feedback.problems().isEmpty());
}

void DetailsWindowTest::dialogAmountBalloons_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("balloon");
    // An empty name means no balloon is expected on any field.
    QTest::addColumn<QString>("balloonAt"); // objectName of the field
    // Amount stored on save; 0 in rows that expect a balloon, where it is not read.
    QTest::addColumn<qint64>("paid");

    const QString odd = QStringLiteral("Valoarea incasata e ciudata!");
    const auto row = [](const char *name, const char *number, const char *amount,
                        const QString &balloon, const char *at, qint64 paid) {
        QTest::newRow(name) << QString::fromLatin1(number) << QString::fromLatin1(amount) << balloon
                            << QString::fromLatin1(at) << paid;
    };
    // An amount of 1 is flagged as odd while 2 is accepted, so the lower limit lies between them;
    // an empty amount gets the same odd message.
    row("1", "7", "1", odd, "Total", 0);
    row("empty", "7", "", odd, "Total", 0);
    row("above the maximum", "7", "2401",
        QStringLiteral("Suma incasata nu poate fi mai mare de 2400!"), "Total", 0);
    row("2", "7", "2", QString(), "", 2);
    row("the maximum", "7", "2400", QString(), "", 2400);
    // Decimals of zero are accepted and stored as the whole number, 1250.
    row("zero decimals", "7", "1250,00", QString(), "", 1250);
    // Typed the Romanian way: never another sum than the one meant.
    row("thousands point", "7", "1.250",
        QStringLiteral("Suma incasata: \"1.250\" nu este un numar intreg de lei. Scrieti suma "
                       "fara separator de mii, de exemplu 1250."),
        "Total", 0);
    row("lei and bani", "7", "1250,50",
        QStringLiteral("Suma incasata: \"1250,50\" nu este un numar intreg de lei. Scrieti suma "
                       "fara zecimale, de exemplu 1250."),
        "Total", 0);
    row("a letter among the digits", "7", "12a3",
        QStringLiteral("Suma incasata: \"12a3\" nu este un numar. Scrieti doar cifre, de exemplu "
                       "1250."),
        "Total", 0);
    // Checks the document number field too, and that its balloon names the field NrChit rather
    // than Total.
    row("document number with its year", "58/2016", "100",
        QStringLiteral("Numarul: \"58/2016\" nu este un numar. Scrieti doar cifre, de exemplu "
                       "58."),
        "NrChit", 0);
}

void DetailsWindowTest::dialogAmountBalloons()
{
    QFETCH(QString, number);
    QFETCH(QString, amount);
    QFETCH(QString, balloon);
    QFETCH(QString, balloonAt);
    QFETCH(qint64, paid);
    ScriptedFeedback feedback;
    TAddChitanta dialog(feedback);
    // Prepared and shown without Execute, so the save click returns at once and the outcome can be
    // read straight from the dialog.
    dialog.prepare(day("10.05.2016"), Amount(2400), 1);
    dialog.show();
    const QList<std::pair<QLineEdit *, QString>> typed = {{dialog.NrChit(), number},
                                                          {dialog.Total(), amount}};
    for (const auto &[field, keys] : typed) {
        field->clear();
        QTest::keyClicks(field, keys);
        // Confirms each field accepts the typed keys as they are, so a refusal comes from saving
        // and not from an input mask.
        QCOMPARE(field->text(), keys);
    }
    dialog.saveButton()->click();
    if (balloon.isEmpty()) {
        QVERIFY(feedback.problems().isEmpty());
        // On success exactly no problem is raised, the dialog accepts and hides, and input()
        // carries the parsed amount.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.input().amount, Amount(paid));
    } else {
        // On failure exactly one balloon is raised and the dialog stays open for a correction.
        QCOMPARE(feedback.problems().size(), 1);
        QCOMPARE(feedback.problems()[0].text, balloon);
        QCOMPARE(feedback.problems()[0].controlName, balloonAt);
        QVERIFY(dialog.isVisible());
    }
}

void DetailsWindowTest::showsContractAsOfDay()
{
    Window window;
    // Stopping penalties on 30.04.2016 yields 52 in penalties here, against the 65 that the same
    // data shows in failedPaymentRestoresLists, where no stop date is set.
    window.data.contract().StopPen = day("30.04.2016");
    // Remarks of blanks only, fed to the window so a contract with whitespace in its remarks still
    // loads.
    window.data.contract().OBS = QStringLiteral("  ");
    TDetaliiF &details = window.details();
    // The as-of date is the fixture's day before any contract is loaded.
    QCOMPARE(details.asOfDate(), QDate(2016, 5, 10));
    details.loadContract(window.data.contract());

    QCOMPARE(details.windowTitle(), QStringLiteral("Detalii / Incasari"));
    QCOMPARE(details.findChild<QLabel *>(QStringLiteral("Nume"))->text(),
             QStringLiteral("Popescu Ion"));
    QCOMPARE(details.findChild<QLabel *>(QStringLiteral("DataCon"))->text(),
             QStringLiteral("02.03.2010"));
    QCOMPARE(details.StopPenL()->text(), QStringLiteral("30.04.2016"));
    QCOMPARE(details.DataCalc()->accessibleName(), QStringLiteral("Data calcularii"));

    const InstallmentsModel *rows = details.installmentsModel();
    // Two rows as of 10.05.2016; the third instalment is due later.
    QCOMPARE(rows->rowCount(), 2); // 31.03.2017 is not imposed yet
    QCOMPARE(cell(rows, 0, InstallmentsModel::DATARATAS), QStringLiteral("31.03.2015"));
    QCOMPARE(cell(rows, 0, InstallmentsModel::RESTANTA), QStringLiteral("300"));
    QCOMPARE(cell(rows, 0, InstallmentsModel::PENALCUR), QStringLiteral("39"));
    QCOMPARE(cell(rows, 1, InstallmentsModel::PENALREST), QStringLiteral("3"));
    QCOMPARE(cell(rows, 1, InstallmentsModel::PENALCUR), QStringLiteral("10"));
    // Second row: 3 + 10 = 13 in penalties, and 1000 + 13 = 1013 due.
    QCOMPARE(cell(rows, 1, InstallmentsModel::PENALTOT), QStringLiteral("13"));
    QCOMPARE(cell(rows, 1, InstallmentsModel::DEACHITAT), QStringLiteral("1013"));
    // Arrears 300 + 1000 = 1300, penalties 39 + 13 = 52, total 1300 + 52 = 1352.
    QCOMPARE(window.totals(),
             (QStringList{QStringLiteral("1300"), QStringLiteral("52"), QStringLiteral("1352")}));
    QVERIFY(rows->index(0, InstallmentsModel::RESTANTA).data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(
        rows->headerData(InstallmentsModel::PENALCUR, Qt::Horizontal, Qt::DisplayRole).toString(),
        QStringLiteral("Penalitati curente"));

    const BandedHeaderView *bands = details.installmentsHeader();
    // One band titled "Penalitati" covers the penalty columns; bandOf gives -1 for a column
    // outside every band.
    QCOMPARE(bands->bands().size(), 1);
    QCOMPARE(bands->bands()[0].title, QStringLiteral("Penalitati"));
    QCOMPARE(bands->bandOf(InstallmentsModel::PENALREST), 0);
    QCOMPARE(bands->bandOf(InstallmentsModel::DEACHITAT), -1);
    QCOMPARE(details.paymentsHeader()->bands()[0].title, QStringLiteral("Document justificativ"));
    QCOMPARE(details.paymentsHeader()->bandOf(PaymentsModel::DATACHITS), 0);

    window.data.contract().StopPen = kNoStopDate;
    details.loadContract(window.data.contract());
    // With kNoStopDate the label shows " -", not a date.
    QCOMPARE(details.StopPenL()->text(), QStringLiteral(" -"));
}

void DetailsWindowTest::asOfDateMovesAndStays()
{
    Window window;
    TDetaliiF &details = window.details();
    details.loadContract(window.data.contract());
    // Inserted behind the window's back, so the list shows it only after the contract is loaded
    // again.
    Table<PaymentLine>(window.data.dataDir())
        .insert(PaymentLine{1, window.data.contract().IDCON, 101, QStringLiteral("Chitanta"),
                            day("01.04.2015"), 3, Amount(200), Amount(0)});
    details.loadContract(window.data.contract());
    QCOMPARE(details.paymentsModel()->rowCount(), 1);

    // Before the first due date no instalment is listed and all totals are 0, but payments stay
    // listed whatever the as-of date.
    details.DataCalc()->setDate(QDate(2015, 1, 1));
    QCOMPARE(details.installmentsModel()->rowCount(), 0);
    QCOMPARE(window.totals(),
             (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    QCOMPARE(details.paymentsModel()->rowCount(), 1);

    details.DataCalc()->setDate(QDate(2017, 6, 1));
    QCOMPARE(details.installmentsModel()->rowCount(), 3);
    // After a date change the current row lands on the last instalment, index 2 of 3.
    QCOMPARE(details.installmentsGrid()->currentIndex().row(), 2);

    // Another contract opened later keeps the date chosen last.
    Contract other = window.data.contract();
    // A different id with no schedule: the window keeps the as-of date chosen last and lists no
    // instalments.
    other.IDCON = 8;
    details.loadContract(other);
    QCOMPARE(details.asOfDate(), QDate(2017, 6, 1));
    QCOMPARE(details.installmentsModel()->rowCount(), 0);
}

void DetailsWindowTest::quickDateChangesReadOnceMore()
{
    Window window;
    TDetaliiF &details = window.details();
    details.loadContract(window.data.contract());
    // A baseline, since loading the contract has already run queries.
    const int before = details.installmentQueries();
    QList<QDate> readFor;
    // Two dates picked while the first reading runs.
    connect(&details, &TDetaliiF::installmentsRead, this, [&](const QDate &asOf) {
        readFor.append(asOf);
        if (readFor.size() == 1) {
            details.DataCalc()->setDate(QDate(2016, 1, 1));
            details.DataCalc()->setDate(QDate(2017, 6, 1));
        }
    });
    details.DataCalc()->setDate(QDate(2015, 6, 1));
    // Three dates set but only two queries: the 2016 date is replaced by the 2017 one before a
    // second reading starts, so only the last date is read again.
    QCOMPARE(details.installmentQueries() - before, 2);
    QCOMPARE(readFor, (QList<QDate>{QDate(2015, 6, 1), QDate(2017, 6, 1)}));
    // The final rows belong to 01.06.2017, when all three instalments are due.
    QCOMPARE(details.installmentsModel()->rowCount(), 3);
}

void DetailsWindowTest::paymentPrintsReceiptAtOnce()
{
    Window window;
    TDetaliiF &details = window.details();
    details.loadContract(window.data.contract());
    // When the variable names a folder, snapshots of the window before and after the payment are
    // saved there.
    if (qEnvironmentVariableIsSet("TARVELO_SCREENSHOTS")) {
        details.show();
        details.grab().save(qEnvironmentVariable("TARVELO_SCREENSHOTS") +
                            QStringLiteral("/details_before.png"));
    }

    window.answerDialog(QStringLiteral("Chitanta"), QStringLiteral("57"), QStringLiteral("600"));
    details.addButton()->click();

    QCOMPARE(window.opened.size(), 1);
    // Receipt files are numbered from 0 in the order they are printed.
    QVERIFY(window.opened[0].endsWith(QStringLiteral("Chitanta0.rtf")));
    QVERIFY(QFileInfo::exists(window.opened[0]));
    QCOMPARE(details.paymentsModel()->rowCount(), 1);
    QCOMPARE(cell(details.paymentsModel(), 0, PaymentsModel::TOTAL), QStringLiteral("600"));
    QCOMPARE(cell(details.paymentsModel(), 0, PaymentsModel::DATACHITS),
             QStringLiteral("10.05.2016"));
    QCOMPARE(details.paymentsGrid()->currentIndex().row(), 0);
    // 42 + 300 clear the first, 23 + 235 go to the second.
    QCOMPARE(window.totals(),
             (QStringList{QStringLiteral("765"), QStringLiteral("0"), QStringLiteral("765")}));
    QCOMPARE(details.installmentsGrid()->currentIndex().row(), 1);
    // Receipt 57 was used, so the next number offered is 58.
    QCOMPARE(DataSettings(window.data.dataDir()).PeekCounter(QStringLiteral("NRCHIT")),
             QStringLiteral("58"));
    if (qEnvironmentVariableIsSet("TARVELO_SCREENSHOTS")) {
        const QString folder = qEnvironmentVariable("TARVELO_SCREENSHOTS");
        details.grab().save(folder + QStringLiteral("/details_after.png"));
        // The old copy is removed first, since QFile::copy does not overwrite an existing file.
        QFile::remove(folder + QStringLiteral("/Chitanta0.rtf"));
        QFile::copy(window.opened[0], folder + QStringLiteral("/Chitanta0.rtf"));
    }
}

// A clerk taking payments all day, the council's data not filled in: the reminder comes with the
// first receipt only, and each receipt stays in a file of its own.
void DetailsWindowTest::paymentsOfADayRemindOnceAndKeepEveryReceipt()
{
    Window window;
    // Overwrites the fixture's "DA" with "NU"; with this value a question with
    // kReceiptNoticeHeading is asked, but only once for the whole run.
    DataSettings(window.data.dataDir())
        .WriteDataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA"), QStringLiteral("NU"));
    TDetaliiF &details = window.details();
    details.loadContract(window.data.contract());

    window.answerDialog(QStringLiteral("Chitanta"), QStringLiteral("57"), QStringLiteral("100"));
    details.addButton()->click();
    window.answerDialog(QStringLiteral("Chitanta"), QStringLiteral("58"), QStringLiteral("200"));
    details.addButton()->click();
    // Printed again from the list: still no second reminder.
    details.printButton()->click();

    QCOMPARE(window.feedback.questions().size(), 1);
    QCOMPARE(window.feedback.questions()[0].heading, kReceiptNoticeHeading);
    // Two payments and one reprint give three files, none overwriting another.
    QCOMPARE(window.opened.size(), 3);
    QVERIFY(window.opened[0].endsWith(QStringLiteral("Chitanta0.rtf")));
    QVERIFY(window.opened[1].endsWith(QStringLiteral("Chitanta1.rtf")));
    QVERIFY(window.opened[2].endsWith(QStringLiteral("Chitanta2.rtf")));
    // Each receipt is checked for its own number and its amount written out in words.
    QVERIFY(readFile(window.opened[0]).contains("nr. {\\b 57}"));
    QVERIFY(readFile(window.opened[0]).contains("{\\b una suta lei}"));
    QVERIFY(readFile(window.opened[1]).contains("nr. {\\b 58}"));
    QVERIFY(readFile(window.opened[1]).contains("{\\b doua sute lei}"));
}

void DetailsWindowTest::failedPaymentRestoresLists()
{
    Window window;
    TDetaliiF &details = window.details();
    details.loadContract(window.data.contract());
    details.installmentsGrid()->selectRow(0);
    // Removing this table makes storing the payment fail, so the case sees how the window
    // recovers.
    window.data.dropTable<RateSnapshot>();
    const int before = details.installmentQueries();

    window.answerDialog(QStringLiteral("Chitanta"), QStringLiteral("57"), QStringLiteral("600"));
    details.addButton()->click();

    QCOMPARE(window.feedback.questions().size(), 1);
    // The failure reaches the user as a single error that names the missing table.
    QCOMPARE(window.feedback.questions()[0].kind, MessageKind::Error);
    // The table is named as the file (UndoRate.DBF) or as the server's table (undorate).
    QVERIFY(window.feedback.questions()[0].text.contains(QStringLiteral("UndoRate"),
                                                         Qt::CaseInsensitive));
    QVERIFY(window.opened.isEmpty());
    // One more reading of the instalments after the failure puts the lists back as they were
    // before the payment.
    QCOMPARE(details.installmentQueries() - before, 1);
    QCOMPARE(details.installmentsGrid()->currentIndex().row(), 1);
    QCOMPARE(window.totals(),
             (QStringList{QStringLiteral("1300"), QStringLiteral("65"), QStringLiteral("1365")}));
    QVERIFY(window.data.paymentLines().isEmpty());
}

void DetailsWindowTest::deleteAndPrintFromTheLists()
{
    Window window;
    TDetaliiF &details = window.details();
    details.loadContract(window.data.contract());

    // With no payments, both buttons raise a balloon on themselves instead of acting.
    details.printButton()->click();
    details.deleteButton()->click();
    QCOMPARE(window.feedback.problems().size(), 2);
    QCOMPARE(window.feedback.problems()[0].text, QStringLiteral("Nu aveti ce lista!"));
    QCOMPARE(window.feedback.problems()[0].control.data(), details.printButton());
    QCOMPARE(window.feedback.problems()[1].text, QStringLiteral("Nu aveti ce sterge!"));
    QCOMPARE(window.feedback.problems()[1].control.data(), details.deleteButton());

    window.answerDialog(QStringLiteral("Chitanta"), QStringLiteral("10"), QStringLiteral("100"));
    details.addButton()->click();
    window.answerDialog(QStringLiteral("Ordin de plata"), QStringLiteral("11"),
                        QStringLiteral("50"));
    // Scripts a No for the question about the payment order, so no receipt is printed for it and
    // only one file is opened.
    window.feedback.answer(Answer::No, QStringLiteral("ORDIN DE PLATA"));
    details.addButton()->click();
    QCOMPARE(window.opened.size(), 1);
    QCOMPARE(details.paymentsModel()->rowCount(), 2);

    details.paymentsGrid()->selectRow(0);
    // Row 0 is the older payment; only the last one may be deleted.
    details.deleteButton()->click();
    QCOMPARE(window.feedback.questions().last().text,
             QStringLiteral("NU puteti sterge decat ULTIMA incasare!"));
    QCOMPARE(details.paymentsModel()->rowCount(), 2);

    details.paymentsGrid()->selectRow(1);
    window.feedback.answer(Answer::Yes, QStringLiteral("Stergem Ordin de plata nr.11 ?"));
    // The scripted Yes answers the confirmation naming the type and number of the last payment.
    details.deleteButton()->click();
    QCOMPARE(details.paymentsModel()->rowCount(), 1);
    QCOMPARE(details.paymentsGrid()->currentIndex().row(), 0);
    // The 100 left pays the 42 of penalties on the first instalment and 58 of principal: 1300 − 58
    // = 1242 due, 65 − 42 = 23 in penalties, 1242 + 23 = 1265.
    QCOMPARE(window.totals(),
             (QStringList{QStringLiteral("1242"), QStringLiteral("23"), QStringLiteral("1265")}));

    details.printButton()->click();
    QCOMPARE(window.opened.size(), 2);
}

void DetailsWindowTest::openingHighlightsWhatIsActedOn()
{
    Window window;
    const qint64 id = window.data.contract().IDCON;
    // Two payments, the order first and the receipt last, so the highlighted row differs from the
    // last row.
    Table<PaymentLine>(window.data.dataDir())
        .insert({PaymentLine{1, id, 101, QStringLiteral("Ordin de plata"), day("01.04.2015"), 3,
                             Amount(200), Amount(0)},
                 PaymentLine{2, id, 102, QStringLiteral("Chitanta"), day("01.05.2016"), 4,
                             Amount(100), Amount(0)}});
    TDetaliiF &details = window.details();
    QWidget *focused = nullptr;
    QList<int> highlighted;
    int current = -1;
    QList<int> highlightedAfterClearing;
    // Tied to the window as context; it fires while ShowContractDetails is running, and its final
    // close click lets that call return.
    QTimer::singleShot(0, &details, [&] {
        focused = details.focusWidget();
        for (const QModelIndex &row : details.paymentsGrid()->selectionModel()->selectedRows())
            highlighted.append(row.row());
        current = details.paymentsGrid()->currentIndex().row();
        // The highlighted first payment is what the buttons act on, not the last one.
        window.feedback.answer(Answer::No, QStringLiteral("ORDIN DE PLATA"));
        details.printButton()->click();
        // Deleting the highlighted first payment is refused, since it is not the last one.
        details.deleteButton()->click();
        // With nothing highlighted nothing is acted on.
        details.paymentsGrid()->clearSelection();
        // With the selection cleared, printing raises the "nothing to list" problem instead of
        // falling back to the current row.
        details.printButton()->click();
        for (const QModelIndex &row : details.paymentsGrid()->selectionModel()->selectedRows())
            highlightedAfterClearing.append(row.row());
        details.closeButton()->click();
    });
    details.ShowContractDetails(window.data.contract());

    // Opening puts focus on the as-of date field and highlights the first payment.
    QCOMPARE(focused, details.DataCalc());
    QCOMPARE(highlighted, QList<int>{0});
    QCOMPARE(current, 0);
    QCOMPARE(window.feedback.questions().size(), 2);
    QVERIFY(window.feedback.questions()[0].text.startsWith(
        QStringLiteral("Incasarea selectata este ORDIN DE PLATA!")));
    QCOMPARE(window.feedback.questions()[1].text,
             QStringLiteral("NU puteti sterge decat ULTIMA incasare!"));
    QCOMPARE(window.feedback.problems().size(), 1);
    QCOMPARE(window.feedback.problems()[0].text, QStringLiteral("Nu aveti ce lista!"));
    QVERIFY(highlightedAfterClearing.isEmpty());
    QVERIFY(window.opened.isEmpty());
    // Both payment lines are still stored and no receipt was opened.
    QCOMPARE(window.data.paymentLines().size(), 2);
}

void DetailsWindowTest::asOfDateTyped()
{
    Window window;
    TDetaliiF &details = window.details();
    // The as-of field must be a DateField for the typed date below to be parsed and checked.
    QVERIFY(qobject_cast<DateField *>(details.DataCalc()));
    details.loadContract(window.data.contract());
    details.show();
    details.activateWindow();
    // Keys go to the focused widget only once the window is active, so the test waits for that
    // before typing.
    QVERIFY(QTest::qWaitForWindowActive(&details));
    QWidget *field = details.DataCalc();
    field->setFocus();
    // Ctrl+A selects the field's text so the typed date replaces it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    // A day and month without leading zeros are still read as 01.06.2017.
    QTest::keyClicks(field, QStringLiteral("1.6.2017"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(details.asOfDate(), QDate(2017, 6, 1));
    QCOMPARE(details.installmentsModel()->rowCount(), 3);

    // An impossible day is refused; the window stays on the date it had.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    // April has 30 days; the date is refused with one problem and the earlier date and rows
    // remain.
    QTest::keyClicks(field, QStringLiteral("31.04.2015"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(details.asOfDate(), QDate(2017, 6, 1));
    QCOMPARE(details.installmentsModel()->rowCount(), 3);
    QCOMPARE(window.feedback.problems().size(), 1);
    QCOMPARE(window.feedback.problems()[0].text, QStringLiteral("Data 31.04.2015 nu exista!"));
    details.hide();
}

QTEST_MAIN(DetailsWindowTest)
#include "details_window_test.moc"
