/*
 * Turns a password into a salted libsodium hash text and checks a typed password against one. Both
 * directions encode the password as UTF-8, so the same typed text gives the same bytes.
 */
#include "mhPassword.h"

#include "TMhRegError.h"

#include <sodium.h>

namespace
{

void initSodium()
{
    if (sodium_init() < 0)
        throw TMhRegError(1, 2, QStringLiteral("密码库初始化失败"));
}

} // namespace

QString PwdStoredForm(const QString &pwd)
{
    initSodium();
    QByteArray bytes = pwd.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // Wiped before rc is examined, so the UTF-8 copy is cleared on the failing path too.
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    if (rc != 0)
        throw TMhRegError(1, 2, QStringLiteral("密码加密失败：内存不足"));
    return QString::fromLatin1(out);
}

bool PwdMatches(const QString &pwd, const QString &stored)
{
    if (stored.isEmpty())
        return pwd.isEmpty();
    initSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = pwd.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}
