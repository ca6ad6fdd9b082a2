#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QString>

class TGrantLimit;
class TSqlInfoList;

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
    // The caption of the stored parent, empty for the top department.
    QString ParentCaption() const;

    // True when the department may not go below ParentId: it is the department itself or below it.
    bool ParentRefused(const QString &parentId) const;
    // The message that stops a save, empty when it may be saved.
    QString CheckInput(bool parentRequired) const;
    // The top department always sells from the main warehouse: it is put first when not chosen.
    static void KeepMainStorage(QString &ids, QString &names);

    // The statements of the save, for the caller's one transaction: the row (a changed one must still be
    // where it was read), the move of its subtree, the default group (Rule null leaves its rights as
    // stored) and, after a rename, the department name of its users. Rights beyond Limit are refused.
    void AddSaveStatements(TSqlInfoList &list, const QDomDocument *rule, const TGrantLimit &limit);
    // Runs them in one transaction; afterwards the object holds the saved state.
    void Save(const QDomDocument *rule, const TGrantLimit &limit);

private:
    void readParent(const QString &parentId, QString &path, int &level) const;

    bool m_new = true;
    QString m_storedCaption;
    QString m_storedParentID;
    QString m_storedParentNo;
    int m_storedLevel = 0;
};
