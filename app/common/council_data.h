#pragma once

#include "storage/data_source.h"

#include <QString>

// The council as its printed documents (receipts, payment notices) name it: what the
// administration window keeps in section CONST of the data settings.
struct CouncilData
{
    QString county;        // the county at the stored JUDET position
    QString name;          // COMUNA
    QString fiscalCode;    // CODFISCAL
    QString address;       // ADRESA_PRIMARIE
    QString receiptSeries; // SERIA_CHITANTA

    // Everything a receipt prints of the council is filled in; the county always is.
    bool isComplete() const;
};

// Raises StorageError when the settings cannot be read.
CouncilData ReadCouncilData(const DataSource &dataDir);

// The keys of the council's own details, beside COMUNA, JUDET and TIPLOC.
inline const QString kCouncilFiscalCodeKey = QStringLiteral("CODFISCAL");
inline const QString kCouncilAddressKey = QStringLiteral("ADRESA_PRIMARIE");
inline const QString kReceiptSeriesKey = QStringLiteral("SERIA_CHITANTA");
