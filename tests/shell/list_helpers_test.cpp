/*
 * Tests the list helpers. `DistinctListValues` turns raw values into a sorted list with each value
 * once; it drops blank entries and tells values apart by case. `DistinctColumnValues` applies that
 * to one column of a table in a folder, optionally keeping only rows that pass a condition. The
 * remaining tests repeat the combo-box checks on `FillDistinctValues`, `SelectListText` and
 * `FindListText`.
 */
#include "shell/list_helpers.h"
#include "storage/tables.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

class ListHelpersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void distinctValues_data();
    void distinctValues();
    void columnValuesFollowTheCondition();
    void fillKeepsWhatTheListHeld();
    void fillSelectsTheFirstEntryOfAnEmptyList();
    void selectListText_data();
    void selectListText();
};

void ListHelpersTest::distinctValues_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("sorted once each")
        << QStringList{"ORADEA", "ARAD", "ORADEA", "CLUJ"} << QStringList{"ARAD", "CLUJ", "ORADEA"};
    // Values made only of spaces or tabs count as blank and are left out.
    QTest::newRow("blank values left out")
        << QStringList{"", "   ", "DA", "\t"} << QStringList{"DA"};
    // A leading space is not trimmed, so " SAT NOU" and "SAT NOU" stay two entries.
    QTest::newRow("blanks inside a value kept")
        << QStringList{" SAT NOU", "SAT NOU"} << QStringList{" SAT NOU", "SAT NOU"};
    // The sort is case-sensitive: uppercase letters have lower code points, so "DA" sorts before
    // "da".
    QTest::newRow("case tells values apart") << QStringList{"da", "DA"} << QStringList{"DA", "da"};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
}

void ListHelpersTest::distinctValues()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, listed);
    QCOMPARE(DistinctListValues(values), listed);
}

void ListHelpersTest::columnValuesFollowTheCondition()
{
    QTemporaryDir dir;
    // The table is given the folder path directly, and `DistinctColumnValues` is given the same
    // path so it reads these rows.
    const Table<Contract> contracts(dir.path());
    contracts.create();
    QList<Contract> rows;
    for (const auto &[locality, active] : QList<QPair<QString, QString>>{
             {"BEIUS", "DA"}, {"ALESD", "DA"}, {"BEIUS", "DA"}, {"VADU", "NU"}, {"", "DA"}}) {
        Contract row;
        // IDs run from 1 to 5 in insertion order.
        row.IDCON = rows.size() + 1;
        row.LOC = locality;
        row.ACTIV = active;
        rows.append(row);
    }
    contracts.insert(rows);

    // The duplicate BEIUS appears once and the blank locality is dropped, leaving three names.
    QCOMPARE(DistinctColumnValues<Contract>(dir.path(), &Contract::LOC),
             (QStringList{"ALESD", "BEIUS", "VADU"}));
    // The condition drops VADU, whose `ACTIV` is "NU".
    QCOMPARE(DistinctColumnValues<Contract>(dir.path(), &Contract::LOC,
                                            [](const Contract &row) { return row.ACTIV == "DA"; }),
             (QStringList{"ALESD", "BEIUS"}));
}

void ListHelpersTest::fillKeepsWhatTheListHeld()
{
    QComboBox list;
    list.addItem(QStringLiteral("* indiferent *"));
    // Existing items are kept and the new values come after them, so the selection stays on index
    // 0.
    FillDistinctValues(&list, QStringList{"ALESD", "BEIUS"});
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.itemText(1), QStringLiteral("ALESD"));
    QCOMPARE(list.currentIndex(), 0);
    QCOMPARE(list.currentText(), QStringLiteral("* indiferent *"));
}

void ListHelpersTest::fillSelectsTheFirstEntryOfAnEmptyList()
{
    QComboBox list;
    list.setCurrentIndex(-1);
    // An unselected list ends on the first added value; an empty input leaves -1.
    FillDistinctValues(&list, QStringList{"ALESD", "BEIUS"});
    QCOMPARE(list.currentText(), QStringLiteral("ALESD"));

    QComboBox empty;
    FillDistinctValues(&empty, QStringList{});
    QCOMPARE(empty.currentIndex(), -1);
}

void ListHelpersTest::selectListText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selected");
    QTest::newRow("same text") << "BIHOR" << 1;
    // Case is ignored, but a partial or empty text selects nothing.
    QTest::newRow("other case") << "bihor" << 1;
    QTest::newRow("mixed case") << "Satu-Mare" << 2;
    QTest::newRow("not there") << "BIHO" << -1;
    QTest::newRow("empty") << "" << -1;
}

void ListHelpersTest::selectListText()
{
    QFETCH(QString, text);
    QFETCH(int, selected);
    QComboBox list;
    list.addItems({"ALBA", "BIHOR", "SATU-MARE"});
    list.setCurrentIndex(0);
    SelectListText(&list, text);
    QCOMPARE(list.currentIndex(), selected);
    QCOMPARE(FindListText({"ALBA", "BIHOR", "SATU-MARE"}, text), selected);
}

QTEST_MAIN(ListHelpersTest)
#include "list_helpers_test.moc"
