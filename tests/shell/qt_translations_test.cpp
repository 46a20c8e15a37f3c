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
    void programSpeaksRomanianWithOrWithoutQtCatalogue();
    void calendarNamesMonthsInRomanianWhileFieldKeepsItsFormat();
};

// A folder without Qt's catalogue installs nothing, so Qt keeps its own texts.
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

// The program's own catalogue makes the buttons, the menus of text fields and the file dialog
// Romanian on a machine without Qt's; Qt's, where installed, is found and goes over it.
void QtTranslationsTest::programSpeaksRomanianWithOrWithoutQtCatalogue()
{
    const bool qtHasRomanian = !QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                                    .entryList({QStringLiteral("qt*_ro.qm")})
                                    .isEmpty();
    QCOMPARE(InstallRomanianTranslations(*QCoreApplication::instance()), qtHasRomanian);
    const struct
    {
        const char *context;
        const char *english;
    } texts[] = {{"QPlatformTheme", "Cancel"}, {"QPlatformTheme", "&Yes"},
                 {"QLineEdit", "&Copy"},       {"QLineEdit", "Select All"},
                 {"QFileDialog", "Look in:"},  {"QFileSystemModel", "Date Modified"}};
    for (const auto &text : texts) {
        const QString shown = QCoreApplication::translate(text.context, text.english);
        QVERIFY2(shown != QLatin1String(text.english), text.english);
        QVERIFY(!shown.isEmpty());
    }
    if (!qtHasRomanian) {
        QCOMPARE(cancelText(), QStringLiteral("Anulare"));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Paste"), QStringLiteral("&Lipeste"));
    }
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
