/*
 * Builds and runs the contract details window: a header of contract labels, an installments grid
 * computed for the as-of date in the date field, a payments grid, three totals and four buttons.
 * loadContract fills the header, loads the penalty rate table and reads both lists, while
 * ShowContractDetails wraps it in error reporting, runs the window modally and empties both models
 * afterwards. m_loaded gates the handlers, so nothing acts on a contract whose rates failed to
 * load or on a closed window. A change of the as-of date rereads the installments and totals.
 * Recording or deleting a payment ends by rereading both lists with the cursors on their last
 * rows.
 */
#include "payments/details_window.h"

#include "common/feedback.h"
#include "common/report_errors.h"
#include "core/storage_error.h"
#include "payments/details_models.h"
#include "payments/payment_dialog.h"
#include "payments/receipt.h"
#include "shell/banded_header_view.h"
#include "shell/column_widths.h"
#include "shell/document_opener.h"
#include "shell/record_grid.h"
#include "shell/window_fit.h"
#include "startup/program_state.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kErrorHeading = QStringLiteral("Eroare");

// Header values can be selected with the mouse so a clerk can copy them; they are bold unless
// `bold` is false.
QLabel *valueLabel(QWidget *parent, const QString &name, bool bold = true)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// A row outside the model, such as -1 from rowOf or from rowCount() - 1 on an empty list, clears
// the selection instead of moving the cursor; a valid row becomes current, selected and scrolled
// into view.
void selectRow(QTableView *view, int row)
{
    if (row < 0 || row >= view->model()->rowCount()) {
        view->clearSelection();
        return;
    }
    const QModelIndex index = view->model()->index(row, 0);
    view->setCurrentIndex(index);
    view->selectRow(row);
    view->scrollTo(index);
}

} // namespace

TDetaliiF::TDetaliiF(const ProgramState &state, Feedback &feedback, TAddChitanta &paymentDialog,
                     QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_state(state), m_feedback(feedback), m_paymentDialog(paymentDialog),
      m_openDocument(DocumentOpener())
{
    setObjectName(QStringLiteral("DetaliiF"));
    setWindowTitle(QStringLiteral("Detalii / Incasari"));
    setSizeGripEnabled(true);
    resize(980, 640);

    // Header: the contract as the list showed it.
    auto *header = new QFrame(this);
    header->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *headerLayout = new QGridLayout(header);
    m_nrCon = valueLabel(header, QStringLiteral("NRCON"));
    m_dataCon = valueLabel(header, QStringLiteral("DataCon"));
    m_nrRate = valueLabel(header, QStringLiteral("NrRate"));
    m_nume = valueLabel(header, QStringLiteral("Nume"));
    m_cnp = valueLabel(header, QStringLiteral("CNP"));
    m_rol = valueLabel(header, QStringLiteral("ROL"));
    m_adresa = valueLabel(header, QStringLiteral("Adresa"));
    m_loc = valueLabel(header, QStringLiteral("Loc"));
    m_jud = valueLabel(header, QStringLiteral("Jud"));
    m_stopPen = valueLabel(header, QStringLiteral("StopPenL"));
    m_obs = new QPlainTextEdit(header);
    m_obs->setObjectName(QStringLiteral("Obs"));
    m_obs->setReadOnly(true);
    m_obs->setFixedHeight(48);
    m_dataCalc = new DateField(header);
    m_dataCalc->setObjectName(QStringLiteral("DataCalc"));
    // The date field reports its own typing problems through the same feedback as the window.
    m_dataCalc->setFeedback(&feedback);
    // Today is set only here, so later openings keep whatever date the clerk left in the field.
    m_dataCalc->setDate(state.clock().today());

    // Each caption becomes its value's buddy, and the value takes the trimmed caption as its
    // accessible name.
    const auto caption = [&](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, header);
        label->setBuddy(buddy);
        buddy->setAccessibleName(text.trimmed());
        return label;
    };
    auto *contractLine = new QHBoxLayout;
    contractLine->addWidget(caption(QStringLiteral("Contract nr."), m_nrCon));
    contractLine->addWidget(m_nrCon);
    contractLine->addWidget(new QLabel(QStringLiteral(" / "), header));
    contractLine->addWidget(m_dataCon);
    // The contract date has no caption of its own, so its accessible name is set directly.
    m_dataCon->setAccessibleName(QStringLiteral("Data contract"));
    contractLine->addSpacing(24);
    contractLine->addWidget(caption(QStringLiteral("durata (ani)"), m_nrRate));
    contractLine->addWidget(m_nrRate);
    contractLine->addStretch();
    headerLayout->addLayout(contractLine, 0, 0, 1, 6);
    headerLayout->addWidget(caption(QStringLiteral("Titular:"), m_nume), 1, 0);
    headerLayout->addWidget(m_nume, 1, 1, 1, 3);
    headerLayout->addWidget(caption(QStringLiteral("C.N.P."), m_cnp), 1, 4);
    headerLayout->addWidget(m_cnp, 1, 5);
    headerLayout->addWidget(caption(QStringLiteral("Numar ROL"), m_rol), 2, 4);
    headerLayout->addWidget(m_rol, 2, 5);
    headerLayout->addWidget(caption(QStringLiteral("Adresa:"), m_adresa), 2, 0);
    headerLayout->addWidget(m_adresa, 2, 1, 1, 3);
    headerLayout->addWidget(caption(QStringLiteral("Localitatea"), m_loc), 3, 0);
    headerLayout->addWidget(m_loc, 3, 1);
    headerLayout->addWidget(caption(QStringLiteral("Judetul"), m_jud), 3, 2);
    headerLayout->addWidget(m_jud, 3, 3);
    auto *stopLine = new QHBoxLayout;
    stopLine->addWidget(caption(QStringLiteral("Penalitati oprite de la data de"), m_stopPen));
    stopLine->addWidget(m_stopPen);
    stopLine->addStretch();
    headerLayout->addLayout(stopLine, 4, 0, 1, 4);
    headerLayout->addWidget(caption(QStringLiteral("Observatii"), m_obs), 5, 0);
    headerLayout->addWidget(m_obs, 5, 1, 1, 3);
    headerLayout->addWidget(caption(QStringLiteral("Data calcularii"), m_dataCalc), 5, 4,
                            Qt::AlignRight);
    headerLayout->addWidget(m_dataCalc, 5, 5);
    headerLayout->setColumnStretch(1, 1);
    headerLayout->setColumnStretch(3, 1);

    m_installmentsModel = new InstallmentsModel(this);
    // MakeRecordGrid fills m_installmentsHeader through its last argument, so it must run before
    // the band and section size below use that header.
    m_installments = MakeRecordGrid(this, QStringLiteral("DBGrid1"), QStringLiteral("Rate"),
                                    m_installmentsModel, m_installmentsHeader);
    // The "Penalitati" band spans PENALREST, PENALCUR and PENALTOT, the three adjacent columns of
    // the enum.
    m_installmentsHeader->addBand(InstallmentsModel::PENALREST, InstallmentsModel::PENALTOT,
                                  QStringLiteral("Penalitati"));
    m_installmentsHeader->setDefaultSectionSize(74);
    m_installments->setColumnWidth(InstallmentsModel::NRRATA, 50);
    m_installments->setColumnWidth(InstallmentsModel::DATARATAS, 88);
    m_installments->setColumnWidth(InstallmentsModel::DATAPENS, 88);
    m_installments->setColumnWidth(InstallmentsModel::RATACALC, 100);
    m_installments->setColumnWidth(InstallmentsModel::RESTANTA, 90);
    m_installments->setColumnWidth(InstallmentsModel::PENALREST, 95);
    m_installments->setColumnWidth(InstallmentsModel::PENALCUR, 110);

    auto *paymentsTitle = new QLabel(QStringLiteral("  Lista chitantelor taiate"), this);
    paymentsTitle->setObjectName(QStringLiteral("PaymentsTitle"));
    paymentsTitle->setFrameStyle(QFrame::Panel | QFrame::Raised);
    QFont bold = paymentsTitle->font();
    bold.setBold(true);
    paymentsTitle->setFont(bold);
    m_paymentsModel = new PaymentsModel(this);
    // The grid's title is the title label's text without its leading spaces.
    m_payments = MakeRecordGrid(this, QStringLiteral("DBGrid2"), paymentsTitle->text().trimmed(),
                                m_paymentsModel, m_paymentsHeader);
    // This band spans DOCJUS, NRCHIT and DATACHITS.
    m_paymentsHeader->addBand(PaymentsModel::DOCJUS, PaymentsModel::DATACHITS,
                              QStringLiteral("Document justificativ"));
    m_payments->setColumnWidth(PaymentsModel::DOCJUS, 120);

    auto *totals = new QFrame(this);
    totals->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *totalsLayout = new QHBoxLayout(totals);
    m_totalRestanta = valueLabel(totals, QStringLiteral("TotalRestantaL"));
    m_totalPenalitati = valueLabel(totals, QStringLiteral("TotalPenalitatiL"));
    m_totalDePlata = valueLabel(totals, QStringLiteral("TotalDePlataL"));
    // Each total is a value at least 80 pixels wide, right-aligned, placed between its caption and
    // a "LEI" unit label.
    const auto addTotal = [&](const QString &text, QLabel *value) {
        auto *label = new QLabel(text, totals);
        label->setBuddy(value);
        value->setAccessibleName(text);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(80);
        totalsLayout->addWidget(label);
        totalsLayout->addWidget(value);
        totalsLayout->addWidget(new QLabel(QStringLiteral("LEI"), totals));
        totalsLayout->addSpacing(20);
    };
    addTotal(QStringLiteral("Total restanta"), m_totalRestanta);
    addTotal(QStringLiteral("Total penalitati"), m_totalPenalitati);
    addTotal(QStringLiteral("TOTAL DE PLATA"), m_totalDePlata);
    totalsLayout->addStretch();

    auto *buttons = new QHBoxLayout;
    const auto button = [&](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // With autoDefault off, no button takes over Enter as the dialog's default.
        b->setAutoDefault(false);
        b->setMinimumWidth(120);
        buttons->addWidget(b);
        return b;
    };
    m_add = button(QStringLiteral("Adauga incasare"), QStringLiteral("AdaugaBtn"));
    m_print = button(QStringLiteral("Listeaza Chitanta"), QStringLiteral("ListeazaBtn"));
    m_delete = button(QStringLiteral("Sterge incasare"), QStringLiteral("StergeBtn"));
    buttons->addStretch();
    m_close = button(QStringLiteral("Inchide"), QStringLiteral("InchideBtn"));
    connect(m_add, &QPushButton::clicked, this, &TDetaliiF::AdaugaBtnClick);
    connect(m_print, &QPushButton::clicked, this, &TDetaliiF::ListeazaBtnClick);
    connect(m_delete, &QPushButton::clicked, this, &TDetaliiF::StergeBtnClick);
    // Closing rejects the dialog, which ends the exec() in ShowContractDetails.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_dataCalc, &DateField::dateChanged, this, &TDetaliiF::DataCalcChange);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    // Stretch factors 3 and 2 share spare height between the grids: three fifths to the
    // installments, two fifths to the payments.
    layout->addWidget(m_installments, 3);
    layout->addWidget(paymentsTitle);
    layout->addWidget(m_payments, 2);
    layout->addWidget(totals);
    layout->addLayout(buttons);

    // 640 pixels are more than a 768-line screen leaves at 125 %: the grids give up the rest.
    KeepOnScreen(this);
    // The folder is given as a lambda, so RememberColumnWidths reads m_state's machine folder when
    // it calls it rather than a value taken now.
    RememberColumnWidths(this, {m_installments, m_payments},
                         [this] { return m_state.places.machineDir; });
}

void TDetaliiF::setDocumentOpener(std::function<void(const QString &)> open)
{
    m_openDocument = std::move(open);
}

QDate TDetaliiF::asOfDate() const
{
    return m_dataCalc->date();
}

void TDetaliiF::loadContract(const Contract &contract)
{
    // The contract is kept by value for the later readings and for the payment actions.
    m_contract = contract;
    m_nrCon->setText(QString::number(contract.NRCON));
    m_dataCon->setText(DayText(contract.DATACON));
    m_nrRate->setText(QString::number(contract.NRRATE));
    m_nume->setText(contract.NUME);
    m_cnp->setText(contract.CNP);
    m_rol->setText(contract.ROL);
    m_adresa->setText(contract.ADRESA);
    m_loc->setText(contract.LOC);
    m_jud->setText(contract.JUD);
    m_obs->clear();
    // Blank or whitespace-only observations leave the box empty.
    if (!contract.OBS.trimmed().isEmpty())
        m_obs->setPlainText(contract.OBS);
    m_stopPen->setText(contract.StopPen == kNoStopDate ? QStringLiteral(" -")
                                                       : DayText(contract.StopPen));

    // m_loaded is false while the grids are emptied and the rates are loaded: if LoadPenaltyRates
    // throws, the handlers stay idle and the grids hold nothing of the previous contract.
    m_loaded = false;
    m_installmentsModel->setLines({});
    m_paymentsModel->setPayments({});
    m_rates = LoadPenaltyRates(m_state.places.dataDir);
    m_loaded = true;
    // Installments come first, with the cursor on the first line; this reading also fills the
    // three totals and emits installmentsRead.
    readInstallments();
    selectRow(m_installments, 0);
    readPayments();
    // The buttons act on the highlighted payment, so one is highlighted from the start.
    selectRow(m_payments, 0);
    // The date-change counter starts from zero for each contract.
    m_pendingChanges = 0;
}

void TDetaliiF::ShowContractDetails(const Contract &contract)
{
    // A load that throws is shown in an error box, and the window is then not shown at all.
    if (!RunReportingErrors(m_feedback, kErrorHeading, [&] { loadContract(contract); }))
        return;
    // What was left typed in the as-of date at the last closing is not the date kept; the clerk
    // starts in the one field that takes typing.
    m_dataCalc->setDate(m_dataCalc->date());
    m_dataCalc->setFocus();
    m_dataCalc->selectAll();
    exec();
    // Once the window closes, m_loaded is cleared and the models emptied, so date changes read
    // nothing until the next load; the date itself is kept.
    m_loaded = false;
    m_installmentsModel->setLines({});
    m_paymentsModel->setPayments({});
}

void TDetaliiF::readInstallments()
{
    // Lines are computed for the date the field shows, with the rates loaded by loadContract and
    // the contract's StopPen.
    const DayNumber asOf = DayNumber::fromDate(asOfDate());
    m_installmentsModel->setLines(LoadInstallmentLines(m_state.places.dataDir, m_contract.IDCON,
                                                       m_rates, asOf, m_contract.StopPen, asOf));
    // Counted on every reading, whether or not the lines changed.
    ++m_installmentQueries;
    // The totals are summed from the lines just set in the model, so the labels match the grid;
    // toPay() gives the amount due.
    const InstallmentTotals totals = TotalsOf(m_installmentsModel->lines());
    m_totalRestanta->setText(AmountText(totals.remainder));
    m_totalPenalitati->setText(AmountText(totals.penalties));
    m_totalDePlata->setText(AmountText(totals.toPay()));
    Q_EMIT installmentsRead(asOfDate());
}

void TDetaliiF::readPayments()
{
    m_paymentsModel->setPayments(LoadPayments(m_state.places.dataDir, m_contract.IDCON));
}

void TDetaliiF::DataCalcChange()
{
    // Dates picked while the installments are being read are taken up once that reading is
    // done, by one more reading with the date then shown.
    if (m_pendingChanges++ > 0)
        return;
    while (true) {
        // Without a loaded contract nothing is read, and the count still drops back to zero below.
        if (m_loaded) {
            // A failed reading is shown in an error box and ends the loop, so changes made
            // meanwhile are not read; the second lambda puts the count back to zero.
            const bool read = RunReportingErrors(
                m_feedback, kErrorHeading,
                [this] {
                    readInstallments();
                    // The cursor goes to the last installment line for the new date.
                    selectRow(m_installments, m_installmentsModel->rowCount() - 1);
                },
                [this] { m_pendingChanges = 0; });
            if (!read)
                return;
        }
        // Example: two date changes arriving during a reading raise the count from 1 to 3; seen is
        // 3, so the count becomes 1 and the loop reads once more with the date now shown; if
        // nothing arrives during that reading, seen is 1 and the loop ends.
        const int seen = m_pendingChanges;
        m_pendingChanges = 0;
        if (seen <= 1)
            return;
        m_pendingChanges = 1;
    }
}

void TDetaliiF::restoreLists()
{
    // Both readings share one error box; payments are read first, so a failure there leaves the
    // installments and totals as they were.
    RunReportingErrors(m_feedback, kErrorHeading, [this] {
        readPayments();
        selectRow(m_payments, m_paymentsModel->rowCount() - 1);
        readInstallments();
        selectRow(m_installments, m_installmentsModel->rowCount() - 1);
    });
}

const PaymentSummary *TDetaliiF::selectedPayment() const
{
    // Only a highlighted row counts: acting on a payment the clerk cannot see chosen would print
    // or delete another one than they think.
    const QModelIndexList rows = m_payments->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    // Only the first highlighted row is used.
    const int row = rows.constFirst().row();
    if (row < 0 || row >= m_paymentsModel->rowCount())
        return nullptr;
    // The pointer is into the model's list, so callers use it before the payments are read again,
    // as StergeBtnClick does before restoreLists.
    return &m_paymentsModel->payments()[row];
}

void TDetaliiF::AdaugaBtnClick()
{
    // The payment is dated on the as-of date: it must be the one the field shows.
    if (!m_loaded || !m_dataCalc->acceptTyped())
        return;
    RunReportingErrors(m_feedback, kErrorHeading, [this] {
        // RecordPayment gets the contract, its rates and the as-of day, and calls back to open the
        // payment dialog with the date, the largest amount and a proposed number; a result above
        // zero is taken as the new payment's id.
        const qint64 paymentId = RecordPayment(
            m_state, m_contract, m_rates, DayNumber::fromDate(asOfDate()),
            [this](DayNumber date, Amount maximum, qint64 number) {
                return m_paymentDialog.Execute(date, maximum, number);
            },
            m_feedback);
        if (paymentId > 0) {
            // The new payment is highlighted and its receipt printed at once, since
            // ListeazaBtnClick prints the highlighted row.
            readPayments();
            selectRow(m_payments, m_paymentsModel->rowOf(paymentId));
            ListeazaBtnClick();
        }
    });
    // restoreLists runs also when nothing was recorded or an error was shown, and moves both
    // cursors to the last rows.
    restoreLists();
}

void TDetaliiF::StergeBtnClick()
{
    if (!m_loaded)
        return;
    const PaymentSummary *selected = selectedPayment();
    // Whether a payment went, the lists are read again below; a refusal was already shown.
    RunReportingErrors(m_feedback, kErrorHeading, [&] {
        // `selected` is read here, before restoreLists replaces the payments list; 0 is passed
        // when no row is highlighted.
        static_cast<void>(DeleteLastPayment(m_state, m_contract, selected ? selected->IDCHIT : 0,
                                            m_delete, m_feedback));
    });
    restoreLists();
}

void TDetaliiF::ListeazaBtnClick()
{
    if (!m_loaded)
        return;
    QString path;
    // PrintReceipt gets the highlighted payment, which may be null, the print button and the
    // reminder kept for the whole run; an error stops before anything is opened.
    if (!RunReportingErrors(m_feedback, kErrorHeading, [&] {
            path = PrintReceipt(m_state, m_contract, selectedPayment(), m_print, m_feedback,
                                m_receiptReminder);
        }))
        return;
    // An empty path leaves nothing to open; opening goes through the opener set by
    // setDocumentOpener, DocumentOpener until then.
    if (!path.isEmpty() && m_openDocument)
        m_openDocument(path);
}
