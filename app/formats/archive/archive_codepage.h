#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Member names travel in the 8-bit Windows code page of the machine that wrote the archive;
// the offices all use Central European Windows, so this is Windows-1250 (the storage codec).

// Null when the name holds a character Windows-1250 cannot carry. The Romanian letters with
// comma below (ș ț Ș Ț) become their cedilla forms, as Windows itself writes them.
[[nodiscard]] std::optional<QByteArray> archiveNameToCodePage(const QString &name);
QString archiveNameFromCodePage(const QByteArray &bytes);
