// Secret members masked in console text; text that can hold none passes unchanged.
#include "console.h"

#include <QTest>

class TestConsoleMask : public QObject
{
    Q_OBJECT

private slots:
    void masksEverySecretKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        // One row per key, named after it; each string value becomes "***" while the id next to it
        // is left alone.
        for (const char *key : {"token", "accessToken", "refreshToken", "access_token", "refresh_token", "password",
                                "newPassword", "oldPassword", "verificationCode"}) {
            const QString k = QString::fromLatin1(key);
            QTest::newRow(key) << QStringLiteral(R"({"id":1,"%1":"s3cr3t"})").arg(k)
                               << QStringLiteral(R"({"id":1,"%1":"***"})").arg(k);
        }
        // A number is masked too, and its replacement is a quoted string; the space after the
        // colon survives.
        QTest::newRow("number value") << QStringLiteral(R"({"verificationCode": 739164})")
                                      << QStringLiteral(R"({"verificationCode": "***"})");
        // null carries no secret, so it stays.
        QTest::newRow("null stays") << QStringLiteral(R"({"token":null})") << QStringLiteral(R"({"token":null})");
        // Text cut off inside a value is still masked: the unterminated value becomes "***" with a
        // closing quote, though the missing brace stays missing.
        QTest::newRow("cut inside the value") << QStringLiteral("{\"token\":\"eyJhbGciOi")
                                              << QStringLiteral("{\"token\":\"***\"");
        // Keys must match whole: a key that only begins with a secret name is untouched, and so is
        // the name when it appears as a value.
        QTest::newRow("a key that only looks like one") << QStringLiteral(R"({"tokenCount":3,"passwordHint":"猫"})")
                                                        << QStringLiteral(R"({"tokenCount":3,"passwordHint":"猫"})");
        QTest::newRow("the word as a value") << QStringLiteral(R"({"label":"token"})")
                                             << QStringLiteral(R"({"label":"token"})");
        QTest::newRow("no secret at all") << QStringLiteral(R"({"content":[{"id":22,"title":"英语打卡"}]})")
                                          << QStringLiteral(R"({"content":[{"id":22,"title":"英语打卡"}]})");
        // Text that isn't JSON passes through unchanged even when it contains a key name.
        QTest::newRow("not JSON") << QStringLiteral("<html>token</html>") << QStringLiteral("<html>token</html>");
    }

    void masksEverySecretKey()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        // The comparison is exact, so surrounding text must be preserved byte for byte.
        QCOMPARE(maskSecrets(text), masked);
    }
};

QTEST_GUILESS_MAIN(TestConsoleMask)
#include "tst_console_mask.moc"
