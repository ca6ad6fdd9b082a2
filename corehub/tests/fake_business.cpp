// Stand-in for business's rule handler in the session tests: the lists name the logged-in user, so a test
// sees that rules are read after the user record is filled; MHTEST_RULES=fail makes reading them raise.
#include "IRuleHandle.h"
#include "corehub.h"
#include "umhInfo.h"

namespace
{

class TFakeRules final : public IRuleHandle
{
public:
    int LoadRules() override
    {
        if (qgetenv("MHTEST_RULES") == "fail")
            throw TMhRegError(1, 2, QStringLiteral("权限读取失败"));
        m_userId = ag_CurrUser()->ID;
        m_orgId = ag_CurrUser()->OrgID;
        return 1;
    }
    void SaveUserModules(QByteArray &stream) override { stream = *ag_SysMdStrm(); }
    void GetQueryDeptIds(QString &ids) override { ids = "'" + m_orgId + "'"; }
    void GetQueryUserIds(QString &ids) override { ids = "'" + m_userId + "'"; }
    void GetQueryStorageIds(QString &ids) override { ids = "'{35AD2E17-6976-4882-9768-FD580881DF00}'"; }
    void GetMgrDeptIds(QString &ids) override { ids = "'M1','M2'"; }
    void ResetInstance() override {}

private:
    QString m_userId;
    QString m_orgId;
};

} // namespace

MH_EXTERN_C void bs_GetRuleHandler(std::shared_ptr<IRuleHandle> &handler)
{
    static const std::shared_ptr<IRuleHandle> instance = std::make_shared<TFakeRules>();
    handler = instance;
}
