/*
 * Carries out main window commands that need no window of their own: emptying the business tables,
 * starting the designer program, and building the filters for a caller's number or a user's
 * messages. The first two report failure by throwing TMhRegError. The filter builders only
 * assemble a TRcFilter and hand it to the caller, who owns it. CallerModuleId and CallerFilter
 * belong together, as the module number from the first decides which table and fields the second
 * searches.
 */
#include "uMainCommands.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "TUserInfo.h"
#include "mhAppHome.h"
#include "umhFilter.h"
#include "umhInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Built once, on the first call. The order is the order of deletion, and the names go into the
// statement text as they are, so entries must be fixed table names and never input.
const QStringList &ClearedTables()
{
    static const QStringList tables = {"s_askrate",
                                       "s_askrate_detail",
                                       "s_attendance",
                                       "S_News",
                                       "s_Forecast",
                                       "s_gatheringPlan",
                                       "s_gathering",
                                       "s_gathering_detail",
                                       "s_gathering_detail_im",
                                       "s_SellPlan",
                                       "s_Consign",
                                       "s_consign_detail",
                                       "s_rival",
                                       "s_rival_agent",
                                       "s_rival_martactivity",
                                       "s_rival_quote",
                                       "s_customer",
                                       "s_activitynote",
                                       "s_audit",
                                       "s_callin",
                                       "s_charge",
                                       "s_charge_detail",
                                       "s_contract",
                                       "s_goods",
                                       "s_goods_unititem",
                                       "s_goodstransfer",
                                       "s_goodstransfer_detail",
                                       "s_goodstype",
                                       "s_instorage",
                                       "s_instorage_detail",
                                       "s_installmentgathering",
                                       "s_installmentgathering_detail",
                                       "s_installmentpayment",
                                       "s_installmentpayment_detail",
                                       "s_linkman",
                                       "s_linkman_multirlt",
                                       "s_loan",
                                       "s_log",
                                       "s_mail",
                                       "s_mailadds",
                                       "s_mailatt",
                                       "s_mailsvc",
                                       "s_mailtask",
                                       "s_mailtask_adds",
                                       "s_mailtemplate",
                                       "s_otherinstorage",
                                       "s_otherinstorage_detail",
                                       "s_otheroutstorage",
                                       "s_otheroutstorage_detail",
                                       "s_payment",
                                       "s_payment_detail",
                                       "s_payment_detail_im",
                                       "s_provider",
                                       "s_purchase",
                                       "s_purchase_detail",
                                       "s_quotation",
                                       "s_quotation_detail",
                                       "s_sellorder",
                                       "s_sellorder_detail",
                                       "s_service"};
    return tables;
}

void ClearDatabase()
{
    // The superuser check comes before any statement is built, so a refused user causes no
    // database work.
    const std::shared_ptr<ISessionServices> session = SessionServices();
    if (!session->CurrUser().SuperUser)
        throw TMhRegError(1, 1, QStringLiteral("只有系统管理员才能清空数据库"));
    // One delete per table, all handed over as a single transaction instead of being run one by
    // one.
    TSqlInfoList list;
    for (const QString &table : ClearedTables())
        list.Add(new TSqlInfo(QStringLiteral("delete from ") + table));
    // Only a result of exactly 1 is accepted as success; anything else raises.
    if (session->DbExec()->ExecTransaction(list) != 1)
        throw TMhRegError(302, 2, QStringLiteral("数据库清空失败"));
}

// Starts the designer detached, with the login name and type as arguments. The password goes
// through standard input, which keeps it out of the process's argument list.
void StartDesigner(const TUserInfo &user)
{
    const QString program = QDir(mhhome::programDir()).filePath(QStringLiteral("blueprint"));
    // Also false when the file does not exist, so one message covers both a missing program and
    // one that may not be run.
    if (!QFileInfo(program).isExecutable())
        throw TMhRegError(1, 2, QStringLiteral("找不到系统设计器[%1]").arg(program));
    // The password waits in a pipe that the designer reads as its standard input.
    int fds[2];
    // Close-on-exec keeps both pipe ends from leaking into the designer, which gets the pipe only
    // as its standard input.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw TMhRegError(
            1, 2, QStringLiteral("无法启动系统设计器：%1").arg(QString::fromLocal8Bit(strerror(errno))));
    // The line feed marks where the password ends for a program reading line by line.
    const QByteArray secret = user.Password.toUtf8() + '\n';
    qsizetype written = 0;
    // A write may take only part of the data. If 4 of 9 bytes go through, written becomes 4 and
    // the next round sends the remaining 5. The text is written before the child exists, so it has
    // to fit in the pipe's buffer.
    while (written < secret.size()) {
        const ssize_t n = ::write(fds[1], secret.constData() + written, size_t(secret.size() - written));
        // A signal that interrupts the write is no failure; the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Leaves written short of the full size, which later stops the program from being started
        // with part of a password.
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fds[1]);
    // The write end is already closed here, so the designer meets the end of its input after the
    // password instead of waiting for more.
    QProcess process;
    process.setProgram(program);
    process.setArguments({user.LoginName, QString::number(user.LoginType)});
    process.setWorkingDirectory(mhhome::programDir());
    // The child opens its own descriptor of the pipe before it runs the program.
    process.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(fds[0]));
    // The size is tested first, so startDetached is not called after an incomplete write. The read
    // end has to stay open until this call returns, because the child reaches the pipe through
    // that descriptor number.
    const bool started = written == secret.size() && process.startDetached();
    ::close(fds[0]);
    if (!started)
        throw TMhRegError(1, 2, QStringLiteral("无法启动系统设计器[%1]").arg(program));
}

// The texts are compared exactly; any other caller type, including an empty one, gives 23.
int CallerModuleId(const QString &callerType)
{
    if (callerType == QStringLiteral("联系人"))
        return 21;
    if (callerType == QStringLiteral("潜在客户"))
        return 22;
    return 23;
}

std::unique_ptr<TRcFilter> CallerFilter(int mdId, const QString &mdSheetId, const QString &rcIdentifier,
                                        const QString &number)
{
    // Must match the number CallerModuleId returns for a contact. Every other module number, so
    // both 22 and 23, searches s_customer.
    const bool contact = mdId == 21;
    auto filter = std::make_unique<TRcFilter>(
        mdSheetId, rcIdentifier, contact ? QStringLiteral("s_linkman") : QStringLiteral("s_customer"), -1,
        false);
    // Both lists hold the number columns of their table, and the first entry matters because the
    // loop treats it differently.
    const QStringList fields =
        contact ? QStringList{"TelWork", "TelHome", "Mobel"} : QStringList{"TelWork1", "TelWork2", "Fax"};
    // The first condition is added with And and the others with Or, so one matching column is
    // enough. For a contact and "1234" that reads: TelWork contains 1234, or TelHome contains it,
    // or Mobel contains it. A part of a stored number also matches, so a number saved with a
    // prefix is still found.
    for (int i = 0; i < fields.size(); ++i)
        filter->Filters().AddStrItem(fields.at(i), FilterOp::StrContains, number,
                                     i == 0 ? FilterRel::And : FilterRel::Or);
    return filter;
}

// Limits s_msg_system to one user through a single equality condition. The record identifier is
// left empty, unlike in CallerFilter, where the caller supplies it.
std::unique_ptr<TRcFilter> MessageUserFilter(const QString &mdSheetId, const QString &userId)
{
    auto filter =
        std::make_unique<TRcFilter>(mdSheetId, QString(), QStringLiteral("s_msg_system"), -1, false);
    filter->Filters().AddStrItem(QStringLiteral("UserId"), FilterOp::StrEqual, userId, FilterRel::And);
    return filter;
}
