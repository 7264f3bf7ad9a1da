#pragma once
// The real reference server as a child process on free loopback ports, with a fresh database;
// its standard output is kept so tests can read the SMS codes it "sends".
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

class ReferenceServer
{
public:
    // binary: the mirelune-server executable; seedDemo also creates the demo account; extraArgs
    // go to the server as they are (for example "--admin-phone" and a number).
    explicit ReferenceServer(const QString &binary, bool seedDemo = false, const QStringList &extraArgs = {})
    {
        QStringList args{QStringLiteral("--data"), m_dir.path(), QStringLiteral("--backend"),
                         QStringLiteral("127.0.0.1:0"), QStringLiteral("--content"), QStringLiteral("127.0.0.1:0"),
                         QStringLiteral("--no-dispatch")};
        if (seedDemo)
            args << QStringLiteral("--seed-demo");
        args << extraArgs;
        m_process.setProgram(binary);
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        });
        m_process.start();
        m_started = m_process.waitForStarted(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!backend().isEmpty() && !content().isEmpty(), 10000);
        // The addresses are printed before the demo account is written.
        if (seedDemo)
            QTRY_VERIFY_WITH_TIMEOUT(m_output.contains(QStringLiteral("demo account")), 10000);
    }

    ~ReferenceServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }

    bool started() const { return m_started && !backend().isEmpty(); }
    // Where the server keeps its data (its SQLite file is "mirelune.db" there).
    QString dataDir() const { return m_dir.path(); }
    QString backend() const { return lineValue(QStringLiteral("backend: ")); }
    QString content() const { return lineValue(QStringLiteral("content: ")); }

    // The latest code sent to a phone number, or empty.
    QString smsCode(const QString &phone) const
    {
        const QRegularExpression line(QStringLiteral("phone=%1 code=(\\d{6})").arg(QRegularExpression::escape(phone)));
        QString code;
        for (auto it = line.globalMatch(m_output); it.hasNext();)
            code = it.next().captured(1);
        return code;
    }

private:
    QString lineValue(const QString &prefix) const
    {
        for (const QString &l : m_output.split(QLatin1Char('\n'))) {
            if (l.startsWith(prefix))
                return l.mid(prefix.size()).trimmed();
        }
        return {};
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
    bool m_started = false;
};
