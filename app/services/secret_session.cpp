/*
 * Provides the client side of the Secret Service encrypted session. It runs Diffie-Hellman with
 * generator 2 over a fixed 1024-bit group, derives a 16-byte AES key with HKDF-SHA256, and seals
 * and opens values with AES-128-CBC and PKCS#7 padding. The constructor draws a random exponent
 * and computes the public value. agree() must succeed before seal or open can do anything, since
 * both return nothing without a key. Exponent, key and intermediate values live in libgcrypt
 * secure memory. SecretValue is marshalled as a D-Bus structure in field order.
 */
#include "secret_session.h"

#include <cstring>
#include <gcrypt.h>

namespace {

// RFC 2409's second Oakley group.
constexpr char kPrime[] = "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
// This is the group size in bytes, 1024 bits, and the fixed width to which public and shared
// values are written.
constexpr size_t kGroupBytes = 128;
// A 256-bit exponent is well above the 1024-bit group's own strength (about 80 bits) and makes
// each power a quarter of the cost of a full-size one.
constexpr unsigned kExponentBits = 256;
constexpr size_t kKeyBytes = 16;
constexpr size_t kBlockBytes = 16;
constexpr size_t kHashBytes = 32;

void initialiseGcrypt()
{
    // The lambda runs once per process. If libgcrypt has already been initialised elsewhere, its
    // settings are left as they are.
    static const bool initialised = [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(nullptr);
            // Locking the pool in memory may be refused to an unprivileged process; it is used all the same.
            gcry_control(GCRYCTL_DISABLE_SECMEM_WARN);
            // This sets up a 16384-byte secure memory pool, which backs gcry_mpi_snew,
            // gcry_malloc_secure and the secure hash and cipher handles.
            gcry_control(GCRYCTL_INIT_SECMEM, 16384, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    Q_UNUSED(initialised);
}

struct Mpi {
    gcry_mpi_t value = nullptr;
    ~Mpi() { gcry_mpi_release(value); }
};

Mpi prime()
{
    Mpi p;
    gcry_mpi_scan(&p.value, GCRYMPI_FMT_HEX, kPrime, 0, nullptr);
    return p;
}

// Big-endian, left-padded to the group's size.
void writeGroupValue(gcry_mpi_t value, unsigned char *out)
{
    // gcry_mpi_print writes the minimal bytes at the start of out. They are then shifted to the
    // right end and the front is zero-filled. For example, a 127-byte value moves one byte right
    // and out[0] becomes 0.
    size_t written = 0;
    gcry_mpi_print(GCRYMPI_FMT_USG, out, kGroupBytes, &written, value);
    std::memmove(out + kGroupBytes - written, out, written);
    std::memset(out, 0, kGroupBytes - written);
}

void hmacSha256(const unsigned char *key, size_t keyBytes, const unsigned char *data, size_t dataBytes, unsigned char *out)
{
    gcry_md_hd_t hash = nullptr;
    gcry_md_open(&hash, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC | GCRY_MD_FLAG_SECURE);
    gcry_md_setkey(hash, key, keyBytes);
    gcry_md_write(hash, data, dataBytes);
    std::memcpy(out, gcry_md_read(hash, GCRY_MD_SHA256), kHashBytes);
    gcry_md_close(hash);
}

// AES-128-CBC over whole blocks, in place.
bool crypt(const unsigned char *key, const QByteArray &iv, QByteArray &data, bool encrypt)
{
    gcry_cipher_hd_t cipher = nullptr;
    if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, GCRY_CIPHER_SECURE))
        return false;
    // The caller must pass an IV of one block and data in whole blocks, since CBC here adds no
    // padding of its own.
    bool done = !gcry_cipher_setkey(cipher, key, kKeyBytes) && !gcry_cipher_setiv(cipher, iv.constData(), iv.size());
    if (done) {
        auto *bytes = reinterpret_cast<unsigned char *>(data.data());
        done = !(encrypt ? gcry_cipher_encrypt(cipher, bytes, data.size(), nullptr, 0)
                         : gcry_cipher_decrypt(cipher, bytes, data.size(), nullptr, 0));
    }
    gcry_cipher_close(cipher);
    return done;
}

} // namespace

void wipeSecret(QByteArray &bytes)
{
    // Empty arrays are left alone; otherwise every byte is zeroed in a way the compiler may not
    // drop.
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), bytes.size());
}

SecretSessionKeys::SecretSessionKeys()
{
    initialiseGcrypt();
    m_exponent = gcry_mpi_snew(kExponentBits);
    // The exponent is held in a secure MPI and filled with 256 strongly random bits.
    gcry_mpi_randomize(m_exponent, kExponentBits, GCRY_STRONG_RANDOM);
    const Mpi p = prime();
    const Mpi generator{gcry_mpi_set_ui(nullptr, 2)};
    const Mpi own{gcry_mpi_new(kGroupBytes * 8)};
    // The public value is 2 to the power of the exponent, mod the prime, and is stored as 128
    // big-endian bytes.
    gcry_mpi_powm(own.value, generator.value, m_exponent, p.value);
    m_public = QByteArray(kGroupBytes, Qt::Uninitialized);
    writeGroupValue(own.value, reinterpret_cast<unsigned char *>(m_public.data()));
}

SecretSessionKeys::~SecretSessionKeys()
{
    // Both are wiped by libgcrypt as they are released.
    gcry_mpi_release(m_exponent);
    gcry_free(m_key);
}

bool SecretSessionKeys::agree(const QByteArray &peerPublic)
{
    // Any earlier key is dropped first, so a failed agreement leaves seal and open inert.
    gcry_free(m_key);
    m_key = nullptr;
    Mpi peer;
    // This rejects an empty peer value, one longer than 256 bytes, or one that libgcrypt cannot
    // parse.
    if (peerPublic.isEmpty() || peerPublic.size() > qsizetype(2 * kGroupBytes)
        || gcry_mpi_scan(&peer.value, GCRYMPI_FMT_USG, peerPublic.constData(), peerPublic.size(), nullptr))
        return false;
    const Mpi p = prime();
    const Mpi highest{gcry_mpi_new(0)};
    gcry_mpi_sub_ui(highest.value, p.value, 1);
    // Only values strictly between 1 and p−1 are accepted. That excludes 0, 1, p−1 and anything at
    // or above p, which would give a predictable shared value.
    if (gcry_mpi_cmp_ui(peer.value, 1) <= 0 || gcry_mpi_cmp(peer.value, highest.value) >= 0)
        return false;

    const Mpi shared{gcry_mpi_snew(kGroupBytes * 8)};
    gcry_mpi_powm(shared.value, peer.value, m_exponent, p.value);
    // The shared value, then HKDF's pseudo-random key and its first output block, all in secure memory.
    auto *work = static_cast<unsigned char *>(gcry_malloc_secure(kGroupBytes + 2 * kHashBytes));
    if (!work)
        return false;
    unsigned char *const sharedBytes = work;
    unsigned char *const pseudoRandomKey = work + kGroupBytes;
    unsigned char *const output = pseudoRandomKey + kHashBytes;
    writeGroupValue(shared.value, sharedBytes);
    // HKDF extract uses a salt of hash length left at zeros, then expand uses empty info and
    // counter byte 1. The first 16 bytes of that block become the AES key.
    const unsigned char noSalt[kHashBytes] = {};
    hmacSha256(noSalt, sizeof noSalt, sharedBytes, kGroupBytes, pseudoRandomKey);
    const unsigned char firstBlock = 1;
    hmacSha256(pseudoRandomKey, kHashBytes, &firstBlock, 1, output);
    m_key = static_cast<unsigned char *>(gcry_malloc_secure(kKeyBytes));
    if (m_key)
        std::memcpy(m_key, output, kKeyBytes);
    // The shared value and HKDF blocks are wiped before freeing. The result is true only when the
    // key buffer could be allocated.
    explicit_bzero(work, kGroupBytes + 2 * kHashBytes);
    gcry_free(work);
    return m_key != nullptr;
}

SecretSessionKeys::Sealed SecretSessionKeys::seal(const QByteArray &plain) const
{
    Sealed sealed;
    if (!m_key)
        return sealed;
    // PKCS#7 always adds 1 to 16 bytes. A 5-byte input gets 11 bytes of value 11, giving 16 bytes;
    // a 16-byte input gets a full extra block of 16s, giving 32; an empty input gives 16 bytes of
    // 16.
    const qsizetype pad = kBlockBytes - plain.size() % kBlockBytes;
    sealed.value = QByteArray(plain.size() + pad, char(pad));
    std::memcpy(sealed.value.data(), plain.constData(), plain.size());
    sealed.parameters = QByteArray(kBlockBytes, Qt::Uninitialized);
    // A fresh random IV is made for every seal and travels as the parameters.
    gcry_create_nonce(sealed.parameters.data(), kBlockBytes);
    if (!crypt(m_key, sealed.parameters, sealed.value, true)) {
        wipeSecret(sealed.value);
        return {};
    }
    return sealed;
}

std::optional<QByteArray> SecretSessionKeys::open(const QByteArray &parameters, const QByteArray &value) const
{
    // This rejects a missing key, an IV that is not one block long, or ciphertext that is empty or
    // not a whole number of blocks.
    if (!m_key || parameters.size() != qsizetype(kBlockBytes) || value.isEmpty() || value.size() % kBlockBytes)
        return std::nullopt;
    QByteArray plain(value.constData(), value.size());
    bool valid = crypt(m_key, parameters, plain, false);
    if (valid) {
        // The last byte gives the pad length, which must be 1 to 16, and every pad byte must equal
        // it. A value ending 03 03 03 loses three bytes.
        const auto last = qsizetype(static_cast<unsigned char>(plain.back()));
        valid = last >= 1 && last <= qsizetype(kBlockBytes);
        for (qsizetype i = plain.size() - last; valid && i < plain.size(); ++i)
            valid = static_cast<unsigned char>(plain.at(i)) == last;
        if (valid) {
            explicit_bzero(plain.data() + plain.size() - last, last);
            plain.truncate(plain.size() - last);
            return plain;
        }
    }
    // Plaintext that fails to decrypt or unpad is wiped before nullopt is returned.
    wipeSecret(plain);
    return std::nullopt;
}

QDBusArgument &operator<<(QDBusArgument &argument, const SecretValue &secret)
{
    // The fields go in the order session, parameters, value, content type, matching the (oayays)
    // layout that the reader expects back.
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SecretValue &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}
