// What a person is shown of a peer's text: failure texts through the one cut, record texts
// without control characters, and either bidi-isolated when they hold right-to-left letters.
#include "shown_text.h"

#include <QTest>

namespace {

// The first-strong isolate (U+2068) and pop directional isolate (U+2069) pair; every expected
// right-to-left result below is wrapped in exactly one such pair.
const QString kFsi = QString(QChar(0x2068));
const QString kPdi = QString(QChar(0x2069));

} // namespace

class ShownTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In excerpts, control characters and line breaks become single spaces, markup and its script
    // content are dropped, entities are decoded, and the result is cut at 200 UTF-16 units plus an
    // ellipsis.
    void excerpts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain message") << QStringLiteral("用户名或密码错误") << QStringLiteral("用户名或密码错误");
        // Each of these characters is one UTF-16 unit, so 20,800 are cut to the first 200 followed
        // by the ellipsis.
        QTest::newRow("20,800 characters") << QStringLiteral("错").repeated(20800) << QStringLiteral("错").repeated(200) + u'…';
        QTest::newRow("lines as one") << QStringLiteral("第一行\n第二行\r\n\n第三行") << QStringLiteral("第一行 第二行 第三行");
        // ESC, BEL and NEL each turn into a space while the printable rest of the escape sequence
        // stays.
        QTest::newRow("control characters") << QStringLiteral("a\x1b[31mb\x07" "c\u0085d") << QStringLiteral("a [31mb c d");
        QTest::newRow("line separators") << QStringLiteral("上\u2028下\u2029尾") << QStringLiteral("上 下 尾");
        QTest::newRow("markup dropped") << QStringLiteral("<b>失败</b><script>x()</script>了 &amp; 好") << QStringLiteral("失败 了 & 好");
        QTest::newRow("right-to-left override removed") << QStringLiteral("文件 \u202E1gpj.exe") << QStringLiteral("文件 1gpj.exe");
        QTest::newRow("Arabic isolated") << QStringLiteral("خطأ 42") << kFsi + QStringLiteral("خطأ 42") + kPdi;
        // Each emoji is a surrogate pair of two units. "a" plus 99 emoji is 199 units, and the
        // next emoji would end at 201, so the cut stops before it.
        QTest::newRow("a pair not split at the cut") << QStringLiteral("a") + QStringLiteral("😀").repeated(150)
                                                     << QStringLiteral("a") + QStringLiteral("😀").repeated(99) + u'…';
        // An excerpt already at the limit, with its ellipsis, passes through unchanged rather than
        // being cut again.
        QTest::newRow("cut twice is cut once") << QStringLiteral("错").repeated(200) + u'…' << QStringLiteral("错").repeated(200) + u'…';
        // Text of only white space comes out as an empty string.
        QTest::newRow("only white space") << QStringLiteral(" \n\t ") << QString();
    }

    void excerpts()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(shownExcerpt(text), shown);
        // Cutting a second time must give the same text, which shows the excerpt is stable under
        // repeated passes.
        QCOMPARE(shownExcerpt(shownExcerpt(text)), shown);
    }

    // In record texts, control characters are removed rather than turned into spaces. Tabs become
    // spaces, line breaks survive only when multiLine is set, and bidi controls are stripped
    // before right-to-left text is wrapped anew.
    void recordTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ordinary title") << QStringLiteral("妈妈生日 🎂") << false << QStringLiteral("妈妈生日 🎂");
        QTest::newRow("override in a title") << QStringLiteral("\u202E1gpj.exe") << false << QStringLiteral("1gpj.exe");
        QTest::newRow("embedding, isolate and marks") << QStringLiteral("\u202Ba\u202C\u2067b\u2069\u200Fc\u200E")
                                                      << false << QStringLiteral("abc");
        QTest::newRow("escape sequence") << QStringLiteral("\x1b[2J标题\x1b[0m") << false << QStringLiteral("[2J标题[0m");
        // The explicit length of 5 keeps the NUL byte inside the string instead of letting it end
        // the text.
        QTest::newRow("NUL and DEL") << QString::fromUtf8("a\0b\x7f" "c", 5) << false << QStringLiteral("abc");
        QTest::newRow("tab as a space") << QStringLiteral("a\tb") << false << QStringLiteral("a b");
        QTest::newRow("line break in a title") << QStringLiteral("上\n下") << false << QStringLiteral("上下");
        QTest::newRow("line break in a description") << QStringLiteral("上\n下\r") << true << QStringLiteral("上\n下");
        QTest::newRow("Hebrew title isolated") << QStringLiteral("יום הולדת") << false << kFsi + QStringLiteral("יום הולדת") + kPdi;
        // The override is removed first, and the Arabic letters left behind are then isolated.
        QTest::newRow("Arabic with an override") << QStringLiteral("\u202Eعيد") << false << kFsi + QStringLiteral("عيد") + kPdi;
        // Incoming isolates are stripped before wrapping, so the result has one pair, not two.
        QTest::newRow("isolated once") << kFsi + QStringLiteral("عيد") + kPdi << false << kFsi + QStringLiteral("عيد") + kPdi;
    }

    void recordTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, multiLine);
        QFETCH(QString, shown);
        QCOMPARE(shownText(text, multiLine), shown);
        // What the editor starts from carries none of the display's marks, and saved and read
        // back it shows the same.
        const QString edited = editedText(shown);
        // The editor's starting text must not carry the display isolates back into what is saved.
        QVERIFY(!edited.contains(kFsi) && !edited.contains(kPdi));
        QCOMPARE(shownText(edited, multiLine), shown);
    }
};

QTEST_GUILESS_MAIN(ShownTextTest)
#include "tst_shown_text.moc"
