/*
 * Seals mail passwords with a secret key and opens them again, either with the key file of this
 * application home or by asking the server. A network client sends the text through callServer;
 * other sessions, and calls without a session, use the home key directly. Opening on a network
 * client falls back to the local key when the server reports that it cannot open the text, and the
 * result is then sealed anew by the server. OpenMailSvcPwd writes that new form back to the
 * account's row.
 */
#include "umhMailSecret.h"

#include "IDBExec.h"
#include "IReservoir.h"
#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhAppHome.h"
#include "mhWire.h"
#include "umhInfo.h"

#include <QFile>
#include <QLoggingCategory>
#include <sodium.h>

Q_DECLARE_LOGGING_CATEGORY(lcMail)

namespace
{

// The one error code that OpenMailSecret answers by trying the local key; other errors pass
// through to the caller.
constexpr int ErrCannotOpen = 603;

QString keyPath()
{
    return mhhome::homePath(QStringLiteral("mailsvc.key"));
}

// sodium_init may be called repeatedly: it returns 1 when the library is already initialised, and
// only a negative result is a failure.
void requireSodium()
{
    if (sodium_init() < 0)
        throw TMhRegError(1, 0, QStringLiteral("加密库不可用"));
}

[[noreturn]] void cannotOpen()
{
    throw TMhRegError(ErrCannotOpen, 0, QStringLiteral("邮件服务器密码无法解密"));
}

QByteArray readKey(QFile &f)
{
    if (!f.open(QIODevice::ReadOnly))
        throw TMhRegError(1, 0, QStringLiteral("无法读取密钥文件"));
    const QByteArray key = f.readAll();
    // A key of another length is refused here, since libsodium takes a bare pointer and would read
    // past the end of a shorter one.
    if (key.size() != crypto_secretbox_KEYBYTES)
        throw TMhRegError(1, 0, QStringLiteral("密钥文件已损坏"));
    return key;
}

// The home's key, made on the first seal; opening never makes one, as a new key opens nothing.
QByteArray homeKey(bool create)
{
    requireSodium();
    QFile f(keyPath());
    if (f.exists())
        return readKey(f);
    if (!create)
        cannotOpen();
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    // NewOnly makes the open fail when the file has appeared since the check, so an existing key
    // is never overwritten. The permissions are narrowed before the key is written, so its bytes
    // are not in the file while others could read it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || f.write(key) != key.size())
        throw TMhRegError(1, 0, QStringLiteral("无法写入密钥文件"));
    return key;
}

// The session when it is a network client: its server keeps the key.
std::shared_ptr<ISessionServices> networkSession()
{
    std::shared_ptr<ISessionServices> s = SessionServicesOrNull();
    return s && s->LoginType() == 2 ? s : nullptr;
}

QString callServer(ISessionServices &session, const QString &method, const QString &text)
{
    const std::shared_ptr<IReservoir> pool = session.Pool();
    if (!pool)
        throw TMhRegError(1, 0, QStringLiteral("系统未初始化"));
    const QCborValue r = mhwire::CallServer(*pool, method, session.CurrUser().UserKey, {text});
    if (!r.isString())
        throw TMhRegError(904, 2, QStringLiteral("服务器的回复格式错误[%1]").arg(method));
    return r.toString();
}

} // namespace

// The stored form is base64 of nonce, authentication tag and ciphertext, in that order. With a
// 24-byte nonce and a 16-byte tag, a password of 8 bytes gives 48 bytes, or 64 characters. An
// empty password still gives 40 bytes, so its sealed form is not empty.
QString SealHomeMailSecret(const QString &pwd)
{
    const QByteArray key = homeKey(true);
    const QByteArray plain = pwd.toUtf8();
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // Each sealing needs a fresh nonce under the same key, so sealing one password twice gives
    // different texts. Stored forms cannot be compared to see whether two passwords are equal.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
                          nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    return QString::fromLatin1(out.toBase64());
}

QString OpenHomeMailSecret(const QString &stored)
{
    if (stored.isEmpty())
        return QString();
    const QByteArray key = homeKey(false);
    const QByteArray box = QByteArray::fromBase64(stored.toLatin1());
    const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Checked before the subtraction below, which would otherwise give a negative size. A length
    // equal to the overhead is valid and stands for an empty password.
    if (box.size() < overhead)
        cannotOpen();
    QByteArray plain(box.size() - overhead, Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // Verifies the tag before decrypting, so a wrong key and an altered text both end in the same
    // error.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData())) != 0)
        cannotOpen();
    const QString pwd = QString::fromUtf8(plain);
    // Wipes the decrypted buffer; the returned QString is a separate copy that stays in memory.
    sodium_memzero(plain.data(), size_t(plain.size()));
    return pwd;
}

QString SealMailSecret(const QString &pwd)
{
    if (const std::shared_ptr<ISessionServices> s = networkSession())
        return callServer(*s, QStringLiteral("SealSecret"), pwd);
    return SealHomeMailSecret(pwd);
}

QString OpenMailSecret(const QString &stored, QString *resealed)
{
    if (stored.isEmpty())
        return QString();
    const std::shared_ptr<ISessionServices> s = networkSession();
    if (!s)
        return OpenHomeMailSecret(stored);
    try {
        return callServer(*s, QStringLiteral("OpenSecret"), stored);
    } catch (const TMhRegError &e) {
        // Without a key file of its own, this client cannot have sealed the text, so the server's
        // error is passed on unchanged.
        if (e.Code() != ErrCannotOpen || !QFile::exists(keyPath()))
            throw;
    }
    const QString pwd = OpenHomeMailSecret(stored);
    if (resealed)
        *resealed = callServer(*s, QStringLiteral("SealSecret"), pwd);
    return pwd;
}

QString OpenMailSvcPwd(const QString &svcId, const QString &stored)
{
    QString resealed;
    const QString pwd = OpenMailSecret(stored, &resealed);
    // Stays empty unless the local key was needed, so the usual case ends here without a database
    // write.
    if (resealed.isEmpty())
        return pwd;
    // Only while the row still holds what was opened: another client may have stored a new password.
    TSqlInfo update(QStringLiteral("update s_mailsvc set Pwd = :Pwd where ID = :ID and Pwd = :Old"));
    update.GetParams()->Add(QStringLiteral(":Pwd"), resealed);
    update.GetParams()->Add(QStringLiteral(":ID"), svcId);
    update.GetParams()->Add(QStringLiteral(":Old"), stored);
    try {
        SessionServices()->DbExec()->ExecSql(update);
    } catch (const TMhRegError &e) {
        // The password opened; the mail goes out, and the next send tries to store it again.
        qCWarning(lcMail).noquote() << "mail account" << svcId
                                    << "keeps its workstation-sealed password:" << e.Code() << e.Message();
    }
    return pwd;
}
