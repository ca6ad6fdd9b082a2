// Other libraries reach corehub by name: every export must be found that way.
#include "mhAppHome.h"
#include "mhLoader.h"
#include "mhTestServers.h"

#include <gtest/gtest.h>

// Loads corehub through LoadDllProc and expects an address for each listed name, with one test per
// name so that a failure tells which export cannot be found.
class CorehubExportTest : public ::testing::TestWithParam<const char *>
{
};

TEST_P(CorehubExportTest, FoundByName)
{
    // Set ahead of the load, which is given a bare file name and no folder.
    mhhome::setProgramDir(mhtest::binDir());
    void *handle = nullptr;
    // Made while handle is still null, so the guard is in place before LoadDllProc fills it.
    const TDllHandleGuard guard(handle);
    EXPECT_NE(LoadDllProc("corehub.dll", GetParam(), handle), nullptr) << GetParam();
}

// The names also serve as test names, so they must be unique. An export left out of this list is
// not checked.
INSTANTIATE_TEST_SUITE_P(
    , CorehubExportTest,
    ::testing::Values("ag_InitGlobal", "ag_Login", "ag_Logout", "ag_ChangePwe", "ag_SvcIdalLogin",
                      "ag_SvcIdalChangePwe", "ag_CurrUser", "ag_LoginType", "ag_AppPath", "ag_AppCaption",
                      "ag_AppIni", "ag_CreateIniFile", "ag_InitAppDefIni", "ag_CheckAppIni", "ag_LookAndFeel",
                      "ag_SetLookAndFeel", "ag_PgRowCount", "ag_DbExec", "ag_GetPool", "ag_CreateReservoir",
                      "ag_DBType", "ag_AppCache", "ag_CurrUsMdStrm", "ag_SysMdStrm", "ag_GetModuleXmlNd",
                      "ag_CurrUsQueryDepIds", "ag_CurrUsMgrDepIds", "ag_CurrUsQueryStorageIds",
                      "ag_CurrUsQueryUserIds", "ag_ShowMsgunt", "ag_Main_hwnd", "ag_GetSendMailUtil",
                      "ag_GetSendMailList"),
    [](const auto &info) { return std::string(info.param); });
