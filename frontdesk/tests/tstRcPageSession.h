#pragma once

// A logged-in session on both engines with 80 rows a page, and customers put straight into s_customer.

#include "TIniFile.h"
#include "mhModal.h"
#include "tstBoxes.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uPageRegistry.h"
#include "uRcPageQuery.h"
#include "ufrmRcPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUuid>
#include <functional>

namespace tstrcpage
{

struct TCustomer {
    QString Name;
    QString PYCode;
    double Money = 0;
    QString Identifier = tstsheets::CustomerKind;
    // Empty: the logged-in user. RcRule 1 keeps a record to its owner.
    QString Owner = QString();
};

inline void addCustomers(const QList<TCustomer> &customers)
{
    for (int i = 0; i < customers.size(); ++i) {
        const TCustomer &c = customers.at(i);
        ASSERT_EQ(tstsystem::execSql(
                      "INSERT INTO s_customer (ID, Code, Name, PYCode, TotalSellMoney, RcIdentifier, "
                      "RcLastModifyDate, OwnerUserID, RcRule) VALUES (:P0, :P1, :P2, :P3, :P4, :P5, :P6, "
                      ":P7, 1)",
                      {QUuid::createUuid().toString(), QStringLiteral("KH%1").arg(i, 4, 10, QLatin1Char('0')),
                       c.Name, c.PYCode, c.Money, c.Identifier,
                       QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(i),
                       c.Owner.isEmpty() ? ag_CurrUser()->ID : c.Owner}),
                  1);
    }
}

class TRcPageSessionTest : public tstsystem::TSessionTest
{
protected:
    void SetUp() override
    {
        // The list pages by 80 rows, as the client's default ini has it for local lists.
        mhhome::setProgramDir(mhtest::binDir());
        ag_CreateIniFile(1);
        for (const char *ini : {"mhClient.ini", "mhSvc.ini"})
            TIniFile(mhhome::homePath(QString::fromLatin1(ini)))
                .WriteInteger("DataBase", "RmPageRowCount", 80);
        TSessionTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(ag_PgRowCount(), 80);
    }
};

// The tests of a shown record page: every box is answered with OK and its text kept in Boxes; the page goes
// and the dialog hook is cleared after each test.
class TRcPageTest : public TRcPageSessionTest
{
protected:
    void SetUp() override
    {
        TRcPageSessionTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        tstboxes::KeepBoxTexts(boxes);
    }
    void TearDown() override
    {
        SetModalHook(nullptr);
        page.reset();
        TRcPageSessionTest::TearDown();
    }

    std::unique_ptr<TfrmRcPage> page;
    QStringList boxes;
};

// Opens the customer page by its class name as the main window opens it (module MdID 23), shown.
inline void openCustomerPage(std::unique_ptr<TfrmRcPage> &page, QDomElement &module, QObject *main,
                             const QSize &size)
{
    QDomDocument doc;
    module = doc.createElement("Module");
    module.setAttribute("MdID", 23);
    module.setAttribute("MDSheetID", CustomerSheetGuid);
    page.reset(static_cast<TfrmRcPage *>(CreatePage("TfrmRcPage", nullptr)));
    page->resize(size);
    page->show();
    page->InitPage(module, main);
}

// Runs the main loop until Done or five seconds passed; Done's last answer.
inline bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

inline QStringList column(const QVariant &data, const QString &field)
{
    TClientDataSet ds;
    ds.SetData(data);
    QStringList out;
    for (int i = 0; i < ds.RecordCount(); ++i)
        out << ds.RowValue(i, ds.FieldIndex(field)).toString();
    return out;
}

inline std::string engineName(const ::testing::TestParamInfo<TBackend> &info)
{
    return info.param == TBackend::Sqlite ? "sqlite" : "mariadb";
}

} // namespace tstrcpage
