#pragma once

#include "payments/payments.h"

#include <QAbstractTableModel>

// The installments grid of the details window: the Rate rows up to the as-of date with the
// figures they owe on that day.
class InstallmentsModel : public QAbstractTableModel
{
public:
    enum Column {
        NRRATA,
        DATARATAS,
        DATAPENS,
        RATAINI,
        RATACALC,
        ACHITAT,
        RESTANTA,
        PENALREST,
        PENALCUR,
        PENALTOT,
        DEACHITAT,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setLines(QList<InstallmentLine> lines);
    const QList<InstallmentLine> &lines() const { return m_lines; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<InstallmentLine> m_lines;
};

// The payments grid: one row per payment of the contract.
class PaymentsModel : public QAbstractTableModel
{
public:
    enum Column { DOCJUS, NRCHIT, DATACHITS, SUMA, PENAL, TOTAL, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setPayments(QList<PaymentSummary> payments);
    const QList<PaymentSummary> &payments() const { return m_payments; }
    // The row of payment `paymentId`, or -1.
    int rowOf(qint64 paymentId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<PaymentSummary> m_payments;
};
