// Secret members masked in console text by what their keys mean, however spelled; credential
// headers masked; text that can hold none passes unchanged; console lines cut.
#include "console.h"
#include "console_capture.h"
#include "http_client.h"

#include <QTest>

class TestConsoleMask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void masksEverySecretKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        for (const char *key : {"token", "accessToken", "refreshToken", "access_token", "refresh_token", "password",
                                "newPassword", "oldPassword", "verificationCode"}) {
            const QString k = QString::fromLatin1(key);
            // Each listed key gets its string value replaced by "***" while the neighbouring "id"
            // member is left exactly as written.
            QTest::newRow(key) << QStringLiteral(R"({"id":1,"%1":"s3cr3t"})").arg(k)
                               << QStringLiteral(R"({"id":1,"%1":"***"})").arg(k);
        }
        // A number value is masked too, and the mask is written as a quoted string; the space
        // after the colon is kept.
        QTest::newRow("number value") << QStringLiteral(R"({"verificationCode": 739164})")
                                      << QStringLiteral(R"({"verificationCode": "***"})");
        // A null value holds no secret, so it stays null instead of becoming "***".
        QTest::newRow("null stays") << QStringLiteral(R"({"token":null})") << QStringLiteral(R"({"token":null})");
        // When the text ends inside a secret value, the partial value still becomes a quoted
        // "***", and nothing is added to close the object.
        QTest::newRow("cut inside the value") << QStringLiteral("{\"token\":\"eyJhbGciOi")
                                              << QStringLiteral("{\"token\":\"***\"");
        // Keys match only as whole names: "tokenCount" and "passwordHint" merely begin with a
        // secret word.
        QTest::newRow("a key that only looks like one") << QStringLiteral(R"({"tokenCount":3,"passwordHint":"猫"})")
                                                        << QStringLiteral(R"({"tokenCount":3,"passwordHint":"猫"})");
        // Only keys are matched, never values.
        QTest::newRow("the word as a value") << QStringLiteral(R"({"label":"token"})")
                                             << QStringLiteral(R"({"label":"token"})");
        QTest::newRow("no secret at all") << QStringLiteral(R"({"content":[{"id":22,"title":"英语打卡"}]})")
                                          << QStringLiteral(R"({"content":[{"id":22,"title":"英语打卡"}]})");
        // Text that does not parse as JSON is returned unchanged, even when it contains a secret
        // word.
        QTest::newRow("not JSON") << QStringLiteral("<html>token</html>") << QStringLiteral("<html>token</html>");

        // Keys by meaning: escaped, odd-cased, with separators, nested.
        QTest::newRow("escaped letter") << QStringLiteral(R"({"tok\u0065n":"s3cr3t"})") << QStringLiteral(R"({"tok\u0065n":"***"})");
        // Matching uses the decoded key, but the output keeps the key spelled as it was received.
        QTest::newRow("every letter escaped") << QStringLiteral(R"({"\u0074\u006F\u006B\u0065\u006E":"s3cr3t"})")
                                              << QStringLiteral(R"({"\u0074\u006F\u006B\u0065\u006E":"***"})");
        // The escape decodes to a capital P, so this row checks escaping and case-insensitive
        // matching together.
        QTest::newRow("escaped capital") << QStringLiteral(R"({"\u0050assword":"hunter2"})") << QStringLiteral(R"({"\u0050assword":"***"})");
        QTest::newRow("upper case") << QStringLiteral(R"({"TOKEN":"s3cr3t"})") << QStringLiteral(R"({"TOKEN":"***"})");
        QTest::newRow("odd case") << QStringLiteral(R"({"AccessToken":"s3cr3t","VerificationCODE":"123456"})")
                                  << QStringLiteral(R"({"AccessToken":"***","VerificationCODE":"***"})");
        // Underscores and hyphens are ignored when keys are compared, so "refresh-token" matches
        // like "refreshToken".
        QTest::newRow("separators") << QStringLiteral(R"({"ACCESS_TOKEN":"a","refresh-token":"b","new_password":"c"})")
                                    << QStringLiteral(R"({"ACCESS_TOKEN":"***","refresh-token":"***","new_password":"***"})");
        QTest::newRow("nested") << QStringLiteral(R"({"data":{"user":{"id":1,"session":{"accessToken":"s3cr3t"}}}})")
                                << QStringLiteral(R"({"data":{"user":{"id":1,"session":{"accessToken":"***"}}}})");
        QTest::newRow("in an array") << QStringLiteral(R"([{"token":"a"},{"token":"b"}])") << QStringLiteral(R"([{"token":"***"},{"token":"***"}])");
        // A whole object under a secret key collapses to one "***", and the member after it
        // survives.
        QTest::newRow("object value") << QStringLiteral(R"({"token":{"value":"s3cr3t","alg":"HS256"},"id":2})")
                                      << QStringLiteral(R"({"token":"***","id":2})");
        QTest::newRow("array value") << QStringLiteral(R"({"password":["s3","cr3t"],"id":2})") << QStringLiteral(R"({"password":"***","id":2})");
        // Credential header names are also treated as secret keys inside JSON text.
        QTest::newRow("header map as JSON") << QStringLiteral(R"({"Set-Cookie":"sid=s3cr3t","authorization":"Bearer s3cr3t","Cookie":"a=b"})")
                                            << QStringLiteral(R"({"Set-Cookie":"***","authorization":"***","Cookie":"***"})");
        // The escaped quote does not end the first key, so "to\"ken" is not a secret, and only the
        // later "token" is masked.
        QTest::newRow("escaped quote in a key") << QStringLiteral("{\"to\\\"ken\":\"x\",\"token\":\"y\"}")
                                                << QStringLiteral("{\"to\\\"ken\":\"x\",\"token\":\"***\"}");
        // Decoded, this key is "tokenCount", which is not a secret.
        QTest::newRow("escaped look-alike") << QStringLiteral(R"({"tok\u0065nCount":3})") << QStringLiteral(R"({"tok\u0065nCount":3})");
    }

    void masksEverySecretKey()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        // The whole masked string is compared, so any change outside the secret values also fails.
        QCOMPARE(maskSecrets(text), masked);
    }

    void masksCredentialHeaders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        QTest::newRow("Authorization") << QStringLiteral("Authorization") << true;
        QTest::newRow("authorization") << QStringLiteral("authorization") << true;
        QTest::newRow("AUTHORIZATION") << QStringLiteral("AUTHORIZATION") << true;
        // The row is named in canonical case but feeds the lower-case spelling.
        QTest::newRow("Proxy-Authorization") << QStringLiteral("proxy-authorization") << true;
        QTest::newRow("Set-Cookie") << QStringLiteral("Set-Cookie") << true;
        QTest::newRow("set-cookie") << QStringLiteral("set-cookie") << true;
        QTest::newRow("Cookie") << QStringLiteral("COOKIE") << true;
        QTest::newRow("Content-Type") << QStringLiteral("Content-Type") << false;
        // "Cookie" inside a longer header name does not count.
        QTest::newRow("X-Cookie-Policy") << QStringLiteral("X-Cookie-Policy") << false;
    }

    // Request header maps and the headers of an answer alike.
    void masksCredentialHeaders()
    {
        QFETCH(QString, name);
        QFETCH(bool, secret);
        const QString value = QStringLiteral("s3cr3t-value");
        // The same header is checked through two paths: the request map's text and an answer's
        // byte-pair headers.
        const QString request = headerMapText({{name, value}});
        HttpResponse response;
        response.headers.append({name.toLatin1(), value.toLatin1()});
        const QString answer = response.headersConsoleText();
        // A secret header must lose its value and show the mask, while any other header must keep
        // its value and show no mask.
        QCOMPARE(request.contains(value), !secret);
        QCOMPARE(answer.contains(value), !secret);
        QCOMPARE(request.contains(kMasked), secret);
        QCOMPARE(answer.contains(kMasked), secret);
    }

    void cutsConsoleLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("printed");
        QTest::newRow("short") << QStringLiteral("响应状态码: 401") << QStringLiteral("响应状态码: 401");
        // A line exactly at the limit is printed whole, with no suffix.
        QTest::newRow("at the limit") << QString(kConsoleLineChars, u'x') << QString(kConsoleLineChars, u'x');
        QTest::newRow("62,428 characters") << QString(62428, u'x') << QString(kConsoleLineChars, u'x') + QStringLiteral("…（共62428个字符）");
        // The emoji are surrogate pairs, so the line is kConsoleLineChars + 3 UTF-16 units. With
        // 1999 leading x's, that makes 2003, which the suffix reports. A cut at kConsoleLineChars
        // would split the first pair, so the whole pair is dropped and only the x's remain.
        QTest::newRow("a pair at the cut") << QString(kConsoleLineChars - 1, u'x') + QStringLiteral("😀😀")
                                           << QString(kConsoleLineChars - 1, u'x') + QStringLiteral("…（共2003个字符）");
        // console() masks secrets as well as cutting the line, and the escaped key keeps its
        // spelling.
        QTest::newRow("secret masked") << QStringLiteral(R"(响应体: {"tok\u0065n":"s3cr3t"})") << QStringLiteral(R"(响应体: {"tok\u0065n":"***"})");
    }

    void cutsConsoleLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, printed);
        // Captured lines accumulate across rows, so the list is cleared before each row. Expecting
        // exactly one line also shows that a long line is cut, not split.
        ConsoleCapture::clear();
        console(line);
        QCOMPARE(ConsoleCapture::lines(), QStringList{printed});
    }

    void initTestCase()
    {
        // The capture is installed once before any test, so every console() call in later rows is
        // recorded.
        ConsoleCapture::install();
    }
};

QTEST_GUILESS_MAIN(TestConsoleMask)
#include "tst_console_mask.moc"
