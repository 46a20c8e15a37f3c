/*
 * Builds a synthetic council of contracts, their yearly installments and their payment lines, and
 * writes it through the table layer. GenerateCouncil reads the identifier counters and seeds one
 * Draw from them. It builds every contract and installment in memory, then spreads payments over
 * contracts whose next installment is due by the books date. It moves the counters and only then
 * inserts the rows in batches. Every value comes from the one Draw in a fixed order, so reordering
 * any draw changes all later rows. The remaining functions choose the bench data directory,
 * generate only when the installment table is empty, and copy tables as writable files.
 */
#include "council_generator.h"

#include "core/storage_error.h"
#include "storage/missing_tables.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The day the generated council's books stand at; nothing is paid after it. Fixed, so the
// same size always gives the same files.
const QDate kBooksDate(2026, 1, 1);

// Rows go to the table in batches: one lock and one write per batch.
constexpr qsizetype kBatchRows = 20000;

// Each pick from these pools takes one draw, so changing a pool's length or order changes every
// file generated after it.
const char *const kSurnames[] = {
    "POPESCU", "IONESCU", "POPA",   "RADU",     "DUMITRU", "STAN",     "STOICA",  "GHEORGHE",
    "MATEI",   "CIOBANU", "RUSU",   "MUNTEANU", "FLOREA",  "MOLDOVAN", "LUPU",    "BARBU",
    "TOMA",    "SERBAN",  "NISTOR", "MIHAI",    "OPREA",   "SUCIU",    "CRISTEA", "BALAN",
};
const char *const kGivenNames[] = {
    "ION",   "GHEORGHE", "VASILE", "MARIA",  "ELENA",  "CONSTANTIN", "ANA",   "NICOLAE",
    "IOANA", "MIHAI",    "ANDREI", "FLORIN", "DANIEL", "GABRIELA",   "DORIN", "ADRIANA",
};
const char *const kFirmWords[] = {"AGRO", "CONSTRUCT", "COM", "SERV", "PROD", "TRANS", "FOREST"};
const char *const kStreets[] = {
    "PRINCIPALA", "LIBERTATII", "UNIRII", "PACII", "MORII", "BISERICII", "GARII", "SCOLII",
};
const char *const kVillages[] = {"SALONTA", "GINTA", "ANTOS", "CHIRALEU", "BUDUREASA", "VINTERE"};
const char *const kRemarks[] = {"TEREN AGRICOL EXTRAVILAN", "PASUNE COMUNALA",
                                "TEREN PENTRU CONSTRUCTIE", "CHIOSC COMERCIAL"};

template <class T, std::size_t N> constexpr std::size_t countOf(const T (&)[N])
{
    return N;
}

// Draws without the distribution classes of <random>, whose results differ between standard
// libraries: the files should be the same wherever they are generated.
class Draw
{
public:
    explicit Draw(quint64 seed) : m_engine(seed) {}
    // low must not exceed high; between(1, 100) takes the engine output modulo 100 and adds 1.
    qint64 between(qint64 low, qint64 high) // both ends included
    {
        return low + qint64(m_engine() % quint64(high - low + 1));
    }
    // chance(12) is true for the draws 1 to 12, so 12 times in 100.
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <class T, std::size_t N> QString pick(const T (&items)[N])
    {
        return QString::fromLatin1(items[between(0, N - 1)]);
    }

private:
    std::mt19937_64 m_engine;
};

// Only the whole part of the counter is used; a counter that does not parse falls back to a
// default-constructed FixedPoint4.
qint64 counterBase(const DataSettings &settings, const QString &key)
{
    return FixedPoint4::parse(settings.PeekCounter(key)).value_or(FixedPoint4()).wholePart();
}

// A personal numeric code with a correct control digit.
QString personalCode(Draw &draw, const QDate &born, bool woman)
{
    // The first digit is 1 for a man and 2 for a woman born before 2000, or 5 and 6 from 2000 on.
    QString code = QString::number((born.year() >= 2000 ? 5 : 1) + (woman ? 1 : 0));
    code += QStringLiteral("%1%2%3")
                .arg(born.year() % 100, 2, 10, QLatin1Char('0'))
                .arg(born.month(), 2, 10, QLatin1Char('0'))
                .arg(born.day(), 2, 10, QLatin1Char('0'));
    code += QStringLiteral("05"); // the county code of the council
    code += QStringLiteral("%1").arg(draw.between(1, 999), 3, 10, QLatin1Char('0'));
    static const int weights[12] = {2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9};
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (code[i].unicode() - '0') * weights[i];
    // The 12 digits are weighted and summed, and a remainder of 10 is written as 1: a sum of 142
    // leaves 10, giving control digit 1.
    const int control = sum % 11 == 10 ? 1 : sum % 11;
    return code + QString::number(control);
}

// Firms take the branch that draws no birth date, so their CNP stays as a default Contract leaves
// it.
Contract makeContract(Draw &draw, qint64 id, int installments)
{
    Contract c;
    c.IDCON = id;
    c.NRCON = 1000 + id; // numbers and tax rolls stay unique when a council is added twice
    const DayNumber first = DayNumber::fromDate(QDate(1996, 1, 1));
    const DayNumber last = DayNumber::fromDate(QDate(2024, 12, 31));
    c.DATACON = DayNumber(draw.between(first.value(), last.value()));
    c.NRRATE = installments;
    c.ACTIV = QStringLiteral("DA");
    if (draw.chance(12)) {
        c.NUME = QStringLiteral("SC %1%2 SRL").arg(draw.pick(kSurnames), draw.pick(kFirmWords));
    } else {
        const bool woman = draw.chance(45);
        c.NUME = draw.pick(kSurnames) + QLatin1Char(' ') + draw.pick(kGivenNames);
        // At most 21900 days after 1940-01-01 reaches 1999-12-17, so generated people are always
        // born before 2000.
        const QDate born = QDate(1940, 1, 1).addDays(draw.between(0, 60 * 365));
        c.CNP = personalCode(draw, born, woman);
    }
    // The tax roll is padded to nine digits, so id 42 gives "000100042".
    c.ROL = QStringLiteral("%1").arg(100000 + id, 9, 10, QLatin1Char('0'));
    c.ADRESA = QStringLiteral("STR. %1 NR. %2").arg(draw.pick(kStreets)).arg(draw.between(1, 350));
    c.LOC = draw.pick(kVillages);
    c.JUD = QStringLiteral("BIHOR");
    c.SUPRAFT = double(draw.between(100000, 50000000)) / 10000.0; // 10 m2 to 5000 m2
    // A 200 m2 plot drawn at 20 gives 50 + round(200 * 20 / 10) = 450.
    c.RATA = Amount(50) + RoundHalfUp(c.SUPRAFT * double(draw.between(5, 40)) / 10.0);
    c.MONEDA = QStringLiteral("LEI");
    c.TIPRATA = QStringLiteral("AN");
    // The first installment falls 0 to 60 days after signing, and its penalty date 30 to 90 days
    // after that.
    c.DATARATA1 = c.DATACON.plusDays(draw.between(0, 60));
    c.DATAPEN1 = c.DATARATA1.plusDays(draw.between(30, 90));
    c.TIPPENAL = 0;
    c.StopPen = kNoStopDate;
    if (draw.chance(20))
        c.OBS = draw.pick(kRemarks);
    return c;
}

// What is left to pay on one contract, walked in installment order as payments reach it.
struct PayState
{
    qsizetype firstInstallment = 0; // index of the contract's first row in the Rate rows
    int next = 0;                   // the first installment not paid in full
    // Starts at the first due date, so no payment on a contract is dated before it.
    DayNumber lastPayment;
};

// The rows are split into slices of kBatchRows: 50000 rows are inserted as 20000, 20000 and 10000.
template <class Row> void insertInBatches(const DataSource &dataDir, const std::vector<Row> &rows)
{
    const Table<Row> table(dataDir);
    for (std::size_t first = 0; first < rows.size(); first += kBatchRows) {
        const std::size_t end = std::min(rows.size(), first + std::size_t(kBatchRows));
        table.insert(QList<Row>(rows.begin() + first, rows.begin() + end));
    }
}

} // namespace

CouncilSummary GenerateCouncil(const DataSource &dataDir, const CouncilSize &size)
{
    // Only a folder source has a directory to create.
    if (dataDir.isFolder())
        QDir().mkpath(dataDir.folderPath());
    CreateMissingTables(dataDir);
    const DataSettings settings(dataDir);
    // The first identifiers continue from the counters, so a council added to existing tables does
    // not reuse their ids.
    const qint64 firstContractId = counterBase(settings, QStringLiteral("IDCON"));
    const qint64 firstInstallmentId = counterBase(settings, QStringLiteral("IDRATA"));
    const qint64 firstPaymentId = counterBase(settings, QStringLiteral("IDCHIT"));
    const qint64 firstReceipt = counterBase(settings, QStringLiteral("NRCHIT"));
    const int perContract = size.installmentsPerContract;

    // The seed depends on the size and the first contract id. A second run on the same directory
    // starts at a higher IDCON and so draws different rows.
    Draw draw(0x7a5e10c0u + quint64(size.contracts) * 1000003u + quint64(firstContractId));
    std::vector<Contract> contracts;
    std::vector<Installment> installments;
    contracts.reserve(size.contracts);
    installments.reserve(std::size_t(size.contracts) * perContract);
    std::vector<PayState> payState;
    payState.reserve(size.contracts);
    for (int i = 0; i < size.contracts; ++i) {
        contracts.push_back(makeContract(draw, firstContractId + i, perContract));
        const Contract &c = contracts.back();
        // The contract's first row index is taken before its installments are pushed.
        payState.push_back({qsizetype(installments.size()), 0, c.DATARATA1});
        for (int k = 0; k < perContract; ++k) {
            Installment row;
            row.IDCON = c.IDCON;
            row.IDRATA = firstInstallmentId + qint64(installments.size());
            row.NRRATA = k + 1;
            // Installment k falls 12k months after the first. ULTIMA starts at the penalty date,
            // from which lateness is counted.
            row.DATARATA = AddCalendarMonths(c.DATARATA1, 12 * k);
            row.DATAPEN = AddCalendarMonths(c.DATAPEN1, 12 * k);
            row.ULTIMA = row.DATAPEN;
            row.RATAINI = c.RATA;
            row.RATACALC = c.RATA;
            installments.push_back(row);
        }
    }

    // Payments reach a contract's installments in order, as the payment rule splits them: the
    // oldest unpaid one first, its penalty before its amount. Only installments already
    // charged on the books date are paid.
    const DayNumber books = DayNumber::fromDate(kBooksDate);
    // A contract can be paid while it has an unpaid installment due on or before the books date.
    auto payable = [&](int contract) {
        const PayState &state = payState[contract];
        return state.next < perContract &&
               installments[state.firstInstallment + state.next].DATARATA <= books;
    };
    // The contracts still payable. One is drawn for each payment and is dropped once nothing more
    // can be paid on it.
    std::vector<int> open;
    for (int i = 0; i < size.contracts; ++i)
        if (payable(i))
            open.push_back(i);

    std::vector<PaymentLine> lines;
    lines.reserve(size.paymentLines);
    qint64 payments = 0;
    // The loop stops at the line quota or when no contract is payable, whichever comes first.
    while (qsizetype(lines.size()) < size.paymentLines && !open.empty()) {
        const qsizetype slot = draw.between(0, qint64(open.size()) - 1);
        const int contract = open[slot];
        PayState &state = payState[contract];
        const Installment &target = installments[state.firstInstallment + state.next];
        // A payment is dated no earlier than the last one or 30 days before the due date, and at
        // most 500 days after it, capped at the books date. With due day 1000 and a last payment
        // on day 900, the window starts at day 970.
        const DayNumber earliest = std::max(state.lastPayment, target.DATARATA.plusDays(-30));
        const DayNumber latest = std::min(books, std::max(earliest, target.DATARATA.plusDays(500)));
        const DayNumber paid(draw.between(earliest.value(), latest.value()));
        state.lastPayment = paid;

        PaymentLine line;
        line.IDCHIT = firstPaymentId + payments++;
        line.IDCON = contracts[contract].IDCON;
        // Draws 1 to 80 give a receipt, 81 to 95 a payment order and 96 to 100 an accounting note.
        const qint64 kind = draw.between(1, 100);
        line.DOCJUS = kind <= 80   ? QStringLiteral("Chitanta")
                      : kind <= 95 ? QStringLiteral("Ordin de plata")
                                   : QStringLiteral("Nota contabila");
        line.DATACHIT = paid;
        // The receipt number follows the payment, not the line, so both lines of one payment share
        // it.
        line.NRCHIT = firstReceipt + payments - 1;

        // One or two installments per payment: the second only when the first is paid off.
        for (int touched = 0; touched < 2 && qsizetype(lines.size()) < size.paymentLines;
             ++touched) {
            if (!payable(contract))
                break;
            Installment &row = installments[state.firstInstallment + state.next];
            const Amount left = row.RATACALC - row.ACHITAT;
            const bool inFull = draw.chance(60);
            // A part payment takes half of what is left, at least 1: 451 left gives 225.
            const Amount amount = inFull ? left : std::max(Amount(1), Amount(left.value() / 2));
            // The penalty is 0.02% of what is left per day late, counted from the penalty date or
            // the last payment: 10000 left and 30 days late give 60.
            const qint64 lateDays = paid.daysSince(row.ULTIMA);
            line.IDRATA = row.IDRATA;
            line.SUMA = amount;
            line.PENAL = lateDays > 0
                             ? RoundHalfUp(double(left.value()) * 0.0002 * double(lateDays))
                             : Amount(0);
            lines.push_back(line);
            row.ACHITAT += amount;
            row.ULTIMA = std::max(row.ULTIMA, paid);
            // A part payment ends the payment, and the same installment stays next.
            if (row.ACHITAT < row.RATACALC)
                break;
            ++state.next;
            // After a full payment, the next installment is also paid in the same payment 25 times
            // in 100, if it is already due.
            if (!draw.chance(25))
                break;
        }
        if (!payable(contract)) {
            // The last entry is moved into the emptied slot. This changes the order of open, but
            // the same way on every run.
            open[slot] = open.back();
            open.pop_back();
        }
    }

    // The counters move past the identifiers used before any row is written, so a program
    // that adds a contract meanwhile never gets one of ours.
    settings.SetCounter(QStringLiteral("IDCON"),
                        QString::number(firstContractId + qint64(contracts.size())));
    settings.SetCounter(QStringLiteral("IDRATA"),
                        QString::number(firstInstallmentId + qint64(installments.size())));
    settings.SetCounter(QStringLiteral("IDCHIT"), QString::number(firstPaymentId + payments));
    // NRCHIT also moves by payments, not by lines.
    settings.SetCounter(QStringLiteral("NRCHIT"), QString::number(firstReceipt + payments));

    insertInBatches(dataDir, contracts);
    insertInBatches(dataDir, installments);
    insertInBatches(dataDir, lines);
    // payments counts payments, while paymentLines counts rows, one or two per payment.
    return {qint64(contracts.size()), qint64(installments.size()), payments, qint64(lines.size())};
}

QString BenchDataDir(std::vector<char *> &args)
{
    // The environment variable is read first; a --data= argument overrides it, with arg + 7
    // skipping the prefix.
    QString dataDir = qEnvironmentVariable("TARVELO_BENCH_DATA");
    std::vector<char *> rest;
    for (char *arg : args) {
        if (QByteArray(arg).startsWith("--data="))
            dataDir = QString::fromLocal8Bit(arg + 7);
        else
            rest.push_back(arg);
    }
    // Only the other arguments are left in args, in their order, for the benchmark library.
    args = rest;
    if (dataDir.isEmpty())
        dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/large-council");
    return dataDir;
}

void EnsureLargeCouncil(const DataSource &dataDir)
{
    // The count is read only when the table exists.
    if (Table<Installment>(dataDir).exists() && Table<Installment>(dataDir).count() > 0)
        return;
    std::fprintf(stderr, "Generating the large council in %s ...\n",
                 qPrintable(dataDir.displayName()));
    CouncilSize size;
    // With the default 20000 contracts this gives 300000 payment lines.
    size.paymentLines = PaymentLinesFor(size.contracts);
    GenerateCouncil(dataDir, size);
}

void CopyWritable(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite an existing file, so the target is removed first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw StorageError(QStringLiteral("Nu pot copia %1 in %2.").arg(from, to));
    // A copy made from a Qt resource is read-only, so owner write permission is set here.
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                             QFile::ReadOther);
}

void CopyTables(const QString &from, const QString &to)
{
    const QDir source(from);
    // Only plain files are copied; subdirectories are not.
    for (const QString &name : source.entryList(QDir::Files))
        CopyWritable(source.filePath(name), QDir(to).filePath(name));
}
