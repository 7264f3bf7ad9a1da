/*
 * Serves scripted HTTP/1.1 answers on a loopback port. Each connection's bytes collect in a
 * per-socket buffer, and tryAnswer parses every complete request in it, records it, then picks the
 * answer: the handler for its method and path, else the next queued response, else a 404. The
 * response's mode decides whether it is written at once, after a delay, kept for release, dropped,
 * left unanswered, or fed out by startStream's timer. A socket's buffer is dropped when it
 * disconnects, and reset clears handlers, queue, records and held answers.
 */
#include "scripted_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

// Names match case-insensitively and the first match wins; an absent header also gives an empty
// value, so hasHeader tells the two apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

ScriptedServer::ScriptedServer()
{
    // Port 0 lets the system pick a free port, which port() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { onConnection(); });
}

QString ScriptedServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void ScriptedServer::on(const QByteArray &method, const QByteArray &path, Handler handler)
{
    // The key is method, space, path (for example "GET /api/auth/me"); a second on() for the same
    // pair replaces the first.
    m_handlers.insert(method + ' ' + path, std::move(handler));
}

void ScriptedServer::enqueue(ScriptedResponse response)
{
    m_queue.append(std::move(response));
}

void ScriptedServer::reset()
{
    m_handlers.clear();
    m_queue.clear();
    m_requests.clear();
    m_held.clear();
}

QList<RecordedRequest> ScriptedServer::requestsTo(const QByteArray &path) const
{
    QList<RecordedRequest> found;
    for (const auto &r : m_requests) {
        if (r.path == path)
            found.append(r);
    }
    return found;
}

void ScriptedServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_buffers[socket].append(socket->readAll());
            tryAnswer(socket);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedServer::tryAnswer(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    // Loops so that several requests arriving in one read are all answered; it returns while a
    // header or body is incomplete, and the rest waits for the next readyRead.
    while (true) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        RecordedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        // A target "/api/x?a=1" gives path "/api/x" and query "a=1"; handlers match the path only.
        const qsizetype q = request.target.indexOf('?');
        request.path = q < 0 ? request.target : request.target.left(q);
        request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // An incomplete body leaves the whole request in the buffer to be parsed again; a header
        // ending at offset 100 with Content-Length 20 needs 124 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        m_requests.append(request);

        ScriptedResponse response;
        const auto handler = m_handlers.constFind(request.method + ' ' + request.path);
        if (handler != m_handlers.constEnd())
            response = (*handler)(request);
        else if (!m_queue.isEmpty())
            response = m_queue.takeFirst();
        else
            response = ScriptedResponse::json(404, R"({"message":"未安排的请求"})");

        // Hang returns at once, so any further request already in the buffer waits for the next
        // read.
        if (response.mode == ScriptedResponse::Mode::Hang)
            return;
        if (response.mode == ScriptedResponse::Mode::Close) {
            socket->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
        if (!response.contentType.isEmpty())
            out += "Content-Type: " + response.contentType + "\r\n";
        for (const auto &[name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        switch (response.mode) {
        case ScriptedResponse::Mode::StallAfterHeaders:
            out += "Content-Length: " + QByteArray::number(response.streamBytes) + "\r\n\r\n";
            socket->write(out + response.body);
            return; // nothing more on this connection
        case ScriptedResponse::Mode::Stream:
            if (response.announceLength)
                out += "Content-Length: " + QByteArray::number(response.streamBytes) + "\r\n";
            else
                out += "Connection: close\r\n"; // the body ends with the connection
            socket->write(out + "\r\n");
            startStream(socket, response);
            return;
        case ScriptedResponse::Mode::Endless:
            socket->write(out + "Transfer-Encoding: chunked\r\n\r\n");
            startStream(socket, response);
            return;
        default:
            break;
        }
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
        out += response.body;
        // A held answer is stored with its socket, and the loop goes on to the next request;
        // release writes it later.
        if (response.mode == ScriptedResponse::Mode::Held) {
            m_held.append({socket, out});
            continue;
        }
        if (response.delayMs > 0) {
            // The timer belongs to the socket and dies with it; later requests on this connection
            // are answered meanwhile, so their answers can go out first.
            QTimer::singleShot(response.delayMs, socket, [socket, out] { socket->write(out); });
            continue;
        }
        socket->write(out);
    }
}

void ScriptedServer::startStream(QTcpSocket *socket, const ScriptedResponse &response)
{
    // The body is made as it goes, a chunk per tick, and only while little is unsent: the peer
    // itself never holds more than a few chunks.
    const bool chunked = response.mode == ScriptedResponse::Mode::Endless;
    const qint64 total = chunked ? -1 : response.streamBytes;
    // An empty filler becomes "0" so the fill loop ends; filler "0," with chunkBytes 5 gives
    // "0,0,0".
    const QByteArray filler = response.filler.isEmpty() ? QByteArray("0") : response.filler;
    QByteArray chunk;
    while (chunk.size() < response.chunkBytes)
        chunk += filler;
    chunk.truncate(response.chunkBytes);
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qint64>(0);
    auto first = std::make_shared<QByteArray>(response.body);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, chunk, chunked, total, sent, first] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        // With the default 64 KiB chunk, a tick is skipped while more than 256 KiB are unsent.
        if (socket->bytesToWrite() > 4 * chunk.size())
            return;
        // The start body goes out alone on the first tick, then chunks: a 10-byte Stream starting
        // "[" sends "[", then 9 filler bytes, then disconnects.
        QByteArray piece = first->isEmpty() ? chunk : *first;
        first->clear();
        if (total >= 0)
            piece.truncate(qsizetype(std::min<qint64>(piece.size(), total - *sent)));
        *sent += piece.size();
        if (chunked)
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            socket->write(piece);
        if (total >= 0 && *sent >= total) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(response.tickMs);
}

void ScriptedServer::release(int index)
{
    // An index out of range or already sent is ignored, so each held answer goes out at most once.
    if (index < 0 || index >= m_held.size() || m_held[index].sent)
        return;
    m_held[index].sent = true;
    // The QPointer is null once a disconnected socket was deleted; the answer is then only marked
    // sent.
    if (m_held[index].socket)
        m_held[index].socket->write(m_held[index].out);
}
