#pragma once

#include <QString>

// The name a produced document (a receipt, the payment notices) is written under, by the rule
// reports are named by: the first of <folder>/<base>0<extension> .. <base>100<extension> that
// does not exist, so that a document the user may still have open in another program is never
// written over. Only when all of them exist is one used again: the one written longest ago
// that no program holds open (a lock on the file, or the office suite's lock file beside it),
// removed to make room. Empty when every name is in use. Names are matched without regard to
// case, as every file name of the program is.
QString NextDocumentName(const QString &folder, const QString &base, const QString &extension);

// The last number of a document name: <base>100<extension>.
inline constexpr int kLastDocumentNumber = 100;
