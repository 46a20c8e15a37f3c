#include "reports/reports_module.h"

#include "common/feedback.h"
#include "common/report_errors.h"
#include "reports/ageing_report.h"
#include "reports/as_of_date_dialog.h"
#include "reports/calculation_sheet.h"
#include "reports/charts_window.h"
#include "reports/debts_list.h"
#include "reports/notices_dialog.h"
#include "reports/payments_register.h"
#include "reports/period_dialog.h"
#include "shell/document_opener.h"
#include "startup/program_state.h"

#include <QDir>

ReportsModule::ReportsModule(ProgramState &state, Feedback &feedback)
    : m_state(state), m_feedback(feedback)
{
    m_opener = DocumentOpener();
    m_filler = std::make_unique<TExportXLSModel>(QString(), [this](const QString &path) {
        showSaved(QStringLiteral("Raport salvat: %1"), path);
    });
    m_period = std::make_unique<TPerSelRap1>(state.clock().today(), feedback);
    m_ageingDay = std::make_unique<AsOfDateDialog>(QStringLiteral("Datorii pe vechime"),
                                                   state.clock().today(), feedback);
    m_notices = std::make_unique<NoticesDialog>(state.clock().today(), feedback);
    m_charts = std::make_unique<ChartsWindow>(state, feedback);
}

ReportsModule::~ReportsModule() = default;

void ReportsModule::setOpener(TExportXLSModel::Opener opener)
{
    m_opener = std::move(opener);
}

void ReportsModule::showSaved(const QString &line, const QString &path)
{
    // Said before the file is opened: the desktop's program, or the box saying it has none,
    // takes the user's eyes next, and the line stays for when they look back.
    m_feedback.showStatus(line.arg(QDir::toNativeSeparators(path)));
    if (m_opener)
        m_opener(path);
}

// A table error ends the report with an error box; the progress window is already down.
template <class Work> void ReportsModule::run(Work &&work)
{
    RunReportingErrors(m_feedback, QStringLiteral("Eroare"), work, [this] { m_filler->close(); });
}

void ReportsModule::PaymentsRegister()
{
    if (!m_period->choosePeriod())
        return;
    run([&] {
        MakePaymentsRegister(m_state, *m_filler, m_feedback,
                             DayNumber::fromDate(m_period->firstDay()),
                             DayNumber::fromDate(m_period->lastDay()), m_period->documentType());
    });
}

void ReportsModule::DebtsList()
{
    run([&] { MakeDebtsList(m_state, *m_filler, m_feedback); });
}

void ReportsModule::AgeingReport()
{
    if (!m_ageingDay->chooseDay())
        return;
    run([&] {
        MakeAgeingReport(m_state, DayNumber::fromDate(m_ageingDay->day()), *m_filler, m_feedback);
    });
}

void ReportsModule::PaymentNotices()
{
    run([&] {
        MakeNoticesFromDialog(*m_notices, m_state, m_feedback, [this](const QString &path) {
            showSaved(QStringLiteral("Document salvat: %1"), path);
        });
    });
}

void ReportsModule::DebtCharts()
{
    m_charts->OpenCharts();
}

void ReportsModule::CalculationSheet(const Contract &contract)
{
    run([&] { BuildCalculationSheet(m_state, *m_filler, m_feedback, contract); });
}

void ReportsModule::ExportModel(const QAbstractItemModel &model, const GridExportOptions &options)
{
    QString error;
    QString file;
    {
        ProgressScope progress(m_feedback, QStringLiteral("Prelucrez..."));
        file = ExportGrid(m_state.places, model, options, m_state.clock().now(), {}, &error);
    }
    // Opened once the progress window is down, so that a box saying it could not be opened
    // is not hidden behind it.
    if (file.isEmpty())
        m_feedback.mesaj(QStringLiteral("Export Grila"), error, Feedback::Ok, MessageKind::Error);
    else
        showSaved(QStringLiteral("Export salvat: %1"), file);
}
