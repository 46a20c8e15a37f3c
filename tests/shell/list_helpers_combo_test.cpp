/*
 * Tests the combo-box helpers. `FillDistinctValues` appends values to a list; it keeps a selection
 * that already exists and picks the first entry only when nothing is selected. `SelectListText`
 * selects the entry whose text matches, ignoring case, and `FindListText` returns the same index
 * from a plain string list.
 */
#include "shell/list_helpers_combo.h"

#include <QComboBox>
#include <QtTest>

class ListHelpersComboTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fillKeepsWhatTheListHeld();
    void fillSelectsTheFirstEntryOfAnEmptyList();
    void selectListText_data();
    void selectListText();
};

void ListHelpersComboTest::fillKeepsWhatTheListHeld()
{
    QComboBox list;
    list.addItem(QStringLiteral("* indiferent *"));
    // The new values go after the existing item, so "ALESD" ends up at index 1 and the selection
    // stays on index 0.
    FillDistinctValues(&list, QStringList{"ALESD", "BEIUS"});
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.itemText(1), QStringLiteral("ALESD"));
    QCOMPARE(list.currentIndex(), 0);
    QCOMPARE(list.currentText(), QStringLiteral("* indiferent *"));
}

void ListHelpersComboTest::fillSelectsTheFirstEntryOfAnEmptyList()
{
    QComboBox list;
    list.setCurrentIndex(-1);
    // With no current item, filling selects the first added value.
    FillDistinctValues(&list, QStringList{"ALESD", "BEIUS"});
    QCOMPARE(list.currentText(), QStringLiteral("ALESD"));

    QComboBox empty;
    // With nothing to add, the list stays without a selection, at -1.
    FillDistinctValues(&empty, QStringList{});
    QCOMPARE(empty.currentIndex(), -1);
}

void ListHelpersComboTest::selectListText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selected");
    QTest::newRow("same text") << "BIHOR" << 1;
    // Matching ignores case but needs the whole text: "BIHO" finds nothing, and an empty string
    // matches no entry and clears the selection to -1.
    QTest::newRow("other case") << "bihor" << 1;
    QTest::newRow("mixed case") << "Satu-Mare" << 2;
    QTest::newRow("not there") << "BIHO" << -1;
    QTest::newRow("empty") << "" << -1;
}

void ListHelpersComboTest::selectListText()
{
    QFETCH(QString, text);
    QFETCH(int, selected);
    QComboBox list;
    list.addItems({"ALBA", "BIHOR", "SATU-MARE"});
    list.setCurrentIndex(0);
    SelectListText(&list, text);
    QCOMPARE(list.currentIndex(), selected);
    // The string-list search must agree index for index with what the combo box selected.
    QCOMPARE(FindListText({"ALBA", "BIHOR", "SATU-MARE"}, text), selected);
}

QTEST_MAIN(ListHelpersComboTest)
#include "list_helpers_combo_test.moc"
