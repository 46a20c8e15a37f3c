/*
 * Drives ImportWindow through its widgets against real tables in a temporary directory, checking
 * that choosing or checking a CSV file only reports what would be imported and that rows are
 * written only when the import button is pressed. init builds a fresh data source, program state,
 * scripted feedback and window before each test, and cleanup destroys the window before releasing
 * the data source. The tables helper snapshots contracts, installments, log and settings, so
 * comparing snapshots before and after a step shows nothing was written there. The last test
 * checks the main window's utilities menu entry that opens the import.
 */
#include "contracts/contract_import.h"
#include "contracts/import_window.h"
#include "core/clock.h"
#include "file_helpers.h"
#include "program/main_window.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "tables_on_both.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kHeader = "NRCON,DATACON,NUME,CNP,RATA,NRRATE,DATARATA1,DATAPEN1\n";
// Two rows that pass every check, the first CNP being the same one the CNP tests accept.
const QByteArray kGood = "101,15.01.2024,POPESCU ION,1800101221144,1000,3,15.06.2024,15.07.2024\n"
                         "102,20.01.2024,IONESCU ANA,2850312123459,500,2,01.07.2024,01.08.2024\n";
const QByteArray kBadCnp = "103,20.01.2024,STAN DAN,1800101221145,500,2,01.07.2024,01.08.2024\n";

QStringList listed(const QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines.append(list->item(i)->text());
    return lines;
}

} // namespace

class ImportWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    // The window goes before the data source is released, the reverse of the order init creates
    // them.
    void cleanup()
    {
        m_window.reset();
        ReleaseTablesSource(m_data);
    }

    void refusedRowsAreListedBeforeAnythingIsWritten();
    void checkedFileIsWrittenOnlyByImporta();
    void unknownColumnIsNamedAndTheMappingTakesIt();
    void noFileChosenPointsAtTheField();
    void utilitiesMenuEntryRunsTheImport();

private:
    QString writeFile(const QByteArray &bytes) const;
    QByteArray tables() const;
    int contractCount() const { return int(Table<Contract>(m_data).count({})); }

    std::unique_ptr<QTemporaryDir> m_dir;
    DataSource m_data;
    FixedClock m_clock{QDateTime(QDate(2024, 3, 10), QTime(9, 30))};
    ProgramState m_state{m_clock};
    ScriptedFeedback m_feedback;
    std::unique_ptr<ImportWindow> m_window;
    int m_importedCalls = 0;
};

void ImportWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_data = TablesSource(m_dir->filePath(QStringLiteral("data")));
    Table<LogEntry>(m_data).create();
    Table<Contract>(m_data).create();
    Table<Installment>(m_data).create();
    Table<PaymentLine>(m_data).create();
    Table<RateSnapshot>(m_data).create();
    Table<InflationRate>(m_data).create();
    // QtTest reuses this object for every test function, so the state, feedback and call counter
    // are reset here rather than left to their initializers.
    m_state = ProgramState(m_clock);
    m_state.places.dataDir = m_data;
    m_state.userIdentity = QStringLiteral("BIROU - ana");
    m_feedback = ScriptedFeedback();
    m_importedCalls = 0;
    m_window = std::make_unique<ImportWindow>(m_state, m_feedback);
    // Counts how often the window reports a finished import, so a test can tell a real import from
    // a dry check.
    m_window->setImportedCommand([this] { ++m_importedCalls; });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

QString ImportWindowTest::writeFile(const QByteArray &bytes) const
{
    const QString path = m_dir->filePath(QStringLiteral("contracte.csv"));
    QFile file(path);
    // Always the same file name in the per-test directory; a failed open or a short write aborts
    // the run with qFatal instead of letting a test read a partial file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray ImportWindowTest::tables() const
{
    return TableState<Contract>(m_data) + TableState<Installment>(m_data) +
           TableState<LogEntry>(m_data) + SettingsState(m_data);
}

void ImportWindowTest::refusedRowsAreListedBeforeAnythingIsWritten()
{
    const QString path = writeFile(kHeader + kGood + kBadCnp);
    m_window->setFileChooser([path] { return path; });
    const QByteArray before = tables();

    QTest::mouseClick(m_window->chooseButton(), Qt::LeftButton);
    QCOMPARE(m_window->pathEdit()->text(), path);
    // Choosing a file runs the check at once: the bad row is listed and the summary marks the
    // result as a dry run.
    QCOMPARE(listed(m_window->refusedList()), QStringList{"rand 4: CNP/Cod Fiscal incorect!"});
    QCOMPARE(m_window->summaryLabel()->text(),
             QStringLiteral("Contracte de importat: 2, refuzate: 1 (proba, nu s-a scris nimic)"));
    QCOMPARE(tables(), before);

    // A refused row holds the whole file back until the clerk chooses to skip it.
    QVERIFY(!m_window->skipInvalidBox()->isHidden());
    QVERIFY(!m_window->importButton()->isEnabled());
    QTest::mouseClick(m_window->importButton(), Qt::LeftButton);
    QCOMPARE(tables(), before);
    QCOMPARE(m_importedCalls, 0);

    // Ticking the box lets the good rows through; the refused list stays on screen after the
    // import, and the button turns off again.
    QTest::mouseClick(m_window->skipInvalidBox(), Qt::LeftButton);
    QVERIFY(m_window->importButton()->isEnabled());
    QTest::mouseClick(m_window->importButton(), Qt::LeftButton);
    QCOMPARE(contractCount(), 2);
    QCOMPARE(m_importedCalls, 1);
    QCOMPARE(listed(m_window->refusedList()), QStringList{"rand 4: CNP/Cod Fiscal incorect!"});
    QCOMPARE(m_window->summaryLabel()->text(),
             QStringLiteral("Contracte importate: 2, refuzate: 1"));
    QVERIFY(!m_window->importButton()->isEnabled());
}

void ImportWindowTest::checkedFileIsWrittenOnlyByImporta()
{
    const QString path = writeFile(kHeader + kGood);
    const QByteArray before = tables();

    // Typing the path alone does not check the file; pressing Return in the field does.
    QTest::keyClicks(m_window->pathEdit(), path);
    QVERIFY(!m_window->importButton()->isEnabled());
    QTest::keyClick(m_window->pathEdit(), Qt::Key_Return);
    QCOMPARE(listed(m_window->refusedList()), QStringList());
    QVERIFY(m_window->skipInvalidBox()->isHidden());
    QVERIFY(m_window->importButton()->isEnabled());
    QCOMPARE(tables(), before);

    // A changed mapping asks for a new check first.
    QTest::keyClicks(m_window->mappingEdit(), QStringLiteral("Cod=CNP"));
    QVERIFY(!m_window->importButton()->isEnabled());
    QTest::mouseClick(m_window->checkButton(), Qt::LeftButton);
    QVERIFY(m_window->importButton()->isEnabled());
    QCOMPARE(tables(), before);

    QTest::mouseClick(m_window->importButton(), Qt::LeftButton);
    QCOMPARE(contractCount(), 2);
    // Three installments from the first row and two from the second.
    QCOMPARE(Table<Installment>(m_data).count({}), 5);
    QCOMPARE(m_importedCalls, 1);
    QCOMPARE(m_window->summaryLabel()->text(),
             QStringLiteral("Contracte importate: 2, refuzate: 0"));
}

void ImportWindowTest::unknownColumnIsNamedAndTheMappingTakesIt()
{
    // Renaming one header leaves the file unreadable until the mapping names the unknown column;
    // the summary quotes it with its original casing.
    const QString path = writeFile(QByteArray(kHeader).replace("NUME", "Nume titular") + kGood);
    m_window->pathEdit()->setText(path);
    QTest::mouseClick(m_window->checkButton(), Qt::LeftButton);
    QVERIFY2(m_window->summaryLabel()->text().startsWith(
                 QStringLiteral("Coloana necunoscuta: \"Nume titular\"")),
             qPrintable(m_window->summaryLabel()->text()));
    QVERIFY(!m_window->importButton()->isEnabled());

    // The mapping's left side is written in lower case and still matches the header Nume titular,
    // and Return in the mapping field reruns the check.
    QTest::keyClicks(m_window->mappingEdit(), QStringLiteral("nume titular=NUME"));
    QTest::keyClick(m_window->mappingEdit(), Qt::Key_Return);
    QCOMPARE(m_window->summaryLabel()->text(),
             QStringLiteral("Contracte de importat: 2, refuzate: 0 (proba, nu s-a scris nimic)"));
    QTest::mouseClick(m_window->importButton(), Qt::LeftButton);
    QCOMPARE(contractCount(), 2);
}

void ImportWindowTest::noFileChosenPointsAtTheField()
{
    QTest::mouseClick(m_window->checkButton(), Qt::LeftButton);
    QCOMPARE(m_feedback.problems().size(), 1);
    // The problem is tied to the path field, so the feedback can point the clerk at it.
    QCOMPARE(m_feedback.problems().first().control.data(), m_window->pathEdit());
    QCOMPARE(m_feedback.problems().first().text,
             QStringLiteral("Alegeti mai intai fisierul cu contracte!"));
    QVERIFY(!m_window->importButton()->isEnabled());
}

void ImportWindowTest::utilitiesMenuEntryRunsTheImport()
{
    TForm3 window;
    QAction *entry = nullptr;
    for (QAction *action : window.utilitiesMenu()->actions())
        if (action->text() == QStringLiteral("Import contracte"))
            entry = action;
    QVERIFY(entry);
    // Until an importContracts command is set on the window, the menu entry stays disabled.
    QVERIFY(!entry->isEnabled());

    int opened = 0;
    MainWindowCommands commands;
    commands.importContracts = [&opened] { ++opened; };
    window.setCommands(commands);
    QVERIFY(entry->isEnabled());
    entry->trigger();
    QCOMPARE(opened, 1);
}

// QTEST_MAIN creates a full QApplication, which the shown widgets and the exposed-window wait
// need.
QTEST_MAIN(ImportWindowTest)
#include "import_window_test.moc"
