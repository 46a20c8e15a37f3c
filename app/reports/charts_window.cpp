/*
 * Shows four bar charts of debts and receipts in tabs, and saves or prints the one in view. Open
 * reads receipts by month up to today and debts as of the chosen day. Each draw method turns the
 * stored data into a BarChart and hands it to its tab's view. Calculeaza reads only the debts
 * again, for a newly typed day. The views keep their charts: saving grabs the shown widget, while
 * printing repaints the chart's data at the printer's resolution through the file and printer
 * dialogs stored in the constructor.
 */
#include "reports/charts_window.h"

#include "common/feedback.h"
#include "common/report_errors.h"
#include "platform/safe_file.h"
#include "shell/date_field.h"
#include "shell/window_fit.h"
#include "startup/program_state.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString leiText(Amount amount)
{
    return QStringLiteral("%1 lei").arg(amount.value());
}

BarSeries barSeries(const QString &name, const QList<qreal> &values)
{
    return BarSeries{name, values};
}

// Debtors, and any value outside the enum, fall through to the debtors' name.
QString chartFileStem(ChartsWindow::Chart chart)
{
    switch (chart) {
    case ChartsWindow::Chart::Ageing:
        return QStringLiteral("Grafic vechime");
    case ChartsWindow::Chart::Receipts:
        return QStringLiteral("Grafic incasari");
    case ChartsWindow::Chart::Localities:
        return QStringLiteral("Grafic localitati");
    case ChartsWindow::Chart::Debtors:
        break;
    }
    return QStringLiteral("Grafic datornici");
}

} // namespace

ChartsWindow::ChartsWindow(ProgramState &state, Feedback &feedback, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinMaxButtonsHint),
      m_state(state), m_feedback(feedback)
{
    setObjectName(QStringLiteral("GraficeDatorii"));
    setWindowTitle(kHeading);
    // The file and printer dialogs sit behind stored functions, and SalveazaClick and
    // TiparesteClick call them through these members.
    m_chooseImagePath = [](QWidget *parent, const QString &suggested) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Salveaza graficul"), suggested,
                                            QStringLiteral("Imagini PNG (*.png)"));
    };
    m_choosePrinter = [](QWidget *parent, QPrinter &printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };

    m_day = new DateField(state.clock().today(), this);
    m_day->setObjectName(QStringLiteral("Data"));
    m_day->setFeedback(&feedback);
    auto *dayLabel = new QLabel(QStringLiteral("Datorii la &data de"), this);
    dayLabel->setBuddy(m_day);
    m_day->setAccessibleName(QStringLiteral("Datorii la data de"));
    m_calculate = new QPushButton(QStringLiteral("&Calculeaza"), this);
    m_calculate->setObjectName(QStringLiteral("Calculeaza"));
    auto *top = new QHBoxLayout;
    top->addWidget(dayLabel);
    top->addWidget(m_day);
    top->addWidget(m_calculate);
    top->addStretch();

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Grafice"));
    // Titles follow the order of the Chart values, since currentChart and chartView use a tab's
    // index and its view's index as the Chart.
    const QStringList tabTitles{QStringLiteral("Pe vechime"), QStringLiteral("Incasari pe luni"),
                                QStringLiteral("Pe localitati"),
                                QStringLiteral("Cei mai mari datornici")};
    for (int i = 0; i < kChartCount; ++i) {
        m_views[size_t(i)] = new BarChartView(m_tabs);
        m_tabs->addTab(m_views[size_t(i)], tabTitles[i]);
    }

    m_save = new QPushButton(QStringLiteral("&Salveaza imagine..."), this);
    m_save->setObjectName(QStringLiteral("Salveaza"));
    m_print = new QPushButton(QStringLiteral("&Tipareste..."), this);
    m_print->setObjectName(QStringLiteral("Tipareste"));
    m_close = new QPushButton(QStringLiteral("&Inchide"), this);
    m_close->setObjectName(QStringLiteral("Inchide"));
    // With auto-default off, no button becomes the default when it gets focus, so Enter in the
    // date field presses none of them.
    for (QPushButton *button : {m_calculate, m_save, m_print, m_close})
        button->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_save);
    bottom->addWidget(m_print);
    bottom->addStretch();
    bottom->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);
    setMinimumSize(720, 480);
    resize(1100, 700);
    KeepOnScreen(this);

    connect(m_calculate, &QPushButton::clicked, this, &ChartsWindow::CalculeazaClick);
    connect(m_save, &QPushButton::clicked, this, &ChartsWindow::SalveazaClick);
    connect(m_print, &QPushButton::clicked, this, &ChartsWindow::TiparesteClick);
    connect(m_close, &QPushButton::clicked, this, &ChartsWindow::reject);
}

ChartsWindow::~ChartsWindow() = default;

void ChartsWindow::OpenCharts()
{
    // The window is shown modally only when both readings succeeded.
    if (Open())
        exec();
}

bool ChartsWindow::Open()
{
    // The day resets to today on every opening. Receipts are read first: if they fail, debts are
    // not read at all.
    m_day->setDate(m_state.clock().today());
    if (!readReceipts() || !readDebts())
        return false;
    // readDebts has already drawn its three charts; only the receipts chart is left to draw here.
    drawReceipts();
    return true;
}

bool ChartsWindow::readDebts()
{
    const DayNumber asOf = DayNumber::fromDate(m_day->date());
    // Read into a local, so a failed reading keeps the previous debts and the charts drawn from
    // them.
    DebtChartData read;
    if (!RunReportingErrors(m_feedback, kHeading, [&] {
            ProgressScope progress(m_feedback, QStringLiteral("Pregatesc graficele..."));
            read = DebtChartsAsOf(m_state.places, asOf, m_feedback);
        }))
        return false;
    m_debts = std::move(read);
    drawAgeing();
    drawLocalities();
    drawDebtors();
    return true;
}

bool ChartsWindow::readReceipts()
{
    const DayNumber today = m_state.clock().todayNumber();
    return RunReportingErrors(m_feedback, kHeading, [&] {
        ProgressScope progress(m_feedback, QStringLiteral("Pregatesc graficele..."));
        // Receipts are always taken up to today, whatever day is chosen; m_receiptsUpTo keeps that
        // day for the saved image's name.
        m_receipts = ReceiptsByMonth(m_state.places.dataDir, today);
        m_receiptsUpTo = today;
    });
}

void ChartsWindow::CalculeazaClick()
{
    // A typed day the field does not accept leaves the charts as they are.
    if (!m_day->acceptTyped())
        return;
    readDebts();
}

ChartsWindow::Chart ChartsWindow::currentChart() const
{
    // With no current tab the index is -1, which is clamped to the first chart.
    return Chart(std::max(m_tabs->currentIndex(), 0));
}

BarChartView *ChartsWindow::chartView(Chart chart) const
{
    return m_views[size_t(chart)];
}

const BarChart &ChartsWindow::chart(Chart chart) const
{
    return chartView(chart)->chart();
}

void ChartsWindow::drawAgeing()
{
    const AgeingTotals &totals = m_debts.ageing;
    // Values run current, then each arrears band, then penalties; they line up with the seven
    // categories below only when arrears holds five bands.
    QList<qreal> values{qreal(totals.CURENT.value())};
    for (const Amount band : totals.arrears)
        values.append(qreal(band.value()));
    values.append(qreal(totals.PENTOTAL.value()));
    const QStringList categories{QStringLiteral("Curente"),      QStringLiteral("0-30 zile"),
                                 QStringLiteral("31-90 zile"),   QStringLiteral("91-180 zile"),
                                 QStringLiteral("181-365 zile"), QStringLiteral("peste 365 zile"),
                                 QStringLiteral("Penalitati")};

    BarChart drawn;
    drawn.title = QStringLiteral("Datorii pe vechime la data de %1 - total %2")
                      .arg(DayText(m_debts.asOf), leiText(totals.total()));
    drawn.categories = categories;
    drawn.series = {barSeries(QStringLiteral("Suma datorata"), values)};
    drawn.valueLabels = BarChart::ValueLabels::OutsideEnd;
    chartView(Chart::Ageing)->setChart(std::move(drawn));
}

void ChartsWindow::drawReceipts()
{
    QStringList months;
    QList<qreal> sums;
    QList<qreal> penalties;
    Amount total(0);
    for (const MonthReceipts &month : m_receipts) {
        months.append(month.month.toString(QStringLiteral("MM.yyyy")));
        sums.append(qreal(month.SUMA.value()));
        penalties.append(qreal(month.PENAL.value()));
        total += month.total();
    }
    // With no months the title has no period, and the total is 0 lei.
    const QString period = m_receipts.isEmpty()
                               ? QString()
                               : QStringLiteral(" %1 - %2").arg(months.first(), months.last());
    BarChart drawn;
    drawn.title = QStringLiteral("Incasari pe luni%1 - total %2").arg(period, leiText(total));
    drawn.categories = months;
    drawn.series = {barSeries(QStringLiteral("Rate"), sums),
                    barSeries(QStringLiteral("Penalitati"), penalties)};
    drawn.stacked = true;
    drawn.uprightCategoryNames = true;
    chartView(Chart::Receipts)->setChart(std::move(drawn));
}

void ChartsWindow::drawLocalities()
{
    const QList<LocalityDebt> &places = m_debts.localities;
    const qsizetype shown = std::min<qsizetype>(places.size(), kShownLocalities);
    // The largest place on top: a horizontal chart draws its first category at the bottom.
    QStringList names;
    QList<qreal> arrears;
    QList<qreal> penalties;
    // With more places than kShownLocalities, the rest are summed into one bar listed first, so it
    // sits at the bottom. For example, 12 places and a limit of 10 give a bar named Celelalte 2
    // localitati, followed by places 10 down to 1.
    if (places.size() > shown) {
        Amount restArrears(0), restPenalties(0);
        for (qsizetype i = shown; i < places.size(); ++i) {
            restArrears += places[i].RESTANTA;
            restPenalties += places[i].PENTOTAL;
        }
        names.append(QStringLiteral("Celelalte %1 localitati").arg(places.size() - shown));
        arrears.append(qreal(restArrears.value()));
        penalties.append(qreal(restPenalties.value()));
    }
    // Places are walked backwards, so the first in the list becomes the last category.
    for (qsizetype i = shown - 1; i >= 0; --i) {
        names.append(places[i].locality.isEmpty() ? QStringLiteral("(fara adresa)")
                                                  : places[i].locality);
        arrears.append(qreal(places[i].RESTANTA.value()));
        penalties.append(qreal(places[i].PENTOTAL.value()));
    }
    BarChart drawn;
    drawn.title = QStringLiteral("Restante si penalitati pe localitati la data de %1")
                      .arg(DayText(m_debts.asOf));
    drawn.categories = names;
    drawn.series = {barSeries(QStringLiteral("Restante"), arrears),
                    barSeries(QStringLiteral("Penalitati"), penalties)};
    drawn.horizontal = true;
    drawn.stacked = true;
    chartView(Chart::Localities)->setChart(std::move(drawn));
}

void ChartsWindow::drawDebtors()
{
    const QList<DebtorDebt> &debtors = m_debts.largestDebtors;
    // Numbered, so that two holders of one name stay two bars; the largest on top.
    QStringList names;
    QList<qreal> totals;
    for (qsizetype i = debtors.size() - 1; i >= 0; --i) {
        // The number is the debtor's place in the list, counted from 1, even though the categories
        // run backwards.
        names.append(QStringLiteral("%1. %2").arg(i + 1).arg(debtors[i].NUME.trimmed()));
        totals.append(qreal(debtors[i].total().value()));
    }
    BarChart drawn;
    // The title states kLargestDebtorCount, not the number of debtors read.
    drawn.title = QStringLiteral("Cei mai mari %1 datornici la data de %2 (restante si penalitati)")
                      .arg(kLargestDebtorCount)
                      .arg(DayText(m_debts.asOf));
    drawn.categories = names;
    drawn.series = {barSeries(QStringLiteral("Total datorat"), totals)};
    drawn.horizontal = true;
    drawn.valueLabels = BarChart::ValueLabels::InsideEnd;
    chartView(Chart::Debtors)->setChart(std::move(drawn));
}

QString ChartsWindow::suggestedImagePath(Chart chart) const
{
    // The documents folder is used when the platform reports one, otherwise the home folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // The receipts image is named by the month receipts were read up to; the others are named by
    // the debts day.
    const QString day = chart == Chart::Receipts
                            ? m_receiptsUpTo.toDate().toString(QStringLiteral("MM.yyyy"))
                            : DayText(m_debts.asOf);
    return QDir(folder).filePath(chartFileStem(chart) + QLatin1Char(' ') + day +
                                 QStringLiteral(".png"));
}

bool ChartsWindow::saveChartImage(Chart chart, const QString &path)
{
    // The image is the widget as it is on screen, at its current size.
    const QPixmap picture = chartView(chart)->grab();
    SafeFile file(path);
    // SafeFile is opened, the PNG written into it, then committed; a failure at any of these steps
    // leads to the error below.
    if (file.open() && picture.save(&file, "PNG") && file.commit())
        return true;
    const QString usual =
        QStringLiteral("Imaginea nu a putut fi salvata in %1").arg(QDir::toNativeSeparators(path));
    // A full disk gets the file's own message built from both texts; any other failure shows the
    // usual text.
    ShowError(m_feedback, kHeading,
              file.isDiskFull()
                  ? file.message(usual, QStringLiteral("Imaginea nu a putut fi salvata."))
                  : usual);
    return false;
}

void ChartsWindow::SalveazaClick()
{
    const Chart shown = currentChart();
    QString path = m_chooseImagePath(this, suggestedImagePath(shown));
    // An empty path from the dialog means nothing is saved.
    if (path.isEmpty())
        return;
    // .png is added unless the name already ends with it in any letter case, so the name matches
    // the PNG written.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    if (saveChartImage(shown, path))
        m_feedback.showStatus(
            QStringLiteral("Grafic salvat: %1").arg(QDir::toNativeSeparators(path)));
}

void ChartsWindow::TiparesteClick()
{
    const BarChartView *view = chartView(currentChart());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(windowTitle());
    // A cancelled printer choice prints nothing.
    if (!m_choosePrinter(this, printer))
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowError(m_feedback, kHeading, QStringLiteral("Graficul nu a putut fi tiparit."));
        return;
    }
    // Drawn again at the printer's resolution, in the shape it has on screen, as large as the
    // page takes; the fonts keep their point sizes, so the texts read as on screen.
    const QRect page = painter.viewport();
    // Example: a 1000 by 500 view on a page of 4000 by 3000 device pixels is drawn at 4000 by
    // 2000, anchored at the page's top left.
    QSizeF size = view->size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    PaintBarChart(painter, QRectF(page.topLeft(), size), view->chart());
    painter.end();
}
