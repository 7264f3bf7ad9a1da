#pragma once
// A small HTTP/1.1 peer on loopback: it answers what a test scripts and records what it received.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path with query, as sent
    QByteArray path;
    QByteArray query;  // without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct ScriptedResponse {
    ScriptedResponse() = default;
    ScriptedResponse(int status, QByteArray body, QByteArray contentType = "application/json")
        : status(status), body(std::move(body)), contentType(std::move(contentType))
    {
    }

    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    enum class Mode {
        Answer,            // status, headers and body at once
        Hang,              // reads the request, never answers
        Close,             // drops the connection
        Stream,            // body, then `filler` repeated up to `streamBytes` in all, a chunk per tick
        Endless,           // chunked: body, then `filler` repeated forever, a chunk per tick
        StallAfterHeaders, // status and headers (Content-Length `streamBytes`), body, then nothing
        Held,              // kept back until the test releases it (answers in an order the test chooses)
    } mode = Mode::Answer;
    // The answer leaves this long after the request arrived (answers on other connections may overtake it).
    int delayMs = 0;
    // Streaming: the whole length (Stream, StallAfterHeaders), whether Content-Length announces it
    // (Stream), what fills the body, how much goes per tick, and the pause between ticks.
    qint64 streamBytes = 0;
    bool announceLength = true;
    QByteArray filler = "0,";
    int chunkBytes = 64 * 1024;
    int tickMs = 1;

    static ScriptedResponse json(int status, const QByteArray &body) { return {status, body}; }
    static ScriptedResponse hang() { ScriptedResponse r; r.mode = Mode::Hang; return r; }
    static ScriptedResponse close() { ScriptedResponse r; r.mode = Mode::Close; return r; }
    // `bytes` in all: `start`, then filler; with or without Content-Length.
    static ScriptedResponse stream(qint64 bytes, const QByteArray &start = "[", bool announceLength = true)
    {
        ScriptedResponse r{200, start};
        r.mode = Mode::Stream;
        r.streamBytes = bytes;
        r.announceLength = announceLength;
        return r;
    }
    static ScriptedResponse endless(const QByteArray &start = "[")
    {
        ScriptedResponse r{200, start};
        r.mode = Mode::Endless;
        return r;
    }
    // Announces `announced` bytes, sends `start`, then waits forever.
    static ScriptedResponse stallAfterHeaders(qint64 announced, const QByteArray &start = {})
    {
        ScriptedResponse r{200, start};
        r.mode = Mode::StallAfterHeaders;
        r.streamBytes = announced;
        return r;
    }
    static ScriptedResponse held(int status, const QByteArray &body)
    {
        ScriptedResponse r{status, body};
        r.mode = Mode::Held;
        return r;
    }
};

class ScriptedServer : public QObject
{
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest &)>;

    ScriptedServer();
    quint16 port() const { return m_server.serverPort(); }
    QString origin() const;

    // A handler for one method and path (without query); it answers every such request.
    void on(const QByteArray &method, const QByteArray &path, Handler handler);
    // Answers queued for requests no handler takes, in order.
    void enqueue(ScriptedResponse response);
    void reset();

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QByteArray &path) const;

    // Answers kept back by Mode::Held, in the order their requests arrived.
    int heldCount() const { return int(m_held.size()); }
    // Sends the held answer at that index now (each one once).
    void release(int index);

private:
    void onConnection();
    void tryAnswer(QTcpSocket *socket);
    void startStream(QTcpSocket *socket, const ScriptedResponse &response);

    QTcpServer m_server;
    QHash<QByteArray, Handler> m_handlers;
    QList<ScriptedResponse> m_queue;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray out;
        bool sent = false;
    };
    QList<Held> m_held;
};
