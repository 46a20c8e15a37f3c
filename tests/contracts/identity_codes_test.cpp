/*
 * Table-driven QtTest checks of IsValidCnp and IsValidFiscalCode, each row pairing an input string
 * with whether it should be accepted. The CNP rows cover accepted and refused first digits, the
 * control digit including the case where the sum modulo 11 is 10, impossible birth dates whose
 * checksum is otherwise right, and wrong length or characters. The fiscal code rows cover the
 * optional RO prefix, blanks, digit counts from three to ten and a wrong control digit.
 */
#include "contracts/identity_codes.h"

#include <QTest>

class IdentityCodesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cnp_data();
    void cnp();
    void fiscalCode_data();
    void fiscalCode();
};

void IdentityCodesTest::cnp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    // The first digit sets sex and century: 1 and 2 go with births in the 1900s, 5 and 6 with the
    // 2000s, and 9 is accepted as well; 0, 3, 4, 7 and 8 are refused further down.
    QTest::newRow("man born 1980") << QStringLiteral("1800101221144") << true;
    QTest::newRow("woman born 29.02.1980") << QStringLiteral("2800229000016") << true;
    QTest::newRow("man born 2003") << QStringLiteral("5031231400210") << true;
    QTest::newRow("woman born 29.02.2012") << QStringLiteral("6120229041235") << true;
    QTest::newRow("foreign resident, 2000") << QStringLiteral("9000701123456") << true;
    QTest::newRow("sum mod 11 is 10, control 1") << QStringLiteral("1800101000001") << true;
    // The same 000229 digits are a leap day in 2000 with first digit 5, but with first digit 1
    // they fall in 1900, which is no leap year, so that row below is refused.
    QTest::newRow("29.02.2000 with digit 5") << QStringLiteral("5000229123453") << true;

    QTest::newRow("control digit one higher") << QStringLiteral("1800101221145") << false;
    QTest::newRow("control digit one lower") << QStringLiteral("1800101221143") << false;
    QTest::newRow("sum mod 11 is 10, control 0") << QStringLiteral("1800101000000") << false;
    QTest::newRow("century digit 3") << QStringLiteral("3800101221148") << false;
    QTest::newRow("century digit 4") << QStringLiteral("4800101221141") << false;
    QTest::newRow("century digit 7") << QStringLiteral("7800101221145") << false;
    QTest::newRow("century digit 8") << QStringLiteral("8800101221147") << false;
    QTest::newRow("century digit 0") << QStringLiteral("0000101221141") << false;
    // Checksums right, dates impossible.
    QTest::newRow("29.02.1995") << QStringLiteral("2950229123456") << false;
    QTest::newRow("29.02.1900, digit 1") << QStringLiteral("1000229123456") << false;
    QTest::newRow("31 April") << QStringLiteral("1800431123458") << false;
    QTest::newRow("month 00") << QStringLiteral("1800001123457") << false;
    QTest::newRow("day 00") << QStringLiteral("1800100123458") << false;

    QTest::newRow("twelve digits") << QStringLiteral("180010122114") << false;
    QTest::newRow("fourteen digits") << QStringLiteral("18001012211440") << false;
    QTest::newRow("blank inside") << QStringLiteral("1800101 221144") << false;
    QTest::newRow("letter inside") << QStringLiteral("18001012211A4") << false;
    QTest::newRow("empty") << QString() << false;
}

void IdentityCodesTest::cnp()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidCnp(text), valid);
}

void IdentityCodesTest::fiscalCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("eight digits") << QStringLiteral("18547290") << true;
    QTest::newRow("RO prefix") << QStringLiteral("RO18547290") << true;
    QTest::newRow("lower-case ro, blanks between digits")
        << QStringLiteral("ro 1854 72 90") << true;
    QTest::newRow("ten digits") << QStringLiteral("1234567897") << true;
    QTest::newRow("three digits") << QStringLiteral("124") << true;
    // Leading zeros count toward the length, so 019 passes the three-digit minimum while 19 alone
    // is refused.
    QTest::newRow("two digits padded to three") << QStringLiteral("019") << true;

    QTest::newRow("control digit one higher") << QStringLiteral("18547291") << false;
    QTest::newRow("control digit one lower") << QStringLiteral("RO 1234567896") << false;
    QTest::newRow("two digits") << QStringLiteral("19") << false;
    QTest::newRow("prefix and two digits") << QStringLiteral("RO19") << false;
    QTest::newRow("eleven digits") << QStringLiteral("12345678970") << false;
    QTest::newRow("letter after digits") << QStringLiteral("18547290A") << false;
    QTest::newRow("letter between digits") << QStringLiteral("1854A7290") << false;
    QTest::newRow("prefix only") << QStringLiteral("ROMANIA") << false;
    QTest::newRow("CNP with wrong control") << QStringLiteral("1800101221145") << false;
    // Thirteen digits exceed the ten-digit limit, so a CNP is refused as a fiscal code even when
    // it is valid as a CNP.
    QTest::newRow("valid CNP is no fiscal code") << QStringLiteral("1800101221144") << false;
    QTest::newRow("blanks only") << QStringLiteral("     ") << false;
}

void IdentityCodesTest::fiscalCode()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidFiscalCode(text), valid);
}

QTEST_APPLESS_MAIN(IdentityCodesTest)
#include "identity_codes_test.moc"
