#pragma once

// The stand-alone client of a test: the program folder of the built libraries, boxes and modal dialogs
// answered by the test, and the ini and database of the test's own application home.

#include "TIniFile.h"
#include "corehub.h"
#include "mhAppHome.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhTestServers.h"
#include "uLoginSettings.h"

#include <QDialog>
#include <QStringList>
#include <gtest/gtest.h>

class TClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mhhome::setProgramDir(mhtest::binDir());
        SetMsgBoxHook(
            [this](QWidget *, const QString &, const QString &text, int kind, QMessageBox::StandardButtons) {
                messages << text;
                kinds << kind;
                return int(answer);
            });
        SetModalHook([this](QDialog *dialog) {
            modals << dialog->objectName();
            return int(QDialog::Accepted);
        });
    }
    void TearDown() override
    {
        SetMsgBoxHook(nullptr);
        SetModalHook(nullptr);
    }

    // A stand-alone session logged in as Admin, whose first password the ini gives.
    void logInAsAdmin()
    {
        TIniFile(ClientIniPath()).WriteString("DataBase", "AdminPassword", "Erst-9");
        ag_InitGlobal(nullptr, 1, 0);
        ASSERT_TRUE(ag_Login("Admin", "Erst-9"));
    }

    QStringList messages;
    QList<int> kinds;
    QStringList modals;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};
