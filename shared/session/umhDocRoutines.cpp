/*
 * Stores and deletes documents, each made up of a file in the session's file store and rows in the
 * database. GetFileHandler picks the store by login type, using functions loaded from ferry.dll.
 * AddDocument prepares the row details and passes them to StoreDocument, which puts the file first
 * and then writes the rows, removing the file again if they fail. DeleteDocument works the other
 * way round, rows before the file. Both need a handler before they touch anything.
 */
#include "umhDocRoutines.h"

#include "IAppCache.h"
#include "IDBExec.h"
#include "ISessionServices.h"
#include "TIniFile.h"
#include "TMdSheet.h"
#include "TUserInfo.h"
#include "mhDataSet.h"
#include "mhFormat.h"
#include "mhLoader.h"
#include "uCodeRuleHd.h"
#include "umhInfo.h"
#include "umhUtils.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QUuid>

namespace
{

const QString DocFolder = QStringLiteral("CusDoc\\");
const QString DocSheetId = QStringLiteral("{4F31968C-91D9-481A-9E2F-CD7A32D25F5B}");

// Fn must be the exact type of the named function, as the cast at the end checks nothing.
template <typename Fn> Fn ferryProc(const char *name)
{
    // Bound once and never freed: the handles ferry hands out run its code.
    static QMutex lock;
    static QHash<QByteArray, void *> procs;
    // Held while loading too, so two threads asking for the same name do not load it twice.
    QMutexLocker guard(&lock);
    // Failed loads are not put in the table, so the next call tries again.
    void *proc = procs.value(name);
    if (!proc) {
        void *handle = nullptr;
        proc = LoadDllProc(QStringLiteral("ferry.dll"), QString::fromLatin1(name), handle);
        if (!proc) {
            FreeDllHandle(handle);
            throw TMhRegError(1, 2, QStringLiteral("文件服务[%1]不可用").arg(QString::fromLatin1(name)));
        }
        procs.insert(name, proc);
    }
    return reinterpret_cast<Fn>(proc);
}

QString documentCode()
{
    QString code;
    // Without the documents sheet there is no code rule, so the document gets no code.
    if (const TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(DocSheetId, false))
        TCodeRuleHd::GetCode(sheet->CodeRuleNode, false, code);
    return code;
}

} // namespace

void GetFileHandler(bool showProgress, std::shared_ptr<IFileHandle> &handler)
{
    // Emptied first, so a login type without a store, or an error on the way, does not leave the
    // caller with an earlier handler.
    handler.reset();
    const std::shared_ptr<ISessionServices> session = SessionServices();
    switch (session->LoginType()) {
    case 1:
        ferryProc<TFtpGetLocalFileHandelProc>("Ftp_GetLocalFileHandel")(handler);
        break;
    case 2: {
        QString address;
        const TIniFile &ini = session->AppIni();
        if (!ResolveHostAddress(ini.ReadString("Ftp", "FtpHost", QStringLiteral("127.0.0.1")), address))
            throw TMhRegError(1, 0, QStringLiteral("主机名错误"));
        bool ok = false;
        // A missing or non-numeric port falls back to 21, the standard FTP port: "2121" gives
        // 2121, while an empty text or "abc" gives 21.
        int port = ini.ReadString("Ftp", "FtpPort", QString()).toInt(&ok);
        if (!ok)
            port = 21;
        ferryProc<TFtpGetFtpClientProc>("Ftp_GetFtpClient")(
            handler, address, port, session->CurrUser().UserKey, QString(), showProgress);
        break;
    }
    // No error here: the handler stays null, and callers have to test for it.
    default:
        break;
    }
}

bool AddDocument(const QString &filePath, QString &docId, int &fileSize, bool useCodeRule)
{
    TDocRowInfo row;
    try {
        // The code is made before the file is stored, so a failing code rule leaves neither file
        // nor row.
        if (useCodeRule) {
            row.Code = documentCode();
            row.RcRule = 2;
        }
    } catch (const std::exception &) {
        return false;
    }
    return StoreDocument(filePath, docId, fileSize, row);
}

QString DocSizeText(qint64 bytes)
{
    // Rounds up to whole KB: 0 bytes give 0, 1 and 1024 bytes give 1, and 1025 bytes give 2.
    return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

bool StoreDocument(const QString &filePath, QString &docId, int &fileSize, const TDocRowInfo &row)
{
    try {
        std::shared_ptr<IFileHandle> handler;
        GetFileHandler(false, handler);
        if (!handler)
            return false;
        // An ID given by the caller is kept; a blank one is replaced. The new ID stays in docId
        // even if a later step fails, so only the return value tells whether the document exists.
        if (docId.trimmed().isEmpty())
            docId = QUuid::createUuid().toString().toUpper();
        const std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
        // Storing over another document's file would lose it when its row then refuses the key.
        if (handler->Exists(docId, DocFolder))
            return false;
        try {
            // The size set here is what the row stores as FileSize further down.
            if (!handler->PutFile(filePath, docId, DocFolder, fileSize))
                return false;
        } catch (const std::exception &) {
            // A transfer broken off may leave a part of the file; the name was free a moment ago.
            try {
                handler->Delete(docId, DocFolder);
            } catch (const std::exception &) {
            }
            return false;
        }
        const QFileInfo file(filePath);
        const TUserInfo &user = SessionServices()->CurrUser();
        TSqlInfoList list;
        auto *sql = new TSqlInfo(QStringLiteral(
            "Insert Into s_doc (Id,Code,RcRule,DirId,CreateDate,FileName,FileExt,OwnerOrgId,OwnerOrgIdValues,"
            "OwnerUserID,OwnerUserIDValues,FileSize)values(:Id,:Code,:RcRule,:DirId,:CreateDate,:FileName,:"
            "FileExt,"
            ":OwnerOrgId,:OwnerOrgIdValues,:OwnerUserID,:OwnerUserIDValues,:FileSize)"));
        list.Add(sql);
        TParameList &p = *sql->GetParams();
        p.Add(QStringLiteral(":Id"), docId);
        p.Add(QStringLiteral(":Code"), row.Code);
        p.Add(QStringLiteral(":RcRule"), row.RcRule);
        p.Add(QStringLiteral(":DirId"), row.DirId);
        // Taken from this machine's clock, not the database server's. In the pattern nn is the
        // minutes, as mm is the month.
        p.Add(QStringLiteral(":CreateDate"),
              FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), QDateTime::currentDateTime()));
        p.Add(QStringLiteral(":FileName"), file.fileName());
        // Stored with its dot and only from the last one on: "a.tar.gz" gives ".gz", and a name
        // without a dot gives an empty text.
        p.Add(QStringLiteral(":FileExt"), file.suffix().isEmpty() ? QString() : "." + file.suffix());
        p.Add(QStringLiteral(":OwnerOrgId"), user.OrgID);
        p.Add(QStringLiteral(":OwnerOrgIdValues"), user.OrgName);
        p.Add(QStringLiteral(":OwnerUserID"), user.ID);
        p.Add(QStringLiteral(":OwnerUserIDValues"), user.Name);
        // A size of 1500 is stored as the text "2 KB" or as the number 1500, depending on
        // SizeInKB.
        p.Add(QStringLiteral(":FileSize"),
              row.SizeInKB ? QVariant(DocSizeText(fileSize)) : QVariant(fileSize));
        // The link to another record needs both its sheet and its ID; with one missing, the
        // document is stored unlinked. The link goes into the same transaction as the document's
        // row.
        if (!row.RltMdSheetId.isEmpty() && !row.RltRcId.isEmpty()) {
            auto *link =
                new TSqlInfo(QStringLiteral("Insert Into s_doc_MultiRlt(MultiRcID,RltMdSheetID,RltRcID) "
                                            "values (:MultiRcID,:RltMdSheetID,:RltRcID)"));
            list.Add(link);
            link->GetParams()->Add(QStringLiteral(":MultiRcID"), docId);
            link->GetParams()->Add(QStringLiteral(":RltMdSheetID"), row.RltMdSheetId);
            link->GetParams()->Add(QStringLiteral(":RltRcID"), row.RltRcId);
        }
        bool written = false;
        try {
            // An exception leaves written false, so it leads to the same removal of the file as
            // any result other than 1.
            written = exec->ExecTransaction(list) == 1;
        } catch (const std::exception &) {
        }
        if (!written) {
            // No file without its row.
            handler->Delete(docId, DocFolder);
            return false;
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool DeleteDocument(const QString &docId)
{
    try {
        // The store is reached first: a store that cannot be reached must not cost the rows.
        std::shared_ptr<IFileHandle> handler;
        GetFileHandler(false, handler);
        if (!handler)
            return false;
        // Rows before the file: a failure in between leaves an unused file, never a document without one.
        TSqlInfoList list;
        // The links are deleted ahead of the document row they point to, in one transaction.
        auto *links = new TSqlInfo(QStringLiteral("delete from s_doc_multirlt where MultiRcID = :Id"));
        list.Add(links);
        links->GetParams()->Add(QStringLiteral(":Id"), docId);
        auto *row = new TSqlInfo(QStringLiteral("delete from s_doc where id = :Id"));
        list.Add(row);
        row->GetParams()->Add(QStringLiteral(":Id"), docId);
        SessionServices()->DbExec()->ExecTransaction(list);
        // The result is that of deleting the file, so false can also mean that the rows are gone
        // and the file is still in the store.
        return handler->Delete(docId, DocFolder);
    } catch (const std::exception &) {
        return false;
    }
}
