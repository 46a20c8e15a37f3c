#include "shell/date_field.h"
#include "shell/qt_translations.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

namespace {

QString cancelText()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// Drops every catalogue a test installed, so the next starts from Qt's English.
void removeTranslators()
{
    for (QObject *child : QCoreApplication::instance()->children())
        if (auto *translator = qobject_cast<QTranslator *>(child)) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
}

} // namespace

class QtTranslationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { removeTranslators(); }
    void folderWithoutCatalogueChangesNothing();
    void shippedCatalogueTurnsQtButtonsRomanian();
    void installedCatalogueTurnsQtButtonsRomanian();
    void calendarNamesMonthsInRomanianWhileFieldKeepsItsFormat();
};

void QtTranslationsTest::folderWithoutCatalogueChangesNothing()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QVERIFY(!InstallRomanianTranslations(*QCoreApplication::instance(), empty.path()));
    QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    QCOMPARE(QLocale().name(), QLocale::c().name());
}

// A catalogue in Qt's own format, made from the Romanian texts of two standard buttons, proves the
// loading whatever the machine has installed.
void QtTranslationsTest::shippedCatalogueTurnsQtButtonsRomanian()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::copy(QStringLiteral(QT_TRANSLATIONS_FIXTURE),
                        folder.filePath(QStringLiteral("qtbase_ro.qm"))));
    QVERIFY(InstallRomanianTranslations(*QCoreApplication::instance(), folder.path()));
    QCOMPARE(cancelText(), QStringLiteral("Anulare"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Close"), QStringLiteral("Închide"));
}

void QtTranslationsTest::installedCatalogueTurnsQtButtonsRomanian()
{
    const QDir qtFolder(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (qtFolder.entryList({QStringLiteral("qt*_ro.qm")}).isEmpty()) {
        QVERIFY(!InstallRomanianTranslations(*QCoreApplication::instance()));
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
        QSKIP("Qt's Romanian catalogue is not installed here; the program keeps Qt's English");
    }
    QVERIFY(InstallRomanianTranslations(*QCoreApplication::instance()));
    QVERIFY(cancelText() != QStringLiteral("Cancel"));
}

void QtTranslationsTest::calendarNamesMonthsInRomanianWhileFieldKeepsItsFormat()
{
    DateField field(QDate(2024, 1, 15));
    QCalendarWidget *calendar = field.calendar();
    QCOMPARE(calendar->locale().monthName(1), QStringLiteral("ianuarie"));
    QCOMPARE(calendar->locale().dayName(1), QStringLiteral("luni"));
    QCOMPARE(field.text(), QStringLiteral("15.01.2024"));
    field.setDate(QDate(2024, 3, 5));
    QCOMPARE(field.text(), QStringLiteral("05.03.2024"));
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1234.5"));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // As the program runs: numbers and dates written the same on every machine.
    QLocale::setDefault(QLocale::c());
    QtTranslationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qt_translations_test.moc"
