#pragma once

#include "storage/tables.h"

#include <QString>
#include <QStringView>

// The search field of the contract list. A row's searchable text is folded once when the list
// is read; each keystroke folds only the query and looks for it in every row's folded text.

// The text as the search compares it: letters without their diacritics (ă â î ș ş ț ţ become
// a a i s s t t, and so does any letter with a canonical decomposition), case folded, runs of
// white space made one blank and trimmed, control characters dropped.
QString FoldForSearch(QStringView text);

// The folded searchable columns of a contract: holder's name, CNP/CUI, ROL, contract number and
// address, kept apart so that a query never matches across two of them.
QString SearchKeyOf(const Contract &contract);

// Whether a row whose SearchKeyOf is `searchKey` holds the query, given folded: any part of one
// of its columns. An empty query matches every row.
bool MatchesSearch(QStringView searchKey, QStringView foldedQuery);
