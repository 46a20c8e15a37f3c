#include "rates/indexation.h"

#include "common/feedback.h"
#include "common/report_errors.h"
#include "core/storage_error.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/storage_transaction.h"
#include "storage/tables.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kProgressText = QStringLiteral("Actualizez ratele...");
const QString kErrorHeading = QStringLiteral("Actualizare rate");

// A step factor as it is carried into the stored amount: rounded to 15 significant digits,
// held as mantissa x 10^-exponent so that the product with a whole amount is exact.
struct StepFactor
{
    double value = 1.0;
    qint64 mantissa = 0;
    int exponent = 0;
    bool exact = false;

    explicit StepFactor(double factor) : value(factor)
    {
        if (!(factor > 0) || !std::isfinite(factor))
            return;
        exponent = 14 - int(std::floor(std::log10(factor)));
        if (exponent < 0 || exponent > 22)
            return;
        mantissa = std::llround(factor * std::pow(10.0, exponent));
        if (mantissa >= 1'000'000'000'000'000 && exponent > 0) {
            --exponent;
            mantissa = std::llround(factor * std::pow(10.0, exponent));
        } else if (mantissa < 100'000'000'000'000 && exponent < 22) {
            ++exponent;
            mantissa = std::llround(factor * std::pow(10.0, exponent));
        }
        value = double(mantissa) / std::pow(10.0, exponent);
        exact = true;
    }

    bool isOne() const { return value == 1.0; }

    // The whole amount the column keeps for amount x factor: one half added, the fraction cut.
    Amount apply(Amount amount) const
    {
#if defined(__SIZEOF_INT128__)
        if (exact) {
            __extension__ typedef __int128 Wide;
            Wide scale = 1;
            for (int i = 0; i < exponent; ++i)
                scale *= 10;
            const Wide product = Wide(amount.value()) * mantissa;
            // (2p + scale) / (2 scale) truncated toward zero is p / scale + 1/2 cut the same way.
            const Wide rounded = (2 * product + scale) / (2 * scale);
            const Wide limit = std::numeric_limits<qint64>::max();
            if (rounded > limit)
                return Amount(std::numeric_limits<qint64>::max());
            if (rounded < -limit)
                return Amount(-std::numeric_limits<qint64>::max());
            return Amount(rounded);
        }
#endif
        return RoundHalfUp(double(amount.value()) * value);
    }
};

// The due dates of one contract and the factor of each interval between consecutive ones.
class ContractSteps
{
public:
    ContractSteps(const InflationRateTable &rates, QList<DayNumber> dueDates) : m_rates(&rates)
    {
        std::sort(dueDates.begin(), dueDates.end());
        dueDates.erase(std::unique(dueDates.begin(), dueDates.end()), dueDates.end());
        m_dates = std::move(dueDates);
        m_steps.reserve(m_dates.size());
        m_steps.append(StepFactor(1.0));
        for (qsizetype i = 1; i < m_dates.size(); ++i)
            m_steps.append(StepFactor(InflationFactor(rates, m_dates[i - 1], m_dates[i])));
    }

    // RATACALC of an installment due on `due` starting from `initial`. A date missing from the
    // list (a row added since the list was read) gets its own last interval.
    Amount value(DayNumber due, Amount initial) const
    {
        const auto after = std::upper_bound(m_dates.cbegin(), m_dates.cend(), due);
        const qsizetype last = (after - m_dates.cbegin()) - 1;
        if (last < 0)
            return initial;
        // Installments of a contract mostly share one RATAINI, so the chain of values at each
        // due date is kept for the last initial amount asked about.
        if (m_chain.isEmpty() || m_chainInitial != initial) {
            m_chain = {initial};
            m_chainInitial = initial;
        }
        while (m_chain.size() <= last) {
            const StepFactor &step = m_steps[m_chain.size()];
            m_chain.append(step.isOne() ? m_chain.last() : step.apply(m_chain.last()));
        }
        Amount amount = m_chain[last];
        if (m_dates[last] < due) {
            const StepFactor tail(InflationFactor(*m_rates, m_dates[last], due));
            if (!tail.isOne())
                amount = tail.apply(amount);
        }
        return amount;
    }

private:
    const InflationRateTable *m_rates;
    QList<DayNumber> m_dates;
    QList<StepFactor> m_steps;
    mutable QList<Amount> m_chain;
    mutable Amount m_chainInitial;
};

} // namespace

InflationRateTable::InflationRateTable(QList<Row> rows) : m_rows(std::move(rows))
{
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const Row &a, const Row &b) { return a.DATASTAB < b.DATASTAB; });
}

void InflationRateTable::add(const Row &row)
{
    const auto at = std::upper_bound(
        m_rows.begin(), m_rows.end(), row.DATASTAB,
        [](DayNumber day, const Row &existing) { return day < existing.DATASTAB; });
    m_rows.insert(at, row);
}

InflationRateTable LoadInflationRates(const DataSource &dataDir)
{
    InflationRateTable table;
    Table<InflationRate>(dataDir).forEach([&](const InflationRate &row) {
        table.add({row.DATASTAB, row.VALOARE});
    });
    return table;
}

double InflationFactor(const InflationRateTable &rates, DayNumber from, DayNumber to)
{
    double factor = 1.0;
    if (to <= from)
        return factor;
    const QList<InflationRateTable::Row> &rows = rates.rows();
    auto it = std::lower_bound(
        rows.cbegin(), rows.cend(), from,
        [](const InflationRateTable::Row &row, DayNumber day) { return row.DATASTAB < day; });
    for (; it != rows.cend() && it->DATASTAB < to; ++it)
        factor *= 1.0 + it->VALOARE / 100.0;
    return factor;
}

Amount IndexedAmount(const InflationRateTable &rates, const QList<DayNumber> &contractDueDates,
                     DayNumber due, Amount initial)
{
    return ContractSteps(rates, contractDueDates).value(due, initial);
}

namespace {

// The widest value the RATACALC column of a table we create can hold.
int RatacalcWidth()
{
    for (const auto &binding : Installment::definition().columns) {
        if (binding.column.name == "RATACALC")
            return binding.column.length;
    }
    return 10;
}

bool FitsWidth(Amount value, int width)
{
    return AmountText(value).size() <= width;
}

} // namespace

void IndexInstallments(const ProgramState &state, qint64 contractId, Feedback &feedback)
{
    try {
        // The scope ends before the catch, so the window is back as it was when the box shows.
        ProgressScope progress(feedback, kProgressText);
        // On a database server every installment changes or none does.
        StorageTransaction transaction(state.places.dataDir);
        const Table<Installment> rate(state.places.dataDir);
        const InflationRateTable rates = LoadInflationRates(state.places.dataDir);

        // Everything is read and worked out before anything is written, and each row is written
        // once with its final value: a failure never leaves rows reset to RATAINI.
        struct Due
        {
            qint64 contract;
            DayNumber date;
            Amount initial;
        };
        QList<Due> installments;
        QHash<qint64, QList<DayNumber>> dueDates;
        const auto collect = [&](const Installment &row) {
            installments.append({row.IDCON, row.DATARATA, row.RATAINI});
            dueDates[row.IDCON].append(row.DATARATA);
        };
        // One contract's rows are found through the table's record map, not a pass over Rate.
        if (contractId == -1)
            rate.forEach(collect);
        else
            rate.forEachByKey(&Installment::IDCON, contractId, collect);
        feedback.setProgressMaximum(
            int(std::min<qsizetype>(installments.size(), std::numeric_limits<int>::max())));

        QHash<qint64, ContractSteps> steps;
        steps.reserve(dueDates.size());
        for (auto it = dueDates.cbegin(); it != dueDates.cend(); ++it)
            steps.insert(it.key(), ContractSteps(rates, it.value()));
        dueDates.clear();

        // A value the column cannot hold is refused here, before the first write.
        const int width = RatacalcWidth();
        for (const Due &due : std::as_const(installments)) {
            const Amount value = steps.constFind(due.contract)->value(due.date, due.initial);
            if (!FitsWidth(value, width))
                throw StorageError(
                    QStringLiteral("Rata din %1 a contractului %2 ar deveni %3, prea mare pentru "
                                   "tabela %4.")
                        .arg(DayText(due.date))
                        .arg(due.contract)
                        .arg(AmountText(value))
                        .arg(rate.path()));
            feedback.stepProgress();
        }
        installments.clear();

        Amount newValue;
        const auto changes = [&](const Installment &row) {
            const auto found = steps.constFind(row.IDCON);
            newValue = found != steps.cend()
                           ? found->value(row.DATARATA, row.RATAINI)
                           : ContractSteps(rates, {row.DATARATA}).value(row.DATARATA, row.RATAINI);
            return newValue != row.RATACALC;
        };
        const auto setValue = [&](Installment &row) { row.RATACALC = newValue; };
        if (contractId == -1)
            rate.update(changes, setValue);
        else
            rate.updateByKey(&Installment::IDCON, contractId, changes, setValue);
        transaction.commit();
    } catch (const StorageError &error) {
        ShowError(feedback, kErrorHeading, error.message());
    }
}

namespace {

// The progress of one operation shown on the start-up window: its status line for the text,
// its bar for the share done. Questions and notices go to the program's own devices.
class StartupWindowFeedback final : public Feedback
{
public:
    StartupWindowFeedback(StartupObserver &observer, Feedback &devices)
        : m_observer(observer), m_devices(devices)
    {
    }

    Answer mesaj(const QString &heading, const QString &text, Buttons buttons,
                 MessageKind kind) override
    {
        return m_devices.mesaj(heading, text, buttons, kind);
    }
    void showProblem(QObject *control, const QString &text) override
    {
        m_devices.showProblem(control, text);
    }

    void showProgress(const QString &text) override
    {
        m_counter.show();
        setProgressText(text);
        m_observer.progressMaximum(kShares);
        m_shown = -1;
        showShare();
    }
    void stepProgress() override
    {
        if (m_counter.step())
            showShare();
    }
    void hideProgress() override { m_counter.hide(); }
    bool progressShown() const override { return m_counter.shown(); }
    QString progressText() const override { return m_counter.text(); }
    void setProgressText(const QString &text) override
    {
        m_counter.setText(text);
        m_observer.status(text);
    }
    int progressPosition() const override { return m_counter.position(); }
    void setProgressPosition(int position) override
    {
        m_counter.setPosition(position);
        showShare();
    }
    int progressMaximum() const override { return m_counter.maximum(); }
    void setProgressMaximum(int maximum) override
    {
        m_counter.setMaximum(maximum);
        showShare();
    }

private:
    static constexpr int kShares = 100;

    // A council's every installment is a step; the window repaints only when the bar moves.
    void showShare()
    {
        const int maximum = m_counter.maximum();
        const int share = maximum > 0 ? int(qint64(m_counter.position()) * kShares / maximum) : 0;
        if (share == m_shown)
            return;
        m_shown = share;
        m_observer.progress(share);
    }

    StartupObserver &m_observer;
    Feedback &m_devices;
    ProgressCounter m_counter;
    int m_shown = -1;
};

} // namespace

void IndexAllAtStartup(const ProgramState &state, StartupObserver &observer, Feedback &feedback)
{
    StartupWindowFeedback startupWindow(observer, feedback);
    IndexInstallments(state, -1, startupWindow);
}
