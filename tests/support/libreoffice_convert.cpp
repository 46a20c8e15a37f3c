/*
 * Runs soffice headless with HOME and its user profile under a test's folder, and reads the
 * results back. sheetsAsCsv converts a workbook into one CSV file per sheet and collects their
 * lines by sheet name. onlySheetRows takes that for a workbook of exactly one sheet. resaveAsXls
 * writes a file out again as an Excel 97 workbook.
 */
#include "libreoffice_convert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace libreoffice {

QString program()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

bool convert(const QString &home, const QString &format, const QString &outDir, const QString &file)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and the UserInstallation profile both point under home, so the run keeps its profile
    // inside the test's folder.
    env.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(env);
    process.start(program(), {QStringLiteral("-env:UserInstallation=file://") +
                                  QDir(home).filePath(QStringLiteral("profile")),
                              QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                              QStringLiteral("--outdir"), outDir, file});
    // Waits with no timeout; a crash counts as failure, but a normal exit with an error code still
    // returns true.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit;
}

QMap<QString, QStringList> sheetsAsCsv(const QString &home, const QString &xls)
{
    // Comma, double quote, UTF-8, cells as shown, every sheet into "<name>-<sheet>.csv".
    const QString format = QStringLiteral(
        "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1");
    const QString outDir = QDir(home).filePath(QStringLiteral("csv"));
    // Emptied first, so CSV files left by an earlier conversion in the same home are not read as
    // this workbook's sheets.
    QDir(outDir).removeRecursively();
    if (!convert(home, format, outDir, xls))
        return {};
    const QString prefix = QFileInfo(xls).completeBaseName() + QLatin1Char('-');
    QMap<QString, QStringList> sheets;
    // Only files named after this workbook count: for book.xls, the file book-Sheet1.csv gives the
    // sheet name Sheet1.
    for (const QFileInfo &csv : QDir(outDir).entryInfoList({prefix + QStringLiteral("*.csv")})) {
        QFile file(csv.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Trimming drops a carriage return before each newline; a final newline leaves an empty
        // last line.
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (QString &line : lines)
            line = line.trimmed();
        sheets.insert(csv.completeBaseName().mid(prefix.size()), lines);
    }
    return sheets;
}

QStringList onlySheetRows(const QString &home, const QString &xls)
{
    const QMap<QString, QStringList> sheets = sheetsAsCsv(home, xls);
    if (sheets.size() != 1)
        return {};
    QStringList lines = sheets.first();
    for (QString &line : lines)
        while (line.endsWith(QLatin1Char(',')))
            line.chop(1);
    return lines;
}

QString resaveAsXls(const QString &home, const QString &file)
{
    const QString outDir = QDir(home).filePath(QStringLiteral("resaved"));
    if (!convert(home, QStringLiteral("xls:MS Excel 97"), outDir, file))
        return {};
    const QString resaved = QDir(outDir).filePath(QFileInfo(file).fileName());
    // The result is looked up under the input's file name in outDir; when no such file is there,
    // empty is returned.
    return QFileInfo::exists(resaved) ? resaved : QString();
}

} // namespace libreoffice
