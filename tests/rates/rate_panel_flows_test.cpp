/*
 * Tests the rate flows without widgets: percent parsing and formatting, reading inflation rows in
 * date order, and the add, modify and delete functions for penalty and inflation rates. The flows
 * are driven through dialog doubles and a ScriptedFeedback. Each test builds a Fixture whose data
 * lives in a temporary folder or, when TestsOnServer() holds, in a server schema, with three
 * installments whose RATACALC is deliberately stale. A flow that stores an inflation change must
 * re-index them, so a list that is still stale after a call shows that no indexation ran.
 */
#include "common/text_format.h"
#include "core/clock.h"
#include "rates/rate_panel_flows.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_schema.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "test_data_source.h"

#include <QObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

DayNumber day(const char *text)
{
    return DayNumber::fromDate(
        QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")));
}

// A dialog double: records what it was shown and answers with the scripted entry.
template <class Entry> struct ScriptedDialog
{
    // Each edit call counts itself and copies the entry as shown. It overwrites the entry with
    // typed only when confirm is set and typed holds a value. With confirm false, the entry is
    // left untouched and false is returned, as a cancelled dialog would.
    bool confirm = true;
    std::optional<Entry> typed; // what the user leaves in the fields; none keeps what was shown
    int calls = 0;
    bool shownNew = false;
    // Copied before typed overwrites the entry, so tests can check what the flow pre-filled.
    Entry shown;

    bool edit(bool isNew, Entry &entry)
    {
        ++calls;
        shownNew = isNew;
        shown = entry;
        if (confirm && typed)
            entry = *typed;
        return confirm;
    }
};

// Plugs the scripted behaviour into the editor interface the flows take, so no widget is ever
// created.
struct PenaltyDouble : PenaltyEditor, ScriptedDialog<PenaltyEntry>
{
    bool EditPenalty(bool isNew, PenaltyEntry &entry) override { return edit(isNew, entry); }
};

struct InflationDouble : InflationEditor, ScriptedDialog<InflationEntry>
{
    bool EditInflation(bool isNew, InflationEntry &entry) override { return edit(isNew, entry); }
};

// A data folder or (the test's "_server" run) a schema on the test cluster, with both histories and
// one contract of three installments whose RATACALC is left stale on purpose: only a run of the
// indexation puts it right.
class Fixture
{
public:
    // 7 cannot come out of indexing 1000, so any other value proves an indexation rewrote the
    // installments.
    static constexpr qint64 kStale = 7;

    Fixture() : m_clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0)))
    {
        m_state.places.dataDir = TestDataSource(m_dir.path());
        // No settings yet, as in a folder without TVLO.set: the shipped histories a new server
        // gets are replaced below, and their counters go with them.
        if (TestsOnServer()) {
            EnsureServerSchema(source().text());
            ServerConnection::forSource(source().text()).exec("DELETE FROM tarvelo_settings");
        }
        // Tables start empty, and each test inserts only the rates it needs.
        Table<PenaltyRate>(source()).create();
        Table<InflationRate>(source()).create();
        Table<Installment>(source()).create();
        QList<Installment> rows;
        for (const char *due : {"15.12.2012", "15.12.2013", "15.12.2014"}) {
            Installment row;
            row.IDCON = 1;
            row.IDRATA = rows.size() + 1;
            row.DATARATA = day(due);
            row.RATAINI = Amount(1000);
            row.RATACALC = Amount(kStale);
            rows.append(row);
        }
        Table<Installment>(source()).insert(rows);
    }

    // Releases what ServerConnection keeps for this source, so the next fixture does not reuse it.
    ~Fixture() { ServerConnection::forget(source().text()); }
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    const DataSource &source() const { return m_state.places.dataDir; }
    const ProgramState &state() const { return m_state; }
    Table<PenaltyRate> penalties() const { return Table<PenaltyRate>(source()); }
    Table<InflationRate> inflation() const { return Table<InflationRate>(source()); }
    QList<qint64> ratacalc() const
    {
        QList<qint64> values;
        Table<Installment>(source()).forEach(
            [&](const Installment &row) { values.append(row.RATACALC.value()); });
        return values;
    }
    // True once any installment differs from kStale, which only an indexation run causes.
    bool reindexed() const { return ratacalc() != QList<qint64>{kStale, kStale, kStale}; }
    QString counter(const QString &key) const { return DataSettings(source()).PeekCounter(key); }

private:
    // Declared in build order: m_state is built from m_clock in its initializer, and the
    // constructor body then uses m_dir.
    QTemporaryDir m_dir;
    FixedClock m_clock;
    ProgramState m_state{m_clock};
};

} // namespace

class RatePanelFlowsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalizedPercent_data();
    void normalizedPercent();
    void percentText_data();
    void percentText();
    void rowsComeInDateOrder();
    void addPenalty();
    void modifyPenaltyShowsTheRowAndRewritesOnlyIt();
    void emptyGridShowsTheBalloonAndChangesNothing_data();
    void emptyGridShowsTheBalloonAndChangesNothing();
    void deletePenaltyAsksFirst_data();
    void deletePenaltyAsksFirst();
    void inflationChangesReindexOnlyWhenStored_data();
    void inflationChangesReindexOnlyWhenStored();
    void deletingTheOnlyInflationRowBringsBackTheInitialAmounts();
};

// An empty expected text means refused. The rows fix the rules: comma or point as decimal
// separator, blanks trimmed, needless zeros dropped, at most two nonzero decimals, values up to
// 999.99 and, only with negativeAllowed, down to -99.99.
void RatePanelFlowsTest::normalizedPercent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("negativeAllowed");
    QTest::addColumn<QString>("normalized"); // empty: refused

    QTest::newRow("zero") << "0" << false << "0";
    QTest::newRow("comma and needless zeros") << "07,50" << false << "7.5";
    QTest::newRow("two decimals") << "0.15" << false << "0.15";
    QTest::newRow("point first") << ".5" << false << "0.5";
    QTest::newRow("point last") << "3." << false << "3";
    QTest::newRow("blanks around") << " 2 " << false << "2";
    QTest::newRow("largest the column holds") << "999.99" << false << "999.99";
    // The third nonzero decimal is refused rather than rounded. "1.2300" passes on the next row
    // because its extra digits are zeros.
    QTest::newRow("third decimal refused, not rounded") << "1.235" << false << "";
    QTest::newRow("trailing zeros beyond two") << "1.2300" << false << "1.23";
    QTest::newRow("thousands and decimals") << "1.000,5" << false << "";
    QTest::newRow("negative inflation") << "-1.5" << true << "-1.5";
    QTest::newRow("smallest inflation the column holds") << "-99.99" << true << "-99.99";
    QTest::newRow("inflation of -100 %") << "-100" << true << "";
    QTest::newRow("negative penalty") << "-1.5" << false << "";
    // A minus on zero is accepted even where negatives are not, and comes back as "0".
    QTest::newRow("negative zero") << "-0" << false << "0";
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("sign alone") << "-" << true << "";
    QTest::newRow("point alone") << "." << false << "";
    QTest::newRow("too large") << "1000" << false << "";
    QTest::newRow("exponent") << "1e2" << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    QTest::newRow("letters") << "abc" << true << "";
}

void RatePanelFlowsTest::normalizedPercent()
{
    QFETCH(QString, typed);
    QFETCH(bool, negativeAllowed);
    QFETCH(QString, normalized);
    QCOMPARE(NormalizedPercent(typed, negativeAllowed), normalized);
}

void RatePanelFlowsTest::percentText_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals") << 0.15 << "0.15";
    QTest::newRow("whole") << 2.0 << "2";
    QTest::newRow("negative") << -1.5 << "-1.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("large") << 256.1 << "256.1";
}

// Each formatted value must also pass NormalizedPercent unchanged, so text written by PercentText
// can be read back as if typed.
void RatePanelFlowsTest::percentText()
{
    QFETCH(double, percent);
    QFETCH(QString, text);
    QCOMPARE(PercentText(percent), text);
    QCOMPARE(NormalizedPercent(text, true), text);
}

// Rows come sorted by date. The two rows dated 01.01.2014 come as IDINF 1 then 3, which is both id
// order and insertion order. Row 4's DayNumber(50) comes before every parsed date here.
void RatePanelFlowsTest::rowsComeInDateOrder()
{
    Fixture data;
    data.inflation().insert(QList<InflationRate>{{1, day("01.01.2014"), 4},
                                                 {2, day("01.01.2013"), 3.33},
                                                 {3, day("01.01.2014"), 1},
                                                 {4, DayNumber(50), 2}});
    QList<qint64> ids;
    for (const InflationRate &row : LoadInflationRows(data.state().places.dataDir))
        ids.append(row.IDINF);
    QCOMPARE(ids, (QList<qint64>{4, 2, 1, 3}));
}

// A new penalty is shown with today's date from the fixed clock and zero rates. The stored row
// gets IDP 1, the first id in a folder without counters, and the result names it for selection.
void RatePanelFlowsTest::addPenalty()
{
    Fixture data;
    PenaltyDouble dialog;
    dialog.typed = PenaltyEntry{QDate(2024, 4, 1), QStringLiteral("2"), QStringLiteral("0.1")};

    const RateEditResult result = AddPenaltyRate(data.state(), dialog);

    QVERIFY(dialog.shownNew);
    QCOMPARE(dialog.shown.date, QDate(2024, 3, 15)); // today
    QCOMPARE(dialog.shown.perMonth, QStringLiteral("0"));
    QCOMPARE(dialog.shown.perDay, QStringLiteral("0"));
    QCOMPARE(result.outcome, RateEditOutcome::Stored);
    const QList<PenaltyRate> rows = data.penalties().select();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].IDP, result.selectId);
    QCOMPARE(rows[0].IDP, 1);
    QCOMPARE(rows[0].DATASTAB, day("01.04.2024"));
    QCOMPARE(rows[0].PELUNA, 2.0);
    QCOMPARE(rows[0].PEZI, 0.1);

    // A cancelled dialog stores nothing and draws no id.
    dialog.confirm = false;
    QCOMPARE(AddPenaltyRate(data.state(), dialog).outcome, RateEditOutcome::Cancelled);
    QCOMPARE(data.penalties().count(), 1);
    // The counter holds the next id to draw. Only the stored add advanced it, so the cancelled add
    // left it at "2".
    QCOMPARE(data.counter(QStringLiteral("IDP")), QStringLiteral("2"));
}

void RatePanelFlowsTest::modifyPenaltyShowsTheRowAndRewritesOnlyIt()
{
    Fixture data;
    // The aggregate order puts PEZI before PELUNA, so first is 0.1 per day and 2 per month, as the
    // dialog shows it below.
    const PenaltyRate first{4, day("01.01.2006"), 0.1, 2};
    const PenaltyRate second{9, day("01.07.2010"), 0, 2};
    data.penalties().insert(QList<PenaltyRate>{first, second});
    PenaltyDouble dialog;
    dialog.typed = PenaltyEntry{QDate(2006, 2, 1), QStringLiteral("1.5"), QStringLiteral("0.15")};
    ScriptedFeedback feedback;

    // Modify rewrites the selected row in place under its own IDP 4. The second row keeps its date
    // and rate.
    const RateEditResult result = ModifyPenaltyRate(data.state(), first, dialog, feedback, nullptr);

    QVERIFY(!dialog.shownNew);
    QCOMPARE(dialog.shown.date, QDate(2006, 1, 1));
    QCOMPARE(dialog.shown.perMonth, QStringLiteral("2"));
    QCOMPARE(dialog.shown.perDay, QStringLiteral("0.1"));
    QCOMPARE(result.outcome, RateEditOutcome::Stored);
    QCOMPARE(result.selectId, 4);
    const QList<PenaltyRate> rows = data.penalties().select();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].IDP, 4);
    QCOMPARE(rows[0].DATASTAB, day("01.02.2006"));
    QCOMPARE(rows[0].PELUNA, 1.5);
    QCOMPARE(rows[0].PEZI, 0.15);
    QCOMPARE(rows[1].IDP, second.IDP);
    QCOMPARE(rows[1].DATASTAB, second.DATASTAB);
    QCOMPARE(rows[1].PELUNA, second.PELUNA);
}

// The balloon depends only on the verb: both modify rows expect kNothingToModifyText and both
// delete rows kNothingToDeleteText.
void RatePanelFlowsTest::emptyGridShowsTheBalloonAndChangesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("balloon");
    for (const char *command :
         {"modify penalty", "delete penalty", "modify inflation", "delete inflation"})
        QTest::newRow(command) << command
                               << (QByteArray(command).startsWith("modify") ? kNothingToModifyText
                                                                            : kNothingToDeleteText);
}

// With no selection, every flow stops at the balloon. It is matched to the grid by object name, no
// question is asked, neither dialog is called and the installments stay stale.
void RatePanelFlowsTest::emptyGridShowsTheBalloonAndChangesNothing()
{
    QFETCH(QString, command);
    QFETCH(QString, balloon);
    Fixture data;
    ScriptedFeedback feedback;
    PenaltyDouble penaltyDialog;
    InflationDouble inflationDialog;
    // A plain QObject is enough as the grid, since only its object name is compared.
    QObject grid;
    grid.setObjectName(QStringLiteral("Grid"));

    RateEditResult result;
    if (command == QLatin1String("modify penalty"))
        result = ModifyPenaltyRate(data.state(), std::nullopt, penaltyDialog, feedback, &grid);
    else if (command == QLatin1String("delete penalty"))
        result = DeletePenaltyRate(data.state(), std::nullopt, feedback, &grid);
    else if (command == QLatin1String("modify inflation"))
        result = ModifyInflationRate(data.state(), std::nullopt, inflationDialog, feedback, &grid);
    else
        result = DeleteInflationRate(data.state(), std::nullopt, feedback, &grid);

    QCOMPARE(result.outcome, RateEditOutcome::NothingSelected);
    QCOMPARE(feedback.problems().size(), 1);
    QCOMPARE(feedback.problems()[0].controlName, QStringLiteral("Grid"));
    QCOMPARE(feedback.problems()[0].text, balloon);
    QVERIFY(feedback.questions().isEmpty());
    QCOMPARE(penaltyDialog.calls + inflationDialog.calls, 0);
    QVERIFY(!data.reindexed());
}

void RatePanelFlowsTest::deletePenaltyAsksFirst_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Da") << Answer::Yes << true;
    QTest::newRow("Nu, Escape or the close box") << Answer::No << false;
}

void RatePanelFlowsTest::deletePenaltyAsksFirst()
{
    QFETCH(Answer, answer);
    QFETCH(bool, deleted);
    Fixture data;
    // Only the selected row, IDP 2, may go. A declined question leaves both rows.
    const PenaltyRate kept{1, day("01.01.2015"), 0, 1};
    const PenaltyRate selected{2, day("01.07.2010"), 0, 2};
    data.penalties().insert(QList<PenaltyRate>{kept, selected});
    ScriptedFeedback feedback;
    feedback.answer(answer);

    const RateEditResult result = DeletePenaltyRate(data.state(), selected, feedback, nullptr);

    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, kDeletePenaltyHeading);
    QCOMPARE(feedback.questions()[0].text, kDeletePenaltyText);
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Confirmation);
    // The question must default to No, so confirming it takes a deliberate Yes.
    QCOMPARE(feedback.questions()[0].buttons, Feedback::Yes | Feedback::No | Feedback::DefaultNo);
    QCOMPARE(result.outcome, deleted ? RateEditOutcome::Stored : RateEditOutcome::Declined);
    QList<qint64> ids;
    for (const PenaltyRate &row : data.penalties().select())
        ids.append(row.IDP);
    QCOMPARE(ids, (deleted ? QList<qint64>{1} : QList<qint64>{1, 2}));
}

// Each row starts from one 3.33 % rate dated 01.01.2013 and gives the VALOARE list left afterwards
// and the expected RATACALC. The RATACALC list is empty when nothing was stored and the
// installments must stay stale.
void RatePanelFlowsTest::inflationChangesReindexOnlyWhenStored_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("dialogConfirms");
    QTest::addColumn<ScriptedAnswer>("answer");  // to the deletion question, if asked
    QTest::addColumn<QList<double>>("rates");    // VALOARE in date order afterwards
    QTest::addColumn<QList<qint64>>("ratacalc"); // empty: left stale, not re-indexed

    const QList<qint64> stale;
    // The 2013 row of 3.33 % alone: 1000, 1033, 1033; with 2014 at 4 % added: 1000, 1033, 1074.
    QTest::newRow("add dated 01.01.2014")
        << "add" << true << ScriptedAnswer() << QList<double>{3.33, 4}
        << QList<qint64>{1000, 1033, 1074};
    // 1033 × 0.985 = 1017.505, rounded to 1018. The 2012 installment gets neither rate, since both
    // are dated after it.
    QTest::newRow("add a negative rate")
        << "add negative" << true << ScriptedAnswer() << QList<double>{3.33, -1.5}
        << QList<qint64>{1000, 1033, 1018}; // 1017.505
    QTest::newRow("add cancelled")
        << "add" << false << ScriptedAnswer() << QList<double>{3.33} << stale;
    // Modify keeps the date and replaces 3.33 with 4, so the two later installments become 1040
    // while the first stays 1000.
    QTest::newRow("modify") << "modify" << true << ScriptedAnswer() << QList<double>{4}
                            << QList<qint64>{1000, 1040, 1040};
    QTest::newRow("modify cancelled")
        << "modify" << false << ScriptedAnswer() << QList<double>{3.33} << stale;
    // With the only rate deleted there is nothing to apply, so every RATACALC falls back to the
    // 1000 of RATAINI.
    QTest::newRow("delete, Da") << "delete" << true << ScriptedAnswer(Answer::Yes)
                                << QList<double>{} << QList<qint64>{1000, 1000, 1000};
    // Declining stores nothing. dialogConfirms plays no part in deletion.
    QTest::newRow("delete, Nu") << "delete" << true << ScriptedAnswer(Answer::No)
                                << QList<double>{3.33} << stale;
}

void RatePanelFlowsTest::inflationChangesReindexOnlyWhenStored()
{
    QFETCH(QString, command);
    QFETCH(bool, dialogConfirms);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QList<double>, rates);
    QFETCH(QList<qint64>, ratacalc);
    Fixture data;
    const InflationRate only{1, day("01.01.2013"), 3.33};
    data.inflation().insert(only);
    ScriptedFeedback feedback;
    // Only the delete rows carry an answer, bound to the deletion question's text.
    if (answer)
        feedback.answer(*answer, kDeleteInflationText);
    InflationDouble dialog;
    dialog.confirm = dialogConfirms;

    RateEditResult result;
    if (command.startsWith(QLatin1String("add"))) {
        // Dated 01.01.2014, after the existing rate, so it changes only the 15.12.2014
        // installment.
        dialog.typed = InflationEntry{QDate(2014, 1, 1), command.endsWith(QLatin1String("negative"))
                                                             ? QStringLiteral("-1.5")
                                                             : QStringLiteral("4")};
        result = AddInflationRate(data.state(), dialog, feedback);
        QVERIFY(dialog.shownNew);
        QCOMPARE(dialog.shown.rate, QStringLiteral("0"));
        QCOMPARE(dialog.shown.date, QDate(2024, 3, 15));
    } else if (command == QLatin1String("modify")) {
        dialog.typed = InflationEntry{QDate(2013, 1, 1), QStringLiteral("4")};
        result = ModifyInflationRate(data.state(), only, dialog, feedback, nullptr);
        QVERIFY(!dialog.shownNew);
        QCOMPARE(dialog.shown.rate, QStringLiteral("3.33"));
        QCOMPARE(dialog.shown.date, QDate(2013, 1, 1));
    } else {
        result = DeleteInflationRate(data.state(), only, feedback, nullptr);
        QCOMPARE(feedback.questions().first().heading, kDeleteInflationHeading);
        // The deletion question must default to No whichever answer is scripted.
        QVERIFY(feedback.questions().first().defaultNo());
    }

    QList<double> stored;
    for (const InflationRate &row : LoadInflationRows(data.state().places.dataDir))
        stored.append(row.VALOARE);
    QCOMPARE(stored, rates);
    // A stored outcome and a re-indexation go together; any other outcome must leave RATACALC
    // stale.
    QCOMPARE(result.outcome == RateEditOutcome::Stored, !ratacalc.isEmpty());
    if (ratacalc.isEmpty()) {
        QVERIFY(!data.reindexed());
        // No progress window either, since none is opened when no indexation runs.
        QVERIFY(feedback.progressCalls().isEmpty());
    } else {
        QCOMPARE(data.ratacalc(), ratacalc);
        // The indexation ran under its own progress window, and it is gone again.
        QVERIFY(!feedback.progressCalls().isEmpty());
        // progressShown false means the window was closed again after the indexation.
        QVERIFY(!feedback.progressShown());
    }
}

// Adding 3.33 % makes 1000, 1033, 1033. Deleting that only row must run the indexation again and
// bring every amount back to 1000 instead of keeping 1033.
void RatePanelFlowsTest::deletingTheOnlyInflationRowBringsBackTheInitialAmounts()
{
    Fixture data;
    ScriptedFeedback feedback;
    InflationDouble dialog;
    dialog.typed = InflationEntry{QDate(2013, 1, 1), QStringLiteral("3.33")};
    const RateEditResult added = AddInflationRate(data.state(), dialog, feedback);
    QCOMPARE(data.ratacalc(), (QList<qint64>{1000, 1033, 1033}));

    feedback.answer(Answer::Yes);
    const InflationRate row = LoadInflationRows(data.state().places.dataDir).first();
    // The add's selectId is the IDINF it stored, so the row read back is the one just added.
    QCOMPARE(row.IDINF, added.selectId);
    (void)DeleteInflationRate(data.state(), row, feedback, nullptr);
    QCOMPARE(data.inflation().count(), 0);
    QCOMPARE(data.ratacalc(), (QList<qint64>{1000, 1000, 1000}));
}

QTEST_GUILESS_MAIN(RatePanelFlowsTest)
#include "rate_panel_flows_test.moc"
