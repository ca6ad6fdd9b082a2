#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QString>

class TGrantLimit;
class TNUDInfoList;
class TParameList;

// One department (s_org) as its editor saves it: the row, its place in the tree, and its default right group
// (s_md_rule_group, GroupType 0), which every member of the department has.
class MH_EXPORT TOrgRecord
{
public:
    static const QString TopOrgId;
    static const QString MainStorageId;
    static const QString OrgSheetId;

    // A blank id is a new department; another id is read (TMhRegError when it does not exist).
    explicit TOrgRecord(const QString &id);

    bool IsNew() const { return m_new; }
    bool IsTop() const { return ID.compare(TopOrgId, Qt::CaseInsensitive) == 0; }

    QString ID;
    QString Code;
    QString Caption;
    QString Comment;
    QString DepMgrIDs;
    QString DepMgrIDsValues;
    QString StorageIDs;
    QString StorageIDValues;
    QString ParentID;
    // The default group's id and its stored right-group XML (null when it has none).
    QString DefGroupId;
    QDomDocument GroupRule;

    const QString &StoredCaption() const { return m_storedCaption; }
    // The caption of the department ParentID names, empty when there is none.
    QString ParentCaption() const;

    // True when the department may not go below ParentId: it is the department itself or below it.
    bool ParentRefused(const QString &parentId) const;
    // The message that stops a save, empty when it may be saved.
    QString CheckInput(bool parentRequired) const;
    // The top department always sells from the main warehouse: it is put first when not chosen.
    static void KeepMainStorage(QString &ids, QString &names);

    // After the checks: the row's own values (bare column names) into Values, and the writes that go with
    // the row in its transaction into Posts: the move of its subtree (each row where it was read), its
    // default group (Rule null leaves the group's rights as stored) and, after a rename, the department
    // name of its users. A new department gets its id and its group's id here. Rights beyond Limit are
    // refused.
    void PrepareSave(TParameList &values, TNUDInfoList &posts, const QDomDocument *rule, const TGrantLimit &limit);
    // The editor's save without widgets: the row and its history row with those writes in one transaction;
    // afterwards the object holds the saved state.
    void Save(const QDomDocument *rule, const TGrantLimit &limit);

private:
    void readParent(const QString &parentId, QString &path, int &level) const;

    bool m_new = true;
    QString m_storedCaption;
    QString m_storedParentID;
    QString m_storedParentNo;
    int m_storedLevel = 0;
};
