/*
 * Tests DocumentOpener, which hands a saved report to the desktop's program for its type. When
 * that cannot be done, it shows a TErori box saying where the file was saved, with a button that
 * opens its folder. Every test that uses an opener replaces its two outside effects:
 * setHandlerCheck decides whether a program exists, and setUrlOpener records each URL that would
 * be opened. BoxWatcher reads the modal box once it appears and then answers it, so the test can
 * inspect the box and still let open return. The associations test calls DesktopHasHandlerFor
 * against XDG folders that initTestCase points into a temporary directory.
 */
#include "shell/document_opener.h"
#include "shell/message_box.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// What the box showed, gathered while it is up.
struct ShownBox
{
    bool shown = false;
    QString heading;
    QString text;
    QString title;
    QString folderCaption;
    bool folderButtonVisible = false;
    bool okVisible = false;
};

// Runs `act` on the program's message box once it is up, after noting in `seen` what it shows.
// Watches for as long as it lives, so a box that never came cannot be taken for a later one.
class BoxWatcher
{
public:
    // The timer fires every 10 ms from the event loop that runs while the box is modal. It stops
    // at the first TErori it finds, so act runs on one box only.
    BoxWatcher(ShownBox &seen, std::function<void(TErori &)> act)
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this, &seen, act = std::move(act)] {
            // Any other modal widget, or none, is ignored and polling goes on.
            auto *box = qobject_cast<TErori *>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_poll.stop();
            seen.shown = true;
            // The box's contents are copied before act runs, because act may close it.
            seen.heading = box->heading()->text();
            seen.text = box->text()->text();
            seen.title = box->windowTitle();
            // Button 0 is the folder button and button 3 is Ok, as the tests below press them.
            seen.folderCaption = box->button(0)->text();
            seen.folderButtonVisible = box->button(0)->isVisible();
            seen.okVisible = box->button(3)->isVisible();
            act(*box);
        });
        m_poll.start();
    }

private:
    // Owned by the watcher, so polling ends when the watcher goes out of scope.
    QTimer m_poll;
};

bool writeFile(const QString &path)
{
    QFile file(path);
    // True only if the file opened and all six bytes of 'raport' were written.
    return file.open(QIODevice::WriteOnly) && file.write("raport") == 6;
}

void writeText(const QString &path, const QByteArray &text)
{
    // Parent folders are created first, so a data row can name any path under the test's root.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class DocumentOpenerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void documentGoesToTheDesktopProgram();
    void unopenedDocumentSaysWhereItWasSaved_data();
    void unopenedDocumentSaysWhereItWasSaved();
    void okLeavesTheFolderClosed();
    void longPathIsShownWhole();
    void desktopProgramIsFoundInTheAssociations_data();
    void desktopProgramIsFoundInTheAssociations();
    void screenshot();

private:
    // Rap3.xls in the Temp folder of the current test's directory. init creates both.
    QString document() const { return m_dir->filePath(QStringLiteral("Temp/Rap3.xls")); }
    QString folder() const { return m_dir->filePath(QStringLiteral("Temp")); }

    // One folder for the whole run, holding the XDG trees. m_dir, by contrast, is replaced for
    // each test.
    QTemporaryDir m_desktop;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void DocumentOpenerTest::initTestCase()
{
    // The desktop's associations are only ever read from the test's own folders.
    QVERIFY(m_desktop.isValid());
    const QDir root(m_desktop.path());
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("home")).toLocal8Bit());
    // The types of files still come from the system's database, through a folder of its own.
    QVERIFY(root.mkpath(QStringLiteral("types")));
    // Looked up before XDG_DATA_DIRS is replaced, so it still finds the machine's mime folder.
    // XDG_DATA_HOME already points at an empty folder, leaving only the system folders to search.
    const QString types =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                               QStandardPaths::LocateDirectory);
    // No link is made when the machine has no mime folder.
    if (!types.isEmpty())
        QVERIFY(QFile::link(types, root.filePath(QStringLiteral("types/mime"))));
    // The colon-separated list searches the test's system folder before the linked types.
    qputenv("XDG_DATA_DIRS", (root.filePath(QStringLiteral("system")) + QLatin1Char(':') +
                              root.filePath(QStringLiteral("types")))
                                 .toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("sysconfig")).toLocal8Bit());
}

void DocumentOpenerTest::init()
{
    // Replacing the pointer deletes the previous test's folder and its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(writeFile(document()));
}

void DocumentOpenerTest::documentGoesToTheDesktopProgram()
{
    DocumentOpener opener;
    QList<QUrl> opened;
    QStringList checked;
    // The check accepts every path, so the opener goes on to the URL opener. The two records show
    // that each was called once, with the document itself.
    opener.setHandlerCheck([&](const QString &path) {
        checked << path;
        return true;
    });
    opener.setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    ShownBox seen;
    // A box that did appear is rejected so open can return, and seen.shown reveals it.
    BoxWatcher watcher(seen, [](TErori &box) { box.reject(); });
    QVERIFY(opener.open(document()));
    QCOMPARE(checked, QStringList{document()});
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(document())});
    QVERIFY(!seen.shown);
}

void DocumentOpenerTest::unopenedDocumentSaysWhereItWasSaved_data()
{
    QTest::addColumn<bool>("hasProgram");
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<bool>("desktopAsked");
    // With no program, the desktop is never asked. With a program whose opening fails, the
    // document's URL is tried first. In both cases the box appears.
    QTest::newRow("no program for the type") << false << true << false;
    QTest::newRow("desktop refused") << true << false << true;
}

void DocumentOpenerTest::unopenedDocumentSaysWhereItWasSaved()
{
    QFETCH(bool, hasProgram);
    QFETCH(bool, desktopOpens);
    QFETCH(bool, desktopAsked);
    DocumentOpener opener;
    QList<QUrl> opened;
    opener.setHandlerCheck([&](const QString &) { return hasProgram; });
    opener.setUrlOpener([&](const QUrl &url) {
        opened << url;
        return desktopOpens;
    });
    ShownBox seen;
    BoxWatcher watcher(seen, [&](TErori &box) {
        // The folder is opened only by the button.
        QCOMPARE(opened.size(), desktopAsked ? 1 : 0);
        QTest::mouseClick(box.button(0), Qt::LeftButton);
    });
    // The box blocks inside the call until the watcher clicks the folder button. The result is
    // still false, since the document itself was not opened.
    QVERIFY(!opener(document()));

    QVERIFY(seen.shown);
    QCOMPARE(seen.heading, QStringLiteral("Document salvat"));
    QCOMPARE(seen.title, QStringLiteral("Informatie"));
    // Newlines are stripped because the message breaks its lines to fit, possibly inside the path.
    // The path is shown with native separators.
    QCOMPARE(QString(seen.text).remove(QLatin1Char('\n')),
             QStringLiteral("Documentul a fost salvat in:") + QDir::toNativeSeparators(document()) +
                 QStringLiteral("Nu am putut sa-l deschid."));
    QVERIFY(seen.folderButtonVisible);
    QVERIFY(seen.okVisible);
    QCOMPARE(seen.folderCaption, QStringLiteral("&Deschide folderul"));
    QList<QUrl> expected;
    if (desktopAsked)
        expected << QUrl::fromLocalFile(document());
    // The folder button opens the document's folder through the same URL opener, after any desktop
    // attempt.
    expected << QUrl::fromLocalFile(folder());
    QCOMPARE(opened, expected);
}

void DocumentOpenerTest::okLeavesTheFolderClosed()
{
    DocumentOpener opener;
    QList<QUrl> opened;
    opener.setHandlerCheck([](const QString &) { return false; });
    opener.setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    ShownBox seen;
    // Ok closes the box without opening anything.
    BoxWatcher watcher(seen, [](TErori &box) { QTest::mouseClick(box.button(3), Qt::LeftButton); });
    QVERIFY(!opener.open(document()));
    QVERIFY(seen.shown);
    QVERIFY(opened.isEmpty());
    // Escape answers as Ok does.
    ShownBox escaped;
    // A second watcher for the second box; the first stopped polling once it found its box.
    BoxWatcher escapeWatcher(escaped, [](TErori &box) { QTest::keyClick(&box, Qt::Key_Escape); });
    QVERIFY(!opener.open(document()));
    QVERIFY(escaped.shown);
    QVERIFY(opened.isEmpty());
}

void DocumentOpenerTest::longPathIsShownWhole()
{
#ifdef Q_OS_WIN
    // Measured in the fonts of a Linux desktop; Wine's stand-in fonts are wider.
    QSKIP("pixel sizes measured in the Linux test machine's fonts");
#endif
    // A path has no spaces to wrap at; every one of its lines must fit in the box's text.
    const QString deep = m_dir->filePath(
        QStringLiteral("primaria_comunei_cu_nume_lung/date_financiare_concesiuni/Temp"));
    QVERIFY(QDir().mkpath(deep));
    const QString path = deep + QStringLiteral("/Rap100.xls");
    QVERIFY(writeFile(path));
    DocumentOpener opener;
    opener.setHandlerCheck([](const QString &) { return false; });
    opener.setUrlOpener([](const QUrl &) { return true; });
    ShownBox seen;
    int widest = 0;
    int room = 0;
    BoxWatcher watcher(seen, [&](TErori &box) {
        // Each line is measured in the label's own font and must be no wider than the label.
        const QFontMetrics metrics = box.text()->fontMetrics();
        for (const QString &line : box.text()->text().split(QLatin1Char('\n')))
            widest = qMax(widest, metrics.horizontalAdvance(line));
        room = box.text()->width();
        box.reject();
    });
    QVERIFY(!opener.open(path));
    // More than two line breaks means the path itself was split. Joined again, it must still
    // contain the whole path.
    QVERIFY(seen.text.count(QLatin1Char('\n')) > 2);
    QVERIFY2(widest <= room, qPrintable(QStringLiteral("%1 > %2").arg(widest).arg(room)));
    QVERIFY(QString(seen.text).remove(QLatin1Char('\n')).contains(QDir::toNativeSeparators(path)));
}

void DocumentOpenerTest::desktopProgramIsFoundInTheAssociations_data()
{
    // A file under the user's and the system's data and configuration folders of the test;
    // the machine's own programs are never looked at.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("found");

    const QString xls = QStringLiteral("Rap0.xls");
    // An empty file name writes nothing, leaving no association anywhere.
    QTest::newRow("nothing installed") << QString() << QByteArray() << xls << false;
    QTest::newRow("system cache lists the type")
        << QStringLiteral("system/applications/mimeinfo.cache")
        << QByteArray("[MIME Cache]\napplication/vnd.ms-excel=libreoffice-calc.desktop;\n") << xls
        << true;
    QTest::newRow("system cache lists other types only")
        << QStringLiteral("system/applications/mimeinfo.cache")
        << QByteArray("[MIME Cache]\ntext/html=firefox.desktop;\n") << xls << false;
    QTest::newRow("user program declares the type")
        << QStringLiteral("home/applications/calc.desktop")
        << QByteArray("[Desktop Entry]\nName=Calc\nExec=calc %f\n"
                      "MimeType=text/csv;application/vnd.ms-excel;\n")
        << xls << true;
    QTest::newRow("user default application")
        << QStringLiteral("config/mimeapps.list")
        << QByteArray("[Default Applications]\napplication/vnd.ms-excel=gnumeric.desktop\n") << xls
        << true;
    // A removed association alone is not a program, and neither is a default that names none.
    QTest::newRow("only a removed association")
        << QStringLiteral("config/mimeapps.list")
        << QByteArray("[Removed Associations]\napplication/vnd.ms-excel=gnumeric.desktop\n") << xls
        << false;
    QTest::newRow("empty default")
        << QStringLiteral("config/mimeapps.list")
        << QByteArray("[Default Applications]\napplication/vnd.ms-excel=\n") << xls << false;
    // An RTF receipt is plain text too: an editor for text opens it.
    QTest::newRow("receipt opened as text")
        << QStringLiteral("system/applications/mimeinfo.cache")
        << QByteArray("[MIME Cache]\ntext/plain=gedit.desktop;\n") << QStringLiteral("Chit.rtf")
        << true;
}

void DocumentOpenerTest::desktopProgramIsFoundInTheAssociations()
{
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    QSKIP("the system's open call reports a missing association itself");
#endif
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, document);
    QFETCH(bool, found);
    // Qt reads the system's folders once a run: they stay, and only their files change.
    const QDir root(m_desktop.path());
    // Emptied and recreated in place, so each row sees only its own file.
    for (const char *dir : {"home", "system", "config", "sysconfig"}) {
        QDir folder(root.filePath(QString::fromLatin1(dir)));
        QVERIFY(folder.removeRecursively());
        QVERIFY(root.mkpath(QString::fromLatin1(dir)));
    }
    QVERIFY(root.mkpath(QStringLiteral("home/applications")));
    QVERIFY(root.mkpath(QStringLiteral("system/applications")));
    if (!file.isEmpty())
        writeText(root.filePath(file), text);
    // The document exists in the test's folder with the row's extension, which decides the type
    // that is looked up.
    const QString path = m_dir->filePath(document);
    QVERIFY(writeFile(path));
    // The free function is called directly, with no opener and no box involved.
    QCOMPARE(DesktopHasHandlerFor(path), found);
}

void DocumentOpenerTest::screenshot()
{
    // Runs only when the variable names a folder, so ordinary runs write no picture.
    const QString target = qEnvironmentVariable("TARVELO_SCREENSHOTS");
    if (target.isEmpty())
        QSKIP("set TARVELO_SCREENSHOTS to a folder to keep the box's picture");
    // A path shaped like a user's data folder gives the picture a realistic message.
    const QString deep = m_dir->filePath(QStringLiteral("home/primaria/.local/share/Tarvelo/Temp"));
    QVERIFY(QDir().mkpath(deep));
    const QString path = deep + QStringLiteral("/Rap3.xls");
    QVERIFY(writeFile(path));
    DocumentOpener opener;
    opener.setHandlerCheck([](const QString &) { return false; });
    opener.setUrlOpener([](const QUrl &) { return true; });
    ShownBox seen;
    bool saved = false;
    BoxWatcher watcher(seen, [&](TErori &box) {
        // Grabbed while the box is up, then rejected so open returns. saved records whether the
        // PNG was written.
        saved = box.grab().save(target + QStringLiteral("/document_not_opened.png"));
        box.reject();
    });
    QVERIFY(!opener.open(path));
    QVERIFY(saved);
}

QTEST_MAIN(DocumentOpenerTest)
#include "document_opener_test.moc"
