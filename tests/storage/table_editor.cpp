// Another workstation, or another program, changing the Rate table of a data directory while
// the test process keeps its record maps: one change per run, then it ends.
//
// Usage: storage_table_editor <data dir> <change> [contract] [count or value]
//   append K N    appends N installments of contract K
//   delete K      deletes the installments of contract K
//   update K V    sets RATAINI to V on the installments of contract K
//   pack          packs the table (written aside and renamed, as this program packs)
//   packInPlace   drops the deleted records by rewriting the same file, as other programs may
//   replace F     puts the file F in the table's place by a rename (a restore)
#include "core/storage_error.h"
#include "storage/tables.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

// The bytes of the table without its deleted records, written over the same file.
void packInPlace(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw StorageError(file.errorString());
    const QByteArray bytes = file.readAll();
    QString why;
    const auto header = DbfHeader::parse(bytes, bytes.size(), &why);
    if (!header)
        throw StorageError(why);
    QByteArray headerBytes = bytes.left(header->headerLength());
    QByteArray live;
    for (qint64 i = 0; i < header->recordCount(); ++i) {
        const QByteArray record =
            bytes.mid(header->headerLength() + i * header->recordLength(), header->recordLength());
        if (record[0] != DbfHeader::kDeletedFlag)
            live += record;
    }
    StampHeader(headerBytes, live.size() / header->recordLength());
    const QByteArray packed = headerBytes + live + DbfHeader::kEndOfFile;
    if (!file.seek(0) || file.write(packed) != packed.size() || !file.resize(packed.size()))
        throw StorageError(file.errorString());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    const QString &dataDir = args[1];
    const QString &change = args[2];
    const qint64 contract = args.value(3).toLongLong();
    const qint64 number = args.value(4).toLongLong();
    const Table<Installment> rate(DataSource::fromText(dataDir));
    try {
        if (change == QStringLiteral("append")) {
            QList<Installment> rows;
            for (qint64 i = 0; i < number; ++i) {
                Installment row;
                row.IDCON = contract;
                row.IDRATA = 9000 + contract * 100 + i;
                row.NRRATA = 50 + i;
                rows.append(row);
            }
            rate.insert(rows);
        } else if (change == QStringLiteral("delete")) {
            rate.remove([contract](const Installment &row) { return row.IDCON == contract; });
        } else if (change == QStringLiteral("update")) {
            rate.update([contract](const Installment &row) { return row.IDCON == contract; },
                        [number](Installment &row) { row.RATAINI = Amount(number); });
        } else if (change == QStringLiteral("pack")) {
            rate.pack();
        } else if (change == QStringLiteral("packInPlace")) {
            packInPlace(rate.path());
        } else if (change == QStringLiteral("replace")) {
#ifdef Q_OS_WIN
            // Windows' rename does not replace a file: the old one goes first.
            if (!QFile::remove(rate.path()) || !QFile::rename(args.value(3), rate.path()))
                throw StorageError(QStringLiteral("rename failed"));
#else
            if (std::rename(QFile::encodeName(args.value(3)).constData(),
                            QFile::encodeName(rate.path()).constData()) != 0)
                throw StorageError(QStringLiteral("rename failed"));
#endif
        } else {
            return 2;
        }
    } catch (const StorageError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
    return 0;
}
