#pragma once

#include "formats/xls/template_filler.h"
#include "reports/grid_export.h"

#include <memory>

struct Contract;
struct ProgramState;
class Feedback;
class AsOfDateDialog;
class NoticesDialog;
class ChartsWindow;
class QAbstractItemModel;
class TPerSelRap1;

// The report commands: the payments register, the debts list, a contract's calculation
// sheet and the export of a grid. Reports are opened with the desktop's program for .xls, and
// where each was saved is said in the status bar. The period dialog is owned here and has no Qt
// parent.
class ReportsModule
{
public:
    ReportsModule(ProgramState &state, Feedback &feedback);
    ~ReportsModule();
    ReportsModule(const ReportsModule &) = delete;
    ReportsModule &operator=(const ReportsModule &) = delete;

    // "Borderou incasari": the period dialog, then the register of the period.
    void PaymentsRegister();
    // "Lista Datorii": today's debts, at once.
    void DebtsList();
    // "Datorii pe vechime": the day dialog, then the arrears by age as of that day.
    void AgeingReport();
    // "Instiintari de plata": the notices dialog, then the document of the notices.
    void PaymentNotices();
    // "Grafice datorii": the charts window, read as of today.
    void DebtCharts();
    // "Fisa de calcul" of the contract list for its selected contract.
    void CalculationSheet(const Contract &contract);
    // "Export in Excel" of a grid: pass the grid's shown columns in their order.
    void ExportModel(const QAbstractItemModel &model, const GridExportOptions &options = {});

    TPerSelRap1 *periodDialog() const { return m_period.get(); }
    AsOfDateDialog *ageingDayDialog() const { return m_ageingDay.get(); }
    NoticesDialog *noticesDialog() const { return m_notices.get(); }
    ChartsWindow *chartsWindow() const { return m_charts.get(); }
    // How a produced file is shown; tests replace the desktop's program.
    void setOpener(TExportXLSModel::Opener opener);

private:
    template <class Work> void run(Work &&work);
    // The status line `line` (with %1 for the file) and then the file opened.
    void showSaved(const QString &line, const QString &path);

    ProgramState &m_state;
    Feedback &m_feedback;
    TExportXLSModel::Opener m_opener;
    std::unique_ptr<TExportXLSModel> m_filler;
    std::unique_ptr<TPerSelRap1> m_period;
    std::unique_ptr<AsOfDateDialog> m_ageingDay;
    std::unique_ptr<NoticesDialog> m_notices;
    std::unique_ptr<ChartsWindow> m_charts;
};
