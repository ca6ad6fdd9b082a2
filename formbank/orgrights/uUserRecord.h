#pragma once

#include "mhDataSet.h"
#include "mhExport.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TGrantLimit;
class TNUDInfoList;
class TParameList;

// One user (s_user) as the user editor saves it, with his memberships in ordinary right groups
// (s_mdgroup_user). Passwords are stored only in the hashed form of the login.
class MH_EXPORT TUserRecord
{
public:
    static const QString AdminId;
    static const QString UserSheetId;

    enum TField { ufNone, ufName, ufDept, ufLogin };

    // A blank id is a new user; another id is read with his memberships (TMhRegError when missing).
    explicit TUserRecord(const QString &id);

    bool IsNew() const { return m_new; }
    bool IsAdmin() const { return ID.compare(AdminId, Qt::CaseInsensitive) == 0; }

    QString ID;
    QString Code;
    QString Name;
    QString Sex;
    QString Headship;
    QDate Birthday;
    QDate InDate;
    QDate OutDate;
    QString Mobel;
    QString TelHome;
    QString IDCard;
    QString CardNo;
    QString RealAddress;
    QString OwnerOrgID;
    QString OwnerOrgIDValues;
    QString LoginName;
    bool Actived = false;
    bool IsMsgItem = false;
    bool IsSMSItem = false;
    QString SMSServer;
    // The scrambled customer-field settings as stored.
    QString CustomerField;
    // The photo: its name in the file store and the file name it was chosen under; written only when
    // PictureChanged.
    QString ImgFileGuid;
    QString ImgFileName;
    bool PictureChanged = false;
    // The ordinary groups the user belongs to; memberships are rewritten only when GroupsChanged.
    QStringList GroupIds;
    bool GroupsChanged = false;

    const QString &StoredLoginName() const { return m_storedLoginName; }
    const QString &StoredImgFileGuid() const { return m_storedImgGuid; }

    // Free when no user has that login name (letter case aside, as the database compares), or only the
    // user with UserId whose stored name it is.
    static bool LoginNameIsFree(const QString &loginName, const QString &userId);
    // The message that stops a save (the last one found) and the box it concerns; empty when it may be
    // saved.
    QString CheckInput(TField *field = nullptr) const;

    // The groups a user of that department may belong to (ID, Name, Remark, GroupType; department groups
    // first): those applicable to the department and the default groups of the departments UserId manages.
    static TClientDataSet RightGroupsFor(const QString &ownerOrgId, const QString &userId);

    // After the checks: the row's own values (bare column names) into Values and, when changed, the
    // rewrite of his memberships into Posts, for the row's transaction. A new user gets his id and
    // InitialPassword in the login's hashed form here. Joining groups or a department whose rights lie
    // beyond Limit is refused.
    void PrepareSave(TParameList &values, TNUDInfoList &posts, const QString &initialPassword,
                     const TGrantLimit &limit);
    // The editor's save without widgets: the row and its history row with the memberships in one
    // transaction; afterwards the object holds the saved state.
    void Save(const QString &initialPassword, const TGrantLimit &limit);

    // Empties another user's password at once; only an administrator may.
    static void ClearPassword(const QString &userId);

private:
    QString groupRuleExcess(const QString &groupId, const TGrantLimit &limit) const;

    bool m_new = true;
    QString m_storedLoginName;
    QString m_storedOrgId;
    QString m_storedImgGuid;
    QStringList m_storedGroupIds;
};
