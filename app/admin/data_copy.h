#pragma once

#include "storage/data_source.h"

#include <QString>

class Feedback;

// Moving a council's data whole between two data sources (data_source.h): a folder of dBase
// tables and a PostgreSQL server, either way or between two of a kind. Functions return an
// empty text on success and the Romanian reason otherwise; they show no box.

// Copies the seven tables (rows in their order) and the data settings of `from` into `to`.
// `to` must hold no data: a folder without any table or settings file (made when missing), or
// a server whose schema is empty or holds the program's tables without a row; otherwise the
// copy is refused and nothing is changed. On a server the whole copy is one transaction, so a
// failure leaves it as it was; in a folder the files written are removed again. The dBase
// headers' last-update dates travel with the rows (kept in a table of their own on a server),
// so a folder copied to a server and back is the same byte for byte. Deleted records of a
// source folder are not copied. The source is read as one moment (ConsistentRead): its
// tables under shared locks, or one snapshot of a server. The progress window steps once per
// table.
[[nodiscard]] QString CopyData(const DataSource &from, const DataSource &to, Feedback &feedback);

// The restore onto a server: in one transaction on `to`, every row of the seven tables and
// every setting is deleted and the data of `from` copied in their place. A failure leaves `to`
// as it was. Refused for a folder `to`, which a restore replaces by its own journaled steps.
[[nodiscard]] QString ReplaceData(const DataSource &from, const DataSource &to, Feedback &feedback);

// The source as a user reads it: a folder's native path, a server without its password.
QString ShownDataSource(const DataSource &source);
