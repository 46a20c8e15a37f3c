#pragma once

#include "storage/data_source.h"

#include <QString>
#include <QStringList>

// The locality a contract's holder lives in, as the office writes addresses: ADRESA starts with
// the village or town, then a comma and the street ("Bradu, str. Morii 4"). So the locality is
// the text of ADRESA before its first comma, trimmed. An ADRESA without a comma (or with nothing
// before it) is taken for a street alone, and the contract's LOC is the locality then; when LOC
// is empty too, a comma-less ADRESA is the best guess left and is taken whole.
QString AddressLocality(const QString &adresa, const QString &loc);

// The localities of the contracts of `dataDir`, each once whatever its letter case (written as
// its first contract has it), in alphabetical order without regard to case; an empty one is
// left out. Raises StorageError.
QStringList ContractLocalities(const DataSource &dataDir);

// Whether two localities name the same place: compared trimmed and without regard to case.
bool SameLocality(const QString &a, const QString &b);
