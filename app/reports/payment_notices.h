#pragma once

#include "common/council_data.h"
#include "core/amount.h"
#include "core/day_number.h"

#include <QList>
#include <QString>
#include <QStringList>

struct ProgramState;
class Feedback;

// What the payment notices are made for: the day the debts are counted on, the least a holder
// must owe to get one, and the villages their contracts lie in (all when the list is empty).
struct NoticeOptions
{
    DayNumber asOf;
    Amount minimum;
    QStringList villages; // compared as SameLocality does with AddressLocality of the contract
};

// One installment of a notice: what is still owed on it in arrears and its penalties.
struct NoticeLine
{
    qint64 NRCON = 0;
    DayNumber DATACON;
    DayNumber DATAPEN; // the due day: penalties run from it
    Amount RESTANTA;
    Amount PENTOTAL;
};

// One holder's notice. A holder is a name with a CNP, as the debts list orders them.
struct PaymentNotice
{
    QString NUME;
    QString CNP;
    QString address; // ADRESA of the holder's first contract with arrears, with LOC and JUD
    QList<NoticeLine> lines;

    Amount arrears() const;
    Amount penalties() const;
    Amount total() const { return arrears() + penalties(); }
};

// The holders owing strictly more than `options.minimum` in arrears and penalties on `asOf`,
// in the debts list's order, each with the lines of the list that owe something in arrears or
// penalties. The current part (CURENT) of an installment not yet due never counts: a notice is
// for arrears only. With villages given, only the contracts whose locality is among them count,
// towards both the figures and the minimum. Raises StorageError.
QList<PaymentNotice> SelectPaymentNotices(const ProgramState &state, const NoticeOptions &options,
                                          Feedback &feedback);

// The placeholders of a notice's page and their values; the council's ([JUDET], [COMUNA],
// [CODFISCAL], [ADRESAPRIMARIE]) are those the receipt prints.
QList<QPair<QString, QString>> NoticeReplacements(const PaymentNotice &notice, DayNumber asOf,
                                                  const CouncilData &council);
// The placeholders of one line's block.
QList<QPair<QString, QString>> NoticeLineReplacements(const NoticeLine &line);

// The notices as one RTF document from `templateBytes`: a page per notice, "\page" between
// them. The template's body is a page; the part between the marks [RANDURI] and [/RANDURI] is
// repeated for every line, and the marks themselves are left out. Every value goes through the
// receipt's escaping filler, so a typed name can only ever print as text. Returns the bytes, or
// an empty array and `error`.
QByteArray BuildNoticesDocument(const QByteArray &templateBytes,
                                const QList<PaymentNotice> &notices, DayNumber asOf,
                                const CouncilData &council, QString *error);

struct NoticesResult
{
    int count = 0;
    QString error; // empty when the document was written or when nobody owed enough
};

// Selects the notices and writes them, filled from the data folder's ModelInstiintare.rtf, to
// `destination` (written aside and renamed into place). Nothing is written when nobody owes
// enough. A document written is noted in the change log with its count and day. Raises
// StorageError.
NoticesResult MakePaymentNotices(const ProgramState &state, const NoticeOptions &options,
                                 const QString &destination, Feedback &feedback);

// The change log's text for `count` notices as of `asOf`.
QString NoticesLogText(int count, DayNumber asOf);

inline const QString kNoticesTemplateFile = QStringLiteral("ModelInstiintare.rtf");
inline const QString kNoticesHeading = QStringLiteral("Instiintari de plata");
