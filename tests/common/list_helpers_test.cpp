/*
 * Tests DistinctListValues on plain string lists, and DistinctColumnValues on a contracts table
 * built in a temporary folder, with and without a row condition. Both give the values sorted and
 * once each, leaving out blank ones.
 */
#include "common/list_helpers.h"
#include "storage/tables.h"

#include <QTemporaryDir>
#include <QtTest>

class ListHelpersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void distinctValues_data();
    void distinctValues();
    void columnValuesFollowTheCondition();
};

void ListHelpersTest::distinctValues_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("listed");
    // The sort puts DA before da, and values that differ only in case stay apart.
    QTest::newRow("sorted once each")
        << QStringList{"ORADEA", "ARAD", "ORADEA", "CLUJ"} << QStringList{"ARAD", "CLUJ", "ORADEA"};
    // A value made only of blanks or tabs is left out, while one that also holds other text is
    // kept exactly as written.
    QTest::newRow("blank values left out")
        << QStringList{"", "   ", "DA", "\t"} << QStringList{"DA"};
    QTest::newRow("blanks inside a value kept")
        << QStringList{" SAT NOU", "SAT NOU"} << QStringList{" SAT NOU", "SAT NOU"};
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
    const Table<Contract> contracts(DataSource::folder(dir.path()));
    // The table is created in the temporary folder, which is deleted when dir goes out of scope.
    contracts.create();
    QList<Contract> rows;
    for (const auto &[locality, active] : QList<QPair<QString, QString>>{
             {"BEIUS", "DA"}, {"ALESD", "DA"}, {"BEIUS", "DA"}, {"VADU", "NU"}, {"", "DA"}}) {
        Contract row;
        // IDCON runs from 1 to 5 in insertion order.
        row.IDCON = rows.size() + 1;
        row.LOC = locality;
        row.ACTIV = active;
        rows.append(row);
    }
    contracts.insert(rows);

    QCOMPARE(DistinctColumnValues<Contract>(DataSource::folder(dir.path()), &Contract::LOC),
             (QStringList{"ALESD", "BEIUS", "VADU"}));
    // With the condition only ACTIV DA rows count: VADU goes, and the blank locality is still left
    // out.
    QCOMPARE(DistinctColumnValues<Contract>(DataSource::folder(dir.path()), &Contract::LOC,
                                            [](const Contract &row) { return row.ACTIV == "DA"; }),
             (QStringList{"ALESD", "BEIUS"}));
}

QTEST_GUILESS_MAIN(ListHelpersTest)
#include "list_helpers_test.moc"
