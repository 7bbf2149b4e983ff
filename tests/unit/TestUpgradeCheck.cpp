#include "Settings.h"
#include "UpdaterRules.h"
#include "UpgradeCheck.h"

#include <QCryptographicHash>
#include <QtTest>

#include <optional>
#include <string>

namespace {

QByteArray upperMd5(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper();
}

// A Windows program of the smallest kind: "MZ", the "PE" header at 0x40 (machine, flags), then
// `tail`.
void putLittleEndian(QByteArray &bytes, int at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

QByteArray program(quint16 machine, quint16 flags, const QByteArray &tail, quint32 peAt = 0x40)
{
    // The header follows the DOS part; a pointer past the end of the file points nowhere.
    QByteArray bytes(peAt >= 0x40 && peAt < 0x1000 ? int(peAt) : 0x40, '\0');
    bytes.replace(0, 2, "MZ");
    putLittleEndian(bytes, 0x3c, peAt, 4);
    QByteArray header(24, '\0');
    header.replace(0, 4, QByteArray("PE\0\0", 4));
    putLittleEndian(header, 4, machine, 2);
    putLittleEndian(header, 22, flags, 2);
    return bytes + header + tail;
}

const QByteArray kNsisData = QByteArray("\0\0\0\0\xef\xbe\xad\xdeNullsoftInst", 20);

} // namespace

class TestUpgradeCheck : public QObject
{
    Q_OBJECT

private slots:
    void bodyBytes_data();
    void bodyBytes();
    void decodeOffer_data();
    void decodeOffer();
    void updaterParameterLine_data();
    void updaterParameterLine();
    void updaterReadsItsParameters_data();
    void updaterReadsItsParameters();
    void updaterFetchesOnlyFromTheUpgradeHost_data();
    void updaterFetchesOnlyFromTheUpgradeHost();
    void updaterRunsOnlyAWindowsInstaller_data();
    void updaterRunsOnlyAWindowsInstaller();
};

void TestUpgradeCheck::bodyBytes_data()
{
    QTest::addColumn<QByteArray>("nonce");
    QTest::newRow("16 digits") << QByteArray("1234567890123456");
    QTest::newRow("31 digits") << QByteArray("9081726354091827364554637281900");
}

void TestUpgradeCheck::bodyBytes()
{
    QFETCH(QByteArray, nonce);
    const QByteArray sign = upperMd5("mark=0028&nonce_str=" + nonce + "&type=2&key=lumbridex_app");
    QCOMPARE(QByteArray::fromStdString(UpgradeCheck::body(nonce.toStdString())),
        "{\"type\":\"2\",\"nonce_str\":\"" + nonce + "\",\"mark\":\"0028\",\"sign\":\"" + sign
            + "\"}");
}

void TestUpgradeCheck::decodeOffer_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");

    QTest::newRow("offer") << QByteArray(
        "{\"status\":\"1\",\"msg\":\"ok\",\"info\":\"the memo fixes\","
        "\"version\":\"2.0\",\"url\":\"https://127.0.0.1:8443/download/T-2.0.tar.gz\"}")
                           << true << QStringLiteral("the memo fixes") << QStringLiteral("2.0")
                           << QStringLiteral("https://127.0.0.1:8443/download/T-2.0.tar.gz");
    QTest::newRow("offer with a chinese memo")
        << QByteArray("{\"status\":\"1\",\"msg\":\"有新版本\",\"info\":\"修复打印\","
                      "\"version\":\"2.1\",\"url\":\"x\"}")
        << true << QStringLiteral("修复打印") << QStringLiteral("2.1") << QStringLiteral("x");
    QTest::newRow("status 0") << QByteArray(
        "{\"status\":\"0\",\"msg\":\"no\",\"info\":\"i\",\"version\":\"2.0\","
        "\"url\":\"x\"}") << false
                              << QString() << QString() << QString();
    QTest::newRow("status missing")
        << QByteArray("{\"msg\":\"ok\",\"info\":\"i\",\"version\":\"2.0\",\"url\":\"x\"}") << false
        << QString() << QString() << QString();
    QTest::newRow("msg missing") << QByteArray(
        "{\"status\":\"1\",\"info\":\"i\",\"version\":\"2.0\",\"url\":\"x\"}")
                                 << false << QString() << QString() << QString();
    QTest::newRow("url missing") << QByteArray(
        "{\"status\":\"1\",\"msg\":\"ok\",\"info\":\"i\",\"version\":\"2.0\"}")
                                 << false << QString() << QString() << QString();
    QTest::newRow("not json") << QByteArray("<html>update</html>") << false << QString()
                              << QString() << QString();
    QTest::newRow("empty") << QByteArray() << false << QString() << QString() << QString();
}

void TestUpgradeCheck::decodeOffer()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, offered);
    QFETCH(QString, memo);
    QFETCH(QString, version);
    QFETCH(QString, url);

    const std::optional<UpgradeOffer> offer = UpgradeCheck::decodeOffer(reply.toStdString());
    QCOMPARE(offer.has_value(), offered);
    if (!offered)
        return;
    QCOMPARE(offer->memo, memo);
    QCOMPARE(offer->version, version);
    QCOMPARE(offer->url, url);
}

void TestUpgradeCheck::updaterParameterLine_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("line");

    QTest::newRow("one word") << "fixes"
                              << "fixes 2.0 x";
    // Not quoted: the updater sees the memo's words as parameters of their own.
    QTest::newRow("memo with blanks") << "the memo fixes"
                                      << "the memo fixes 2.0 x";
}

void TestUpgradeCheck::updaterParameterLine()
{
    QFETCH(QString, memo);
    QFETCH(QString, line);

    UpgradeOffer offer;
    offer.memo = memo;
    offer.version = QStringLiteral("2.0");
    offer.url = QStringLiteral("x");
    QCOMPARE(UpgradeCheck::updaterParameters(offer), line);
}

void TestUpgradeCheck::updaterReadsItsParameters_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");

    // The line the till builds: the memo's words come back joined by single blanks.
    QTest::newRow("memo of words")
        << "the memo  fixes 2.0 https://u/x.exe" << true << "the memo fixes"
        << "2.0"
        << "https://u/x.exe";
    QTest::newRow("no memo") << "2.0 https://u/x.exe" << true << ""
                             << "2.0"
                             << "https://u/x.exe";
    QTest::newRow("one word") << "https://u/x.exe" << false << ""
                              << ""
                              << "";
    QTest::newRow("nothing") << "" << false << ""
                             << ""
                             << "";
}

void TestUpgradeCheck::updaterReadsItsParameters()
{
    QFETCH(QString, line);
    QFETCH(bool, read);

    const auto offer
        = UpdaterRules::parseParameters(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    QCOMPARE(offer.has_value(), read);
    if (!offer)
        return;
    QTEST(offer->memo, "memo");
    QTEST(offer->version, "version");
    QTEST(offer->url, "url");
}

void TestUpgradeCheck::updaterFetchesOnlyFromTheUpgradeHost_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("allowed");

    const QString host = QStringLiteral("https://upd.example.com:8443");
    QTest::newRow("on the host") << "https://upd.example.com:8443/d/TallyportSetup-2.0.exe" << host
                                 << true;
    QTest::newRow("name in capitals") << "HTTPS://UPD.example.com:8443/setup.exe" << host << true;
    QTest::newRow("port 443 named or not") << "https://upd.example.com/setup.exe"
                                           << "https://upd.example.com:443" << true;
    QTest::newRow("plain http") << "http://upd.example.com:8443/setup.exe" << host << false;
    QTest::newRow("another host") << "https://evil.example:8443/setup.exe" << host << false;
    QTest::newRow("another port") << "https://upd.example.com:9443/setup.exe" << host << false;
    QTest::newRow("the host as a user name")
        << "https://upd.example.com:8443@evil.example/s.exe" << host << false;
    QTest::newRow("a user on the host")
        << "https://user@upd.example.com:8443/setup.exe" << host << false;
    QTest::newRow("the host as a prefix")
        << "https://upd.example.com.evil.example:8443/s.exe" << host << false;
    QTest::newRow("no file") << "https://upd.example.com:8443/" << host << false;
    QTest::newRow("not an address") << "https://[::1/setup.exe" << host << false;
    QTest::newRow("a file path") << "C:\\Windows\\notepad.exe" << host << false;
    QTest::newRow("host configured as http") << "https://upd.example.com:8443/setup.exe"
                                             << "http://upd.example.com:8443" << false;
}

void TestUpgradeCheck::updaterFetchesOnlyFromTheUpgradeHost()
{
    QFETCH(QString, url);
    QFETCH(QString, host);
    QFETCH(bool, allowed);

    const QString why = UpdaterRules::sourceRefusal(url, host);
    QVERIFY2(why.isEmpty() == allowed, qPrintable(why));
}

void TestUpgradeCheck::updaterRunsOnlyAWindowsInstaller_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("runs");

    const QByteArray tail = QByteArray(700, 'x') + kNsisData + QByteArray(100, 'y');
    QTest::newRow("x86-64 installer") << program(0x8664, 0x0022, tail) << true;
    QTest::newRow("x86 installer") << program(0x14c, 0x0102, tail) << true;
    QTest::newRow("a program, not an installer")
        << program(0x8664, 0x0022, QByteArray(800, 'x')) << false;
    QTest::newRow("installer data before the header")
        << program(0x8664, 0x0022, QByteArray(800, 'x'), 0x80)
               .replace(0x44, kNsisData.size(), kNsisData)
        << false;
    QTest::newRow("a DLL") << program(0x8664, 0x2022, tail) << false;
    QTest::newRow("not an image") << program(0x8664, 0x0020, tail) << false;
    QTest::newRow("for ARM64") << program(0xaa64, 0x0022, tail) << false;
    QTest::newRow("header beyond the end") << program(0x8664, 0x0022, tail, 0xfffffff0u) << false;
    QTest::newRow("header cut short") << program(0x8664, 0x0022, QByteArray()).left(0x50) << false;
    QTest::newRow("a zip archive") << QByteArray("PK\x03\x04") + tail << false;
    QTest::newRow("an HTML page") << QByteArray("<html>MZ PE") + tail << false;
    QTest::newRow("two bytes") << QByteArray("MZ") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestUpgradeCheck::updaterRunsOnlyAWindowsInstaller()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, runs);

    const QString why
        = UpdaterRules::installerRefusal(std::string_view(bytes.constData(), bytes.size()));
    QVERIFY2(why.isEmpty() == runs, qPrintable(why));
}

QTEST_GUILESS_MAIN(TestUpgradeCheck)
#include "TestUpgradeCheck.moc"
