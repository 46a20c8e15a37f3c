#pragma once

#include "admin/integrity_check.h"

// The integrity check of data on a database server: what applies there of the folder's check,
// read through the table layer in one snapshot of the database. Missing tables, blank, zero
// and duplicate ids, counters at or below an id in use or not a number, installments without
// their contract, payment lines without their installment and installments whose ACHITAT is
// not what their payment lines add up to. The server keeps the columns' form itself, so there
// is no file header or settings file to read. Nothing is written.
QList<IntegrityFinding> CheckServerIntegrity(const QString &source);
