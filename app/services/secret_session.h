#pragma once
// The Secret Service's encrypted session, "dh-ietf1024-sha256-aes128-cbc-pkcs7": a Diffie-Hellman
// exchange in the 1024-bit MODP group of RFC 2409 (generator 2), HKDF-SHA256 of the shared value
// (no salt, no info) to an AES-128 key, and secrets sealed with AES-128-CBC and PKCS#7 padding
// under a random IV. Either end of the exchange can use it. Key material lives in libgcrypt's
// secure memory and is wiped when released.
#include <QByteArray>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QString>

#include <optional>

struct gcry_mpi;

class SecretSessionKeys
{
public:
    // Draws this end's private exponent and computes its public value.
    SecretSessionKeys();
    ~SecretSessionKeys();
    SecretSessionKeys(const SecretSessionKeys &) = delete;
    SecretSessionKeys &operator=(const SecretSessionKeys &) = delete;

    // This end's public value, big-endian, as sent to the other end.
    QByteArray publicKey() const { return m_public; }
    // Derives the session key from the other end's public value; false (and no key) for a value
    // outside 2 .. p-2, which would make the shared value guessable.
    bool agree(const QByteArray &peerPublic);

    struct Sealed {
        QByteArray parameters; // the IV
        QByteArray value;
    };
    Sealed seal(const QByteArray &plain) const;
    // Nothing without a key, for an IV or length that is not whole blocks, or for padding that is
    // not exactly PKCS#7's.
    std::optional<QByteArray> open(const QByteArray &parameters, const QByteArray &value) const;

private:
    gcry_mpi *m_exponent = nullptr;
    QByteArray m_public;
    unsigned char *m_key = nullptr; // in secure memory once agreed
};

// Overwrites a buffer that held a secret.
void wipeSecret(QByteArray &bytes);

// A secret as it crosses the bus: (oayays).
struct SecretValue {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};
Q_DECLARE_METATYPE(SecretValue)

QDBusArgument &operator<<(QDBusArgument &argument, const SecretValue &secret);
const QDBusArgument &operator>>(const QDBusArgument &argument, SecretValue &secret);
