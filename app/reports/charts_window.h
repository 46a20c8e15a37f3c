#pragma once

#include "reports/bar_chart.h"
#include "reports/debt_charts.h"

#include <QDialog>
#include <array>
#include <functional>

class DateField;
class Feedback;
class QPrinter;
class QPushButton;
class QTabWidget;
struct ProgramState;

// "Grafice datorii": the debts of a day by age, by place and by the largest holders, and the
// receipts of the last months, each a tab that can be saved as a picture or printed. The
// figures are those of the reports (see debt_charts.h). Created once and reused.
class ChartsWindow : public QDialog
{
    Q_OBJECT
public:
    // The tabs, in their order.
    enum class Chart { Ageing, Receipts, Localities, Debtors };
    static constexpr int kChartCount = 4;
    // Places beyond the largest ones share one bar, so that the names stay readable.
    static constexpr int kShownLocalities = 15;

    static inline const QString kHeading = QStringLiteral("Grafice datorii");

    // The file a picture is saved into, asked starting from `suggested`; empty when the user
    // gives up. Tests answer without a dialog.
    using ImagePathChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
    // Lets the user set up `printer`; false when they give up.
    using PrinterChooser = std::function<bool(QWidget *parent, QPrinter &printer)>;

    ChartsWindow(ProgramState &state, Feedback &feedback, QWidget *parent = nullptr);
    ~ChartsWindow() override;

    // Reads the charts as of today and shows the window modally.
    void OpenCharts();
    // The reading without showing: false (after the error box) when the tables cannot be read.
    [[nodiscard]] bool Open();

    // The commands of the buttons.
    void CalculeazaClick();
    void SalveazaClick();
    void TiparesteClick();

    // Writes the picture of `chart` as it is shown into `path` as PNG, replacing the file only
    // once the picture is whole; false (after an error box) when it cannot be written.
    bool saveChartImage(Chart chart, const QString &path);
    // Where the picture of `chart` is proposed: the user's documents, named after the chart and
    // its day.
    QString suggestedImagePath(Chart chart) const;

    void setImagePathChooser(ImagePathChooser chooser) { m_chooseImagePath = std::move(chooser); }
    void setPrinterChooser(PrinterChooser chooser) { m_choosePrinter = std::move(chooser); }

    const BarChart &chart(Chart chart) const;
    BarChartView *chartView(Chart chart) const;
    QTabWidget *tabs() const { return m_tabs; }
    DateField *dayField() const { return m_day; }
    QPushButton *calculateButton() const { return m_calculate; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *printButton() const { return m_print; }

    // The data last drawn.
    const DebtChartData &debtData() const { return m_debts; }
    const QList<MonthReceipts> &receipts() const { return m_receipts; }

private:
    Chart currentChart() const;
    // Reads what the charts of the day in the field draw; false after the error box.
    bool readDebts();
    bool readReceipts();
    void drawAgeing();
    void drawReceipts();
    void drawLocalities();
    void drawDebtors();

    ProgramState &m_state;
    Feedback &m_feedback;
    ImagePathChooser m_chooseImagePath;
    PrinterChooser m_choosePrinter;
    DebtChartData m_debts;
    QList<MonthReceipts> m_receipts;
    DayNumber m_receiptsUpTo;

    DateField *m_day = nullptr;
    QPushButton *m_calculate = nullptr;
    QTabWidget *m_tabs = nullptr;
    std::array<BarChartView *, kChartCount> m_views{};
    QPushButton *m_save = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_close = nullptr;
};
