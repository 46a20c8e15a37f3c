#pragma once

#include "core/amount.h"
#include "core/day_number.h"
#include "formats/xls/template_filler.h"
#include "storage/data_source.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct ProgramState;
class Feedback;

// The document type that stands for any type in the period dialog.
inline const QString kAnyDocumentType = QStringLiteral("* indiferent *");

// The choices of the period dialog's document type, kAnyDocumentType first.
QStringList RegisterDocumentTypes();

// One payment row of the register: the part of a payment that reached one installment,
// with the holder of its contract.
struct RegisterLine
{
    QString DOCJUS;
    DayNumber DATACHIT;
    qint64 NRCHIT = 0;
    Amount SUMA;
    Amount PENAL;
    QString ROL;
    QString CNP;
    QString NUME;
};

// Payment rows dated from `first` through `last` (both included) whose contract exists, of
// the document type `documentType` unless it is kAnyDocumentType, ordered by date, then by
// receipt number. Raises StorageError.
QList<RegisterLine> RegisterLines(const DataSource &dataDir, DayNumber first, DayNumber last,
                                  const QString &documentType);

ReportTable RegisterTable(const QList<RegisterLine> &lines);

// RegisterTable(RegisterLines(...)) held compactly and read as the report is written: a row
// keeps its numbers, its document type's and its contract's place. Raises StorageError.
std::shared_ptr<const ReportRows> RegisterRows(const DataSource &dataDir, DayNumber first,
                                               DayNumber last, const QString &documentType);

// "in perioada dd.MM.yyyy - dd.MM.yyyy"
QString RegisterPeriodText(DayNumber first, DayNumber last);

// Builds the register of the period from Incas.xls and opens it; tells the user when the
// report cannot be made. Raises StorageError.
void MakePaymentsRegister(const ProgramState &state, TExportXLSModel &filler, Feedback &feedback,
                          DayNumber first, DayNumber last, const QString &documentType);
