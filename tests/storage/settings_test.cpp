/*
 * Tests the INI-style settings files, checked by the exact bytes they leave on disk. IniFile reads
 * one key from any file; MachineSettings writes the GMT.dII file of a folder; DataSettings keeps
 * the TVLO.set file of a data directory, together with its fixed-point numbers and the INDEX
 * counters. Each test function gets a fresh temporary directory from init, so no file written by
 * one test is seen by the next.
 */
#include "file_helpers.h"
#include "storage/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class SettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer destroys the previous test's QTemporaryDir, which removes that
        // directory with its files.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void profileRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // "<absent>" when there is no value

        // The lines end in CRLF, and the file holds a comment line, a line with no '=', a line
        // with an empty key and a second, space-padded header for the same section; none of them
        // may stop a read of the valid keys around them.
        const QByteArray file =
            "; comment\r\n[CONST]\r\nCOMUNA = Valea Mare \r\ntelefon_fax=0722\r\n"
            "garbage line without equals\r\n[ const ]\r\nJUDET=9\r\n"
            "[INIT]\r\nWIN=\"quoted\"\r\n=nokey\r\n[56]\r\nVER=1.0006\r\n";
        // The stored value has a trailing space, so the expected "Valea Mare" shows that values
        // are trimmed.
        QTest::newRow("key found") << file << "CONST"
                                   << "COMUNA"
                                   << "Valea Mare";
        QTest::newRow("section and key without case") << file << "const"
                                                      << "Telefon_Fax"
                                                      << "0722";
        // JUDET sits only under the later header "[ const ]", so the expected 9 requires that
        // header, spaces and case aside, to count as CONST.
        QTest::newRow("first section of a name wins for reads too") << file << "CONST"
                                                                    << "JUDET"
                                                                    << "9";
        QTest::newRow("missing key") << file << "CONST"
                                     << "TIPLOC"
                                     << "<absent>";
        QTest::newRow("missing section") << file << "INDEX"
                                         << "IDCON"
                                         << "<absent>";
        QTest::newRow("quotes are dropped") << file << "INIT"
                                            << "WIN"
                                            << "quoted";
        QTest::newRow("numeric section name") << file << "56"
                                              << "VER"
                                              << "1.0006";
        QTest::newRow("no file content") << QByteArray() << "CONST"
                                         << "COMUNA"
                                         << "<absent>";
        // The length is given explicitly so that the leading zero byte stays in the array rather
        // than ending it.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff[\x01=\x02\n=\n[[]]", 14) << "CONST"
                                        << "COMUNA"
                                        << "<absent>";
    }
    void profileRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString path = m_dir->filePath(QStringLiteral("s.ini"));
        writeFile(path, content);
        // read returns an empty optional when the section or the key is missing, and value_or
        // turns that into the "<absent>" marker the rows use.
        const auto value = IniFile(path).read(section, key);
        QCOMPARE(value.value_or(QStringLiteral("<absent>")), expected);
    }

    void writeKeepsEveryOtherLine()
    {
        const QString path = m_dir->filePath(QStringLiteral("GMT.dII"));
        // CALE sits in section [56], and that section ends with a blank line before [Last].
        const QByteArray before =
            "[Other]\r\nkey=1\r\nweird line\r\n[56]\r\nCALE=C:\\Tarvelo\r\n\r\n[Last]\r\nx=y\r\n";
        writeFile(path, before);
        const MachineSettings settings(m_dir->path());
        // The lower-case "cale" matches the existing CALE: the stored key keeps its spelling and
        // only its value changes.
        settings.WriteMachineSetting(QStringLiteral("cale"), QStringLiteral("D:\\Nou"));
        // SERVER is a new key, so it goes right after the last key of [56], ahead of the blank
        // line; the other sections and the weird line are kept byte for byte.
        settings.WriteMachineSetting(QStringLiteral("SERVER"), QStringLiteral("\\\\srv\\date"));
        QCOMPARE(readFile(path),
                 QByteArray("[Other]\r\nkey=1\r\nweird line\r\n[56]\r\nCALE=D:\\Nou\r\n"
                            "SERVER=\\\\srv\\date\r\n\r\n[Last]\r\nx=y\r\n"));
        QCOMPARE(settings.ReadMachineSetting(QStringLiteral("Server")),
                 QStringLiteral("\\\\srv\\date"));
        // A missing key reads as an empty QString, not as an error.
        QCOMPARE(settings.ReadMachineSetting(QStringLiteral("Mail")), QString());
    }

    void writeCreatesFileAndSection()
    {
        const DataSettings settings(DataSource::folder(m_dir->path()));
        QCOMPARE(settings.ReadDataSetting(QStringLiteral("CONST"), QStringLiteral("COMUNA")),
                 QString());
        // Reading a missing setting does not create the file.
        QVERIFY(!QFile::exists(settings.path()));
        settings.WriteDataSetting(QStringLiteral("CONST"), QStringLiteral("COMUNA"),
                                  QStringLiteral("BĂLAN ŞTEFĂNEŞTI"));
        // Each letter with a diacritic takes a single byte in the file, so it is not written as
        // UTF-8; the read below, with section and key in other case, must turn those bytes back
        // into the same text.
        QCOMPARE(readFile(settings.path()),
                 QByteArray("[CONST]\r\nCOMUNA=B\xC3LAN \xAATEF\xC3NE\xAATI\r\n"));
        QCOMPARE(settings.ReadDataSetting(QStringLiteral("const"), QStringLiteral("comuna")),
                 QStringLiteral("BĂLAN ŞTEFĂNEŞTI"));
    }

    void dataNumbers_data()
    {
        // units are the value times 10000, that is four decimal places.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("units");
        QTest::newRow("version") << "1.0006" << qint64(10006);
        QTest::newRow("whole") << "6489" << qint64(64890000);
        // 0.33333 gives 3333: the fifth decimal is dropped, not rounded.
        QTest::newRow("cut to four decimals") << "0.33333" << qint64(3333);
        QTest::newRow("not a number") << "abc" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
    }
    void dataNumbers()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, units);
        const DataSettings settings(DataSource::folder(m_dir->path()));
        settings.WriteDataSetting(QStringLiteral("CONST"), QStringLiteral("N"), stored);
        QCOMPARE(settings.ReadDataNumber(QStringLiteral("CONST"), QStringLiteral("N")).units(),
                 units);
        // A missing key reads as zero units, like text that is no number.
        QCOMPARE(
            settings.ReadDataNumber(QStringLiteral("CONST"), QStringLiteral("Missing")).units(), 0);
    }

    void dataNumbersAreWrittenShortest()
    {
        const DataSettings settings(DataSource::folder(m_dir->path()));
        settings.WriteDataNumber(QStringLiteral("56"), QStringLiteral("VER"),
                                 FixedPoint4::fromUnits(10006));
        settings.WriteDataNumber(QStringLiteral("CONST"), QStringLiteral("JUDET"),
                                 FixedPoint4::fromWhole(5));
        // 10006 units are written as "1.0006", and a whole 5 as "5" with no decimals; new sections
        // are appended in the order they are first written.
        QCOMPARE(readFile(settings.path()),
                 QByteArray("[56]\r\nVER=1.0006\r\n[CONST]\r\nJUDET=5\r\n"));
    }

    void counters_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("storedAfter");
        // The stored value is the next one to hand out; an absent, zero or non-numeric value
        // starts the counter at 1.
        QTest::newRow("new data directory") << QByteArray() << "1"
                                            << "2";
        QTest::newRow("stored as 0") << QByteArray("[INDEX]\nIDCON=0\n") << "1"
                                     << "2";
        QTest::newRow("not a number") << QByteArray("[INDEX]\nIDCON=x7\n") << "1"
                                      << "2";
        QTest::newRow("stored 17") << QByteArray("[INDEX]\nIDCON=17\n") << "17"
                                   << "18";
        QTest::newRow("key in other case") << QByteArray("[index]\nidcon=41\n") << "41"
                                           << "42";
    }
    void counters()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, first);
        QFETCH(QString, storedAfter);
        const DataSettings settings(DataSource::folder(m_dir->path()));
        // Without content the data directory has no settings file at all.
        if (!content.isEmpty())
            writeFile(m_dir->filePath(QStringLiteral("TVLO.set")), content);
        QCOMPARE(settings.PeekCounter(QStringLiteral("IDCON")), first);
        QCOMPARE(settings.PeekCounter(QStringLiteral("IDCON")), first); // peeking does not advance
        // NextCounter returns the same value Peek showed and stores the next one, e.g. a stored 17
        // is returned and 18 is written.
        QCOMPARE(settings.NextCounter(QStringLiteral("IDCON")), first);
        QCOMPARE(settings.ReadDataSetting(QStringLiteral("INDEX"), QStringLiteral("IDCON")),
                 storedAfter);
        QCOMPARE(settings.NextCounter(QStringLiteral("IDCON")), storedAfter);
    }

    void blockOfIdentifiersMatchesSingleDraws()
    {
        const DataSettings settings(DataSource::folder(m_dir->path()));
        // A block of 25 takes ids 1 to 25 and leaves 26 stored, so the single draw that follows
        // gets 26, just as if 25 single draws had come before it.
        QCOMPARE(settings.NextIds(QStringLiteral("IDRATA"), 25), 1);
        QCOMPARE(settings.NextId(QStringLiteral("IDRATA")), 26);
        // Ids 27, 28 and 29 are taken, which leaves 30 as the next.
        QCOMPARE(settings.NextIds(QStringLiteral("IDRATA"), 3), 27);
        QCOMPARE(settings.PeekCounter(QStringLiteral("IDRATA")), QStringLiteral("30"));
    }

    void setCounterWritesTheTextUnchanged()
    {
        const DataSettings settings(DataSource::folder(m_dir->path()));
        // The text is stored exactly as given, leading zeros included, while Peek reads it as the
        // number 45.
        settings.SetCounter(QStringLiteral("NRCHIT"), QStringLiteral("0045"));
        QCOMPARE(settings.ReadDataSetting(QStringLiteral("INDEX"), QStringLiteral("NRCHIT")),
                 QStringLiteral("0045"));
        QCOMPARE(settings.PeekCounter(QStringLiteral("NRCHIT")), QStringLiteral("45"));
    }

    void settingsFileNamedInOtherCase()
    {
        writeFile(m_dir->filePath(QStringLiteral("tvlo.SET")), "[CONST]\r\nTIPLOC=2\r\n");
        const DataSettings settings(DataSource::folder(m_dir->path()));
        // The file is found under its lower-case name, even though the settings object was given
        // only the folder.
        QCOMPARE(
            settings.ReadDataNumber(QStringLiteral("CONST"), QStringLiteral("TIPLOC")).wholePart(),
            2);
        settings.WriteDataSetting(QStringLiteral("CONST"), QStringLiteral("COMUNA"),
                                  QStringLiteral("X"));
        // One settings file, under the name it had (Windows names ignore case, so a second file
        // cannot be looked for by its name).
        const QStringList named = QDir(m_dir->path())
                                      .entryList(QDir::Files)
                                      .filter(QStringLiteral("tvlo.set"), Qt::CaseInsensitive);
        // The filter is case-insensitive, so a second file spelled TVLO.set would also be listed
        // here.
        QCOMPARE(named, QStringList{QStringLiteral("tvlo.SET")});
    }

private:
    // A pointer so that init can put a new directory in place for each test function.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "settings_test.moc"
