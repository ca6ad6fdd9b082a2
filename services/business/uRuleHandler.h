#pragma once

#include "IRuleHandle.h"
#include "mhExport.h"

#include <QDomDocument>
#include <QHash>
#include <QString>
#include <QStringList>
#include <bitset>
#include <memory>
#include <vector>

class TUserInfo;

// The rights of the user in one module. The id lists hold bare ids (braces kept, no quotes).
struct MH_EXPORT TModuleRuleItem {
    int MdID = -1;
    std::bitset<256> OpCtr;
    QStringList QryDeptIDs;
    QStringList QryUserIDs;
    QString MDSheetID;
};

// The current user's rights, one handler per process. Every id that comes from stored data and reaches SQL
// is checked to be a braced GUID; the texts handed out are quoted lists of such ids.
class MH_EXPORT TRuleHandler : public IRuleHandle
{
public:
    static std::shared_ptr<TRuleHandler> Instance();
    // A handler of its own with the rights of that user rather than the session's (the application server
    // holds one per logged-in user), read through the session's executor.
    static std::shared_ptr<TRuleHandler> ForUser(const TUserInfo &user, const QByteArray &systemModules);

    int LoadRules() override;
    void SaveUserModules(QByteArray &stream) override;
    void GetQueryDeptIds(QString &ids) override { ids = QuotedIds(m_queryDeptIds); }
    void GetQueryUserIds(QString &ids) override { ids = QuotedIds(m_queryUserIds); }
    void GetQueryStorageIds(QString &ids) override { ids = QuotedIds(m_queryStorageIds); }
    void GetMgrDeptIds(QString &ids) override { ids = QuotedIds(m_mgrDeptIds); }
    void ResetInstance() override;

    // False before the first LoadRules.
    bool Loaded() const { return m_loaded; }
    bool VerifyOpCtr(int mdId, int opCtrId) const;
    // The query departments and users of the first module of the sheet (for the super user every
    // department under the top one, no user).
    void QryDepUserIds(const QString &mdSheetId, QStringList &deptIds, QStringList &userIds) const;
    const QStringList &QueryDeptIds() const { return m_queryDeptIds; }
    const QStringList &QueryUserIds() const { return m_queryUserIds; }
    const TModuleRuleItem *RuleItem(int mdId) const;

    // 'a','b' from bare ids.
    static QString QuotedIds(const QStringList &ids);
    // A stored list of quoted braced GUIDs ('{…}','{…}', blanks allowed) into bare ids; anything else
    // raises TMhRegError 904 naming What.
    static QStringList ParseIdList(const QString &text, const QString &what);
    static bool IsGuid(const QString &id);

private:
    struct TOrg {
        QString ID;
        QString ParentNo;
        int TreeLevel = 0;
        QString StorageIDs;
        QString OrgDefRuleGroupID;
    };
    struct TUser {
        QString ID;
        QString OwnerOrgID;
    };

    TRuleHandler() = default;
    int loadRules(const TUserInfo *user, const QByteArray *sysModules);
    void clear();
    void readOrgs();
    QList<TUser> readUsers() const;
    QStringList readStorages() const;
    void loadSuperUser();
    void indexModules(const QDomElement &first);
    void mergeGroup(const QDomElement &first, const QStringList *applyDeptIds);
    void prune(QDomElement parent);
    void computeIdLists();
    QStringList reduceDepts(const QStringList &list);
    TModuleRuleItem &addItem(int mdId);

    bool m_loaded = false;
    bool m_superUser = false;
    QString m_userOrgId;
    std::vector<TOrg> m_orgs;
    QStringList m_mgrDeptIds;
    QDomDocument m_modules;
    QHash<int, QDomElement> m_moduleNodes;
    std::vector<TModuleRuleItem> m_items;
    QHash<int, size_t> m_itemIndex;
    QStringList m_queryDeptIds;
    QStringList m_queryUserIds;
    QStringList m_queryStorageIds;
};
