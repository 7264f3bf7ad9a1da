// The fast decoder against the ordered one it replaces for reading: the same texts accepted and
// refused, the same values (types included) where accepted.
#include "http_client.h"
#include "json_document.h"

#include <QStringEncoder>
#include <QTest>
#include <string>

namespace {

// Builds depth copies of open, then inner, then depth copies of close: nested(2, "[", "1", "]")
// gives [[1]].
std::string nested(int depth, const std::string &open, const std::string &inner, const std::string &close)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    s += inner;
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}

// The ordered decoder as the transport used it: depth checked first, then parsed.
std::optional<Json> ordered(const std::string &text)
{
    return parseJsonUtf8(text);
}

} // namespace

class TestJsonDocument : public QObject
{
    Q_OBJECT

private slots:
    // accepted is the verdict of the old decoder for the row. sameKinds says whether the type tags
    // of every node must also match.
    void sameAsTheOrderedDecoder_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("sameKinds");
        // The text is copied by its length, so control and invalid bytes inside it reach the
        // decoders unchanged.
        const auto row = [](const char *name, const std::string &text, bool accepted, bool sameKinds = true) {
            QTest::newRow(name) << QByteArray(text.data(), qsizetype(text.size())) << accepted << sameKinds;
        };
        row("page", R"({"content":[{"id":1,"title":"妈妈的生日","customDataList":[{"dataKey":"礼物","dataOrder":1}]}],"hasNext":false})", true);
        row("zero", "0", true);
        // The one kind that differs: simdjson does not keep the sign of an integer zero, which the
        // ordered decoder stored as signed; both read as the integer 0.
        row("minus zero", "-0", true, false);
        row("minus zero float", "-0.0", true);
        row("integral float", "12.0", true);
        row("exponent", "1e2", true);
        row("int64 max", "9223372036854775807", true);
        // This value is past int64 but within uint64. The kind check below requires both decoders
        // to give it the same type.
        row("int64 max + 1", "9223372036854775808", true);
        row("uint64 max", "18446744073709551615", true);
        row("uint64 max + 1 is a float", "18446744073709551616", true);
        row("int64 min", "-9223372036854775808", true);
        row("int64 min - 1 is a float", "-9223372036854775809", true);
        row("huge integer inside an object", R"({"id": 123456789012345678901234567890, "t": "e."})", true);
        row("largest double", "1.7976931348623157e308", true);
        row("smallest subnormal", "4.9e-324", true);
        row("underflow to zero", "1e-400", true);
        // An exponent beyond the double range is refused by both decoders, while 1e-400 above
        // reads as zero.
        row("overflow", "1e400", false);
        // Reading the huge integer as a float does not excuse the overflowing number that follows
        // it.
        row("overflow beside a huge integer", "[123456789012345678901234567890, 1e400]", false);
        row("leading zero", "01", false);
        row("bare minus", "-", false);
        row("fraction without digits", "1.", false);
        row("plus sign", "+1", false);
        row("escaped pair", R"("\ud83c\udf82")", true);
        row("lone high surrogate", R"("\ud800")", false);
        row("lone low surrogate", R"("\udc00")", false);
        row("high surrogate then text", R"("\ud800x")", false);
        row("escaped nul", R"("a\u0000b")", true);
        // Bytes below 0x20, tab included, must be escaped inside strings. 0x7f, two rows down, is
        // below no such bound and is accepted.
        row("raw control character", "\"a\x01\"", false);
        row("raw tab", "\"a\tb\"", false);
        row("delete character", "\"\x7f\"", true);
        row("invalid byte", "\"\xff\"", false);
        row("overlong slash", "\"\xc0\xaf\"", false);
        row("encoded surrogate", "\"\xed\xa0\x80\"", false);
        row("beyond U+10FFFF", "\"\xf4\x90\x80\x80\"", false);
        row("truncated sequence", "\"\xe5\xa6\"", false);
        // One leading byte-order mark is skipped, but a second one is refused.
        row("byte-order mark", "\xef\xbb\xbf{\"a\":1}", true);
        row("two byte-order marks", "\xef\xbb\xbf\xef\xbb\xbf{}", false);
        row("white space around", " \n\t{} \r\n", true);
        row("empty", "", false);
        row("white space only", "  ", false);
        row("two values", "1 2", false);
        row("trailing comma", "[1,]", false);
        row("trailing text", "[1]x", false);
        row("single quotes", "{'a':1}", false);
        // Duplicate keys are accepted. readsValuesInPlace shows which of them find returns.
        row("duplicate keys", R"({"a":1,"b":2,"a":3})", true);
        row("duplicate key last null", R"({"a":1,"a":null})", true);
        // The depth limit is 64: 64 nested arrays pass and 65 fail, whether or not a value sits
        // innermost.
        row("arrays 64 deep", nested(64, "[", "", "]"), true);
        row("arrays 64 deep around a number", nested(64, "[", "1", "]"), true);
        row("arrays 65 deep", nested(65, "[", "", "]"), false);
        row("arrays 65 deep around a number", nested(65, "[", "1", "]"), false);
        row("objects 64 deep", nested(64, R"({"a":)", "1", "}"), true);
        // 63 wrappers around {} make 64 object levels. The next row adds a 65th.
        row("objects 64 deep, empty inside", nested(63, R"({"a":)", "{}", "}"), true);
        row("objects 65 deep, empty inside", nested(64, R"({"a":)", "{}", "}"), false);
        // At the limit the depth is counted on every branch, not only the first.
        row("a value 64 deep beside an empty array", nested(63, "[", "[],[1]", "]"), true);
        // Here [[]] reaches level 65 only in the second branch, so refusal proves that later
        // branches are counted too.
        row("an empty array 65 deep in a later branch", nested(63, "[", "[1],[[]]", "]"), false);
        row("an empty object 65 deep in a later member", nested(63, R"({"a":)", R"({"b":1,"c":{}})", "}"), false);
        // The 100 brackets are string content and add no depth.
        row("brackets inside strings do not nest", "[\"" + std::string(100, '[') + "\"]", true);
        row("very deep", nested(5000, "[", "", "]"), false);
        row("unclosed", "[1,2", false);
        row("literals", "[true,false,null]", true);
        row("truncated literal", "[nul]", false);
    }

    // The old decoder is first checked against the row, then the new one. A refusal must give a
    // reason. An acceptance must match in printed text, in node kinds where required, and by Json
    // equality.
    void sameAsTheOrderedDecoder()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QFETCH(bool, sameKinds);
        const std::string s(text.constData(), size_t(text.size()));
        const std::optional<Json> expected = ordered(s);
        QCOMPARE(expected.has_value(), accepted); // the row states the old rule

        QString reason;
        const std::optional<JsonDocument> doc = JsonDocument::parse(s, &reason);
        QCOMPARE(doc.has_value(), accepted);
        if (!accepted) {
            QVERIFY(!reason.isEmpty());
            return;
        }
        const Json actual = doc->root().toJson();
        QCOMPARE(QString::fromStdString(actual.dump()), QString::fromStdString(expected->dump()));
        // The kinds too: an unsigned stays unsigned, a float stays a float.
        const auto kinds = [](const Json &j) {
            std::string out;
            // The lambda takes itself as a parameter because a lambda cannot name itself to
            // recurse.
            const auto walk = [&out](const auto &self, const Json &v) -> void {
                out += std::to_string(int(v.type()));
                for (const Json &child : v.is_structured() ? v : Json::array())
                    self(self, child);
            };
            walk(walk, j);
            return out;
        };
        if (sameKinds)
            QCOMPARE(QString::fromStdString(kinds(actual)), QString::fromStdString(kinds(*expected)));
        // Equality must hold even for minus zero, where the kinds are allowed to differ.
        QVERIFY(actual == *expected);
    }

    // The ordered decoder took a NUL byte for the end of the text; JSON has no such rule.
    void refusesTextAfterANulByte_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Explicit lengths keep the bytes after the embedded NUL in each row.
        QTest::newRow("garbage after the document") << QByteArray("[1]\0garbage", 12);
        QTest::newRow("a second document") << QByteArray("{\"a\":1}\0{\"a\":2}", 15);
        QTest::newRow("unclosed brackets") << QByteArray("[[\"x\"]]\0]]]", 11);
    }

    void refusesTextAfterANulByte()
    {
        QFETCH(QByteArray, text);
        const std::string s(text.constData(), size_t(text.size()));
        // The old decoder stops at the NUL and accepts, while the new one reads the whole buffer
        // and refuses.
        QVERIFY(ordered(s)); // what the old rule let through
        QString reason;
        QVERIFY(!JsonDocument::parse(s, &reason));
        QVERIFY(!reason.isEmpty());
    }

    // A body is decoded as its text was before: valid UTF-8 as it came, other charsets and invalid
    // UTF-8 through text() (invalid bytes replaced).
    void bodyDecodesAsItsText_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        const QByteArray page = R"({"title":"妈妈的生日","n":1})";
        QStringEncoder gbk("GBK");
        QTest::newRow("JSON, no charset") << QByteArray("application/json") << page << true;
        QTest::newRow("charset utf-8") << QByteArray("application/json; charset=UTF-8") << page << true;
        // Through a body, two byte-order marks still decode and three do not, unlike the direct
        // decoder's rows.
        QTest::newRow("byte-order mark") << QByteArray("application/json") << "\xef\xbb\xbf" + page << true;
        QTest::newRow("two byte-order marks") << QByteArray("application/json") << "\xef\xbb\xbf\xef\xbb\xbf" + page << true;
        QTest::newRow("three byte-order marks") << QByteArray("application/json") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf\xef\xbb\xbf{}") << false;
        // Invalid UTF-8 inside a string is replaced and the body is accepted. The same byte
        // between values, in the row after next but one, is refused.
        QTest::newRow("invalid byte in a string, replaced") << QByteArray("application/json") << QByteArray("{\"t\":\"a\xff\"}") << true;
        QTest::newRow("encoded surrogate, replaced") << QByteArray("application/json") << QByteArray("[\"\xed\xa0\x80\"]") << true;
        QTest::newRow("cut sequence at the end, replaced") << QByteArray("application/json") << QByteArray("[\"\xe5\xa6\"]") << true;
        QTest::newRow("invalid byte outside strings") << QByteArray("application/json") << QByteArray("[1,\xff]") << false;
        // The page is re-encoded as GBK, so the Chinese title arrives as GBK bytes that the
        // charset parameter must convert.
        QTest::newRow("GBK") << QByteArray("application/json; charset=gbk") << QByteArray(gbk.encode(QString::fromUtf8(page))) << true;
        QTest::newRow("Latin-1") << QByteArray("application/json; charset=iso-8859-1") << QByteArray("[\"caf\xe9\"]") << true;
        QTest::newRow("text without charset is Latin-1") << QByteArray("text/plain") << page << true;
        QTest::newRow("unknown charset reads as UTF-8") << QByteArray("application/json; charset=x-none") << page << true;
        QTest::newRow("lone surrogate escape") << QByteArray("application/json") << QByteArray(R"(["\udc00"])") << false;
        QTest::newRow("not JSON") << QByteArray("text/html") << QByteArray("<html>出错了</html>") << false;
    }

    // Builds a 200 response with the given content type and body. The old path parses text() and
    // the new one uses takeDocument, and both must agree on acceptance and content.
    void bodyDecodesAsItsText()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        HttpResponse response;
        response.statusCode = 200;
        response.headers.append({QByteArray("Content-Type"), contentType});
        response.body = body;
        const std::optional<Json> before = parseJson(response.text());
        QCOMPARE(before.has_value(), accepted); // the row states the old rule
        const std::optional<JsonDocument> doc = response.takeDocument();
        QCOMPARE(doc.has_value(), accepted);
        if (accepted)
            QCOMPARE(QString::fromStdString(doc->root().toJson().dump()), QString::fromStdString(before->dump()));
    }

    // The object has seven members, two of them named "a". size counts both, and members returns
    // them in text order.
    void readsValuesInPlace()
    {
        const auto doc = JsonDocument::parse(
            R"({"a":1,"s":"文字","n":null,"list":[1,-2,3.5,"x",[],{}],"a":2,"u":18446744073709551615,"f":true})");
        QVERIFY(doc);
        const JsonValue root = doc->root();
        QVERIFY(root.isObject());
        QCOMPARE(root.size(), 7);
        // find returns the later duplicate, so "a" reads as 2.
        QCOMPARE(root.find("a")->int64(), 2); // the last of two
        QCOMPARE(root.find("s")->text(), QStringLiteral("文字"));
        QVERIFY(root.find("n")->isNull());
        QVERIFY(!root.find("missing"));
        // uint64 max keeps the Unsigned type and its exact value.
        QCOMPARE(root.find("u")->type(), JsonValue::Type::Unsigned);
        QCOMPARE(root.find("u")->uint64(), std::numeric_limits<quint64>::max());
        QVERIFY(root.find("f")->boolean());

        QStringList keys;
        for (const auto m : root.members())
            keys << QString::fromUtf8(m.key.data(), qsizetype(m.key.size()));
        QCOMPARE(keys, QStringList({"a", "s", "n", "list", "a", "u", "f"}));

        const JsonValue list = *root.find("list");
        QCOMPARE(list.size(), 6);
        QList<JsonValue::Type> types;
        for (const JsonValue v : list.elements())
            types << v.type();
        QCOMPARE(types, (QList<JsonValue::Type>{JsonValue::Type::Integer, JsonValue::Type::Integer, JsonValue::Type::Float,
                                                JsonValue::Type::String, JsonValue::Type::Array, JsonValue::Type::Object}));
        QCOMPARE(list.elements().begin() == list.elements().end(), false);
        // Element 4 of the list is the empty array.
        const JsonValue empty = *std::next(list.elements().begin(), 4);
        QVERIFY(empty.elements().begin() == empty.elements().end());
        QCOMPARE(empty.size(), 0);
        // Asking a value for what it is not gives nothing.
        QVERIFY(!list.find("a"));
        QVERIFY(root.elements().begin() == root.elements().end());
        QVERIFY(JsonValue().isNull());
    }

    // A document keeps its values valid when moved (a worker decodes large bodies and hands them over).
    void movedDocumentKeepsItsValues()
    {
        std::optional<JsonDocument> doc = JsonDocument::parse(R"({"title":"一段很长的标题，超过短字符串的长度"})");
        QVERIFY(doc);
        const JsonValue before = doc->root();
        JsonDocument moved = std::move(*doc);
        doc.reset();
        QCOMPARE(before.find("title")->text(), QStringLiteral("一段很长的标题，超过短字符串的长度"));
        QCOMPARE(moved.root().find("title")->text(), QStringLiteral("一段很长的标题，超过短字符串的长度"));
        // A part of it handed on as the root of its own document, moved again.
        JsonDocument part = std::move(moved).rootedAt(*before.find("title"));
        const JsonDocument again = std::move(part);
        QCOMPARE(again.root().text(), QStringLiteral("一段很长的标题，超过短字符串的长度"));
        // A default-constructed document has a null root.
        QVERIFY(JsonDocument().root().isNull());
    }

    // Readers given an ordered Json read it through the same decoder, at any depth.
    void fromOrderedJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("record") << QByteArray(R"({"id":7,"title":"t","list":[1,2.5,-3,null,true]})");
        QTest::newRow("huge integer") << QByteArray(R"({"id":123456789012345678901234567890})");
        QTest::newRow("deeper than answers may be") << QByteArray(nested(200, "[", "1", "]").c_str());
        QTest::newRow("duplicate keys") << QByteArray(R"({"a":1,"a":2})");
    }

    // Converts a Json to a JsonDocument and back, and the printed text must be unchanged. The
    // 200-deep row shows that the 64-level parse limit does not apply to this path.
    void fromOrderedJson()
    {
        QFETCH(QByteArray, text);
        const Json source = Json::parse(text.toStdString());
        const JsonDocument doc = JsonDocument::from(source);
        QCOMPARE(QString::fromStdString(doc.root().toJson().dump()), QString::fromStdString(source.dump()));
    }

    // 40000 objects exceed the size of the thread's parser. Rechecking the big document after a
    // small parse shows that the later parse leaves it intact.
    void largeDocumentWithItsOwnParser()
    {
        // Beyond the size the thread's parser keeps; then a small one on the same thread again.
        std::string big = "[";
        for (int i = 0; i < 40000; ++i)
            big += (i ? "," : "") + std::string(R"({"k":"一二三"})");
        big += "]";
        const auto doc = JsonDocument::parse(big);
        QVERIFY(doc);
        QCOMPARE(doc->root().size(), 40000);
        const auto small = JsonDocument::parse("[1]");
        QVERIFY(small);
        QCOMPARE(doc->root().size(), 40000);
        QCOMPARE(small->root().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestJsonDocument)
#include "tst_json_document.moc"
