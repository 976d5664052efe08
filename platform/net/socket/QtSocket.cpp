// The socket library: the connections of the HTTP transfers on Qt Network's
// sockets. Opened by the platform layer on the first transfer (detail/Socket.h).

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#include <memory>

#include "platform/net/WinInet.h"
#include "platform/net/detail/HttpTransfer.h"
#include "platform/net/detail/Socket.h"

namespace tidemark::net::detail {
namespace {

// Turns the socket's last error into a WinINet code, so it is meaningful only right after a wait
// has failed. Refused connections and anything else not listed end up as
// ERROR_INTERNET_CANNOT_CONNECT.
DWORD SocketError(const QAbstractSocket& socket)
{
    switch (socket.error()) {
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return ERROR_INTERNET_TIMEOUT;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
        return ERROR_INTERNET_CONNECTION_RESET;
    default:
        return ERROR_INTERNET_CANNOT_CONNECT;
    }
}

// Wraps one Qt socket and drives it through the waitFor functions, so it needs no running event
// loop. Whether it can encrypt is fixed at construction.
class QtSocket final : public Socket {
public:
    QtSocket(bool encrypted, const Proxy& proxy)
    {
        if (encrypted) {
            auto ssl = std::make_unique<QSslSocket>();
            // Taken before the move, which empties ssl. Both pointers name the same object;
            // m_socket owns it.
            m_ssl = ssl.get();
            m_socket = std::move(ssl);
        } else {
            m_socket = std::make_unique<QTcpSocket>();
        }
        // An HTTP proxy is not set here, since HttpTransfer connects to it by address and speaks
        // to it itself. NoProxy also keeps an application-wide Qt proxy from applying.
        if (proxy.kind == Proxy::Kind::Socks)
            m_socket->setProxy(
                QNetworkProxy(QNetworkProxy::Socks5Proxy, QString::fromStdString(proxy.host), proxy.port));
        else
            m_socket->setProxy(QNetworkProxy::NoProxy);
    }

    DWORD Connect(const std::string& host, uint16_t port, int timeoutMs) override
    {
        m_socket->connectToHost(QString::fromStdString(host), port);
        return m_socket->waitForConnected(timeoutMs) ? 0 : SocketError(*m_socket);
    }
    DWORD ConnectEncrypted(const std::string& host, uint16_t port, int timeoutMs) override
    {
        if (!m_ssl)
            return ERROR_INTERNET_INTERNAL_ERROR;
        m_ssl->connectToHostEncrypted(QString::fromStdString(host), port);
        return m_ssl->waitForEncrypted(timeoutMs) ? 0 : SocketError(*m_ssl);
    }
    DWORD StartEncryption(int timeoutMs) override
    {
        if (!m_ssl)
            return ERROR_INTERNET_INTERNAL_ERROR;
        m_ssl->startClientEncryption();
        return m_ssl->waitForEncrypted(timeoutMs) ? 0 : SocketError(*m_ssl);
    }
    bool Write(const std::string& bytes) override
    {
        // Qt gives -1 on failure, which differs from the size as well. The bytes are only queued;
        // Flush sees them out.
        return m_socket->write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    }
    DWORD Flush(int timeoutMs) override
    {
        // The timeout applies to each wait, not to the whole, so a large body may take longer as
        // long as it keeps moving.
        while (m_socket->bytesToWrite() > 0)
            if (!m_socket->waitForBytesWritten(timeoutMs))
                return SocketError(*m_socket);
        return 0;
    }
    DWORD Receive(std::string& buffer, int timeoutMs) override
    {
        // Availability is tested again after a failed wait, so bytes that came in just before a
        // close are delivered first and the end is reported on a later call.
        if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(timeoutMs) &&
            m_socket->bytesAvailable() == 0) {
            if (m_socket->error() == QAbstractSocket::SocketTimeoutError)
                return ERROR_INTERNET_TIMEOUT;
            return ERROR_INTERNET_CONNECTION_ABORTED;  // the stream ended
        }
        const QByteArray bytes = m_socket->readAll();
        buffer.append(bytes.constData(), static_cast<size_t>(bytes.size()));
        return 0;
    }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QSslSocket* m_ssl = nullptr;  // m_socket, when encrypted
};

}  // namespace
}  // namespace tidemark::net::detail

// C linkage keeps the exported name equal to kSocketLibraryEntry, by which it is looked up. The
// signature must stay in step with SocketEntry, because the cast in OpenSocket checks nothing. The
// caller owns the result.
extern "C" [[gnu::visibility("default")]] tidemark::net::detail::Socket* TidemarkCreateSocket(bool encrypted, const tidemark::net::detail::Proxy* proxy)
{
    // A null proxy stands for a direct connection. The constructor copies what it needs, so the
    // caller's Proxy need not outlive the call.
    static const tidemark::net::detail::Proxy direct;
    return new tidemark::net::detail::QtSocket(encrypted, proxy ? *proxy : direct);
}
