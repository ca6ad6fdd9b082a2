#pragma once

// What the session tests start from: a program folder of their own (the build's pool library plus the
// stand-ins a test asks for) and a database holding the tables a login reads, on the stand-alone SQLite
// file or on the harness's MariaDB.

#include "mhAppHome.h"
#include "mhGbk.h"
#include "mhMessage.h"
#include "mhPassword.h"
#include "mhTestServers.h"
#include "tstSheets.h"
#include "umhScramble.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace corehubtest
{

enum class TBackend { Sqlite, Maria };

inline std::string backendName(const ::testing::TestParamInfo<TBackend> &info)
{
    return info.param == TBackend::Sqlite ? "sqlite" : "mariadb";
}

const QString SalesOrgID = QStringLiteral("{6E1F1B0C-3C55-4E0A-9A3D-0C1D2E3F4A5B}");
const QString ZhangID = QStringLiteral("{B1C2D3E4-0000-4000-8000-000000000001}");

// A program folder that loads the build's pool library and, when asked, the stand-ins for business
// (a rule handler) and synclib (the session check, answering MHTEST_REFRESH == "1").
class TProgramDir
{
public:
    TProgramDir(bool business, bool synclib)
    {
        link(mhtest::binDir(), "libreservoir.so");
        if (business)
            link(MHTEST_FAKES_DIR, "libbusiness.so");
        if (synclib)
            link(MHTEST_FAKES_DIR, "libsynclib.so");
        mhhome::setProgramDir(m_dir.path());
    }

private:
    void link(const QString &from, const QString &name)
    {
        QFile::link(from + "/" + name, m_dir.path() + "/" + name);
    }

    QTemporaryDir m_dir;
};

// Records the window messages posted to it (the application window of a test session).
class TWindowProbe : public QObject
{
public:
    struct TMsg {
        int Msg;
        qintptr WParam;
        qintptr LParam;
    };

    bool event(QEvent *e) override
    {
        if (!TMhMessage::IsMhMessage(e))
            return QObject::event(e);
        const auto *m = static_cast<TMhMessage *>(e);
        Got.append({m->Msg(), m->WParam(), m->LParam()});
        return true;
    }

    QList<TMsg> Got;
};

// Hashing is slow on purpose; each password is hashed once per process.
inline QString storedForm(const QString &pwd)
{
    static QHash<QString, QString> forms;
    if (!forms.contains(pwd))
        forms.insert(pwd, PwdStoredForm(pwd));
    return forms.value(pwd);
}

// The system modules: two sheets in a group, and after the group a module repeating the first sheet id in
// other letter case (a depth-first walk meets MdID 23 first, a level-by-level walk MdID 99).
inline QString systemModulesScrambled()
{
    QDomDocument doc = mhgbk::newXml(QStringLiteral("Modules"));
    auto add = [&doc](QDomElement parent, const QString &name, const QString &mdId, const QString &sheetId) {
        QDomElement e = doc.createElement(name);
        e.setAttribute("MdID", mdId);
        e.setAttribute("MDSheetID", sheetId);
        e.setAttribute("ShowInNav", "1");
        parent.appendChild(e);
        return e;
    };
    const QDomElement group = add(doc.documentElement(), "客户管理", "1", "");
    add(group, "客户", "23", tstsheets::Customers);
    add(group, "联系人", "21", "{C0C0C0C0-0000-4000-8000-000000000021}");
    add(doc.documentElement(), "重复", "99", "{7d7ed0f7-4059-457e-a45c-5172ec78803a}");
    return SaveXmlToScrambled(doc);
}

inline QString customerFieldScrambled()
{
    QDomDocument doc = mhgbk::newXml(QStringLiteral("CustomerField"));
    QDomElement e = doc.createElement("Mobile");
    e.setAttribute("ReadOnly", "1");
    doc.documentElement().appendChild(e);
    return SaveXmlToScrambled(doc);
}

struct TUserRow {
    QString ID;
    QString LoginName;
    QString Name;
    QString OrgID;
    QVariant Pwd; // stored form; an invalid QVariant is NULL
    int Actived;
    int SuperUser;
};

// Users of the fixture: each stands for one way a login can go.
inline QList<TUserRow> fixtureUsers()
{
    return {
        {tstsheets::AdminId, "Admin", "系统管理员", tstsheets::TopOrg, storedForm(""), 1, 1},
        {ZhangID, "zhang", "张三", SalesOrgID, storedForm("旧密码1"), 1, 0},
        {"{B1C2D3E4-0000-4000-8000-000000000002}", "li", "李四", SalesOrgID, storedForm("li-pass"), 0, 0},
        {"{B1C2D3E4-0000-4000-8000-000000000003}", "clear", "明文", SalesOrgID, QString("plain-text"), 1, 0},
        {"{B1C2D3E4-0000-4000-8000-000000000004}", "blank", "空密码", SalesOrgID, QVariant(), 1, 0},
        {"{B1C2D3E4-0000-4000-8000-000000000005}", "orphan", "无部门",
         "{00000000-DEAD-4000-8000-000000000000}", storedForm("x"), 1, 0},
    };
}

inline QString createTable(TBackend b, const QString &name, const QString &columns, bool serial = true)
{
    QString keys;
    if (b == TBackend::Sqlite)
        keys = QString(serial ? "Serial INTEGER PRIMARY KEY AUTOINCREMENT, " : "") +
               "ID VARCHAR(38) NOT NULL UNIQUE";
    else
        keys = QString(serial ? "Serial INT NOT NULL AUTO_INCREMENT UNIQUE, " : "") +
               "ID VARCHAR(38) NOT NULL PRIMARY KEY";
    return "CREATE TABLE " + name + " (" + keys + ", " + columns + ")" +
           (b == TBackend::Maria ? " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4" : "");
}

inline bool exec(QSqlQuery &q, const QString &sql, const QVariantList &values, QString &error)
{
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v.isValid() ? v : QVariant(QMetaType(QMetaType::QString)));
    if (!q.exec()) {
        error = q.lastError().text() + " in " + sql;
        return false;
    }
    return true;
}

// The tables a login reads, with the fixture's rows. withSystemModules false leaves the system module
// row out. Empty on success, else what failed.
inline QString fillDatabase(QSqlDatabase db, TBackend b, bool withSystemModules)
{
    QSqlQuery q(db);
    QString error;
    const QStringList ddl = {
        "DROP TABLE IF EXISTS s_user",
        "DROP TABLE IF EXISTS s_org",
        "DROP TABLE IF EXISTS s_sysconfig",
        createTable(
            b, "s_user",
            "Code VARCHAR(100), Name VARCHAR(100), Sex VARCHAR(10), Birthday DATETIME, InDate DATETIME, "
            "OutDate DATETIME, Headship VARCHAR(50), Mobel VARCHAR(50), TelHome VARCHAR(50), "
            "IDCard VARCHAR(50), CardNo VARCHAR(50), RealAddress VARCHAR(200), OwnerOrgID VARCHAR(38), "
            "OwnerOrgIDValues VARCHAR(200), LoginName VARCHAR(50), Pwd VARCHAR(255), Actived INTEGER, "
            "SuperUser INTEGER, IsMsgItem INTEGER, IsSMSItem INTEGER, SMSServer VARCHAR(50), "
            "CustomerField TEXT, LastProductWebVersion VARCHAR(50), ImgFileGuid VARCHAR(38), "
            "ImgFileName VARCHAR(255)"),
        createTable(
            b, "s_org",
            "Code VARCHAR(100), Caption VARCHAR(100), Comment TEXT, Actived INTEGER, DepMgrIDs TEXT, "
            "DepMgrIDsValues TEXT, StorageIDs TEXT, StorageIDValues TEXT, OrgDefRuleGroupID VARCHAR(38), "
            "ParentID VARCHAR(38), ParentNo TEXT, TreeLevel INTEGER"),
        createTable(b, "s_sysconfig", "Name VARCHAR(50), XmlStm TEXT", false),
    };
    for (const QString &sql : ddl) {
        if (!exec(q, sql, {}, error))
            return error;
    }
    const QString orgSql = "insert into s_org (ID, Caption, Actived, ParentID, ParentNo, TreeLevel) "
                           "values (?, ?, 1, ?, ?, ?)";
    const QString &top = tstsheets::TopOrg;
    if (!exec(q, orgSql, {top, "总公司", "", top + ",", 0}, error) ||
        !exec(q, orgSql, {SalesOrgID, "销售部", top, top + "," + SalesOrgID + ",", 1}, error))
        return error;
    for (const TUserRow &u : fixtureUsers()) {
        const bool zhang = u.ID == ZhangID;
        if (!exec(q,
                  "insert into s_user (ID, LoginName, Name, OwnerOrgID, Pwd, Actived, SuperUser, IsMsgItem, "
                  "IsSMSItem, SMSServer, CustomerField, LastProductWebVersion) "
                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {u.ID, u.LoginName, u.Name, u.OrgID, u.Pwd, u.Actived, u.SuperUser, zhang ? 1 : 0,
                   zhang ? 1 : 0, zhang ? "SN-7" : "", zhang ? customerFieldScrambled() : "",
                   zhang ? "1.26" : ""},
                  error))
            return error;
    }
    if (withSystemModules &&
        !exec(q, "insert into s_sysconfig (ID, Name, XmlStm) values (?, 'SysModule', ?)",
              {QUuid::createUuid().toString().toUpper(), systemModulesScrambled()}, error))
        return error;
    return QString();
}

// Prepares the database of the backend and, for MariaDB, the server ini that points at it. Empty on
// success, else what failed.
inline QString prepareDatabase(TBackend b, const mhtest::ServerInfo &maria, bool withSystemModules = true)
{
    const QString conn = "corehub-fixture-" + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    {
        QSqlDatabase db;
        if (b == TBackend::Sqlite) {
            const QString path = mhhome::homePath("data/SingleDB.db");
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile::remove(path);
            db = QSqlDatabase::addDatabase("QSQLITE", conn);
            db.setDatabaseName(path);
        } else {
            const QString name = mhtest::freshMariaDatabase(
                "mhtest_corehub_" + QString::number(QCoreApplication::applicationPid()));
            if (name.isEmpty())
                return "no test database on MariaDB";
            db = QSqlDatabase::addDatabase("QMYSQL", conn);
            db.setHostName(maria.host);
            db.setPort(maria.port);
            db.setUserName(maria.user);
            db.setPassword(maria.password);
            db.setDatabaseName(name);
            mhtest::writeServerIni(maria, name);
        }
        error = db.open() ? fillDatabase(db, b, withSystemModules) : db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return error;
}

inline quint8 loginTypeOf(TBackend b)
{
    return b == TBackend::Sqlite ? 1 : 3;
}

// Removes the ini files of earlier tests of this process from the application home.
inline void removeIniFiles()
{
    QFile::remove(mhhome::homePath("mhClient.ini"));
    QFile::remove(mhhome::homePath("mhSvc.ini"));
}

} // namespace corehubtest
