/*
 * Checks how a Windows-style library name becomes a shared object path in the program folder, and
 * how exports are looked up there. The fixture sets the program folder first, since the expected
 * paths are built from it. LoadDllProc reports failure with null, while RequireDllProc raises
 * TMhRegError. The last test checks that an exception type keeps its identity across a library
 * boundary.
 */
#include "mhAppHome.h"
#include "mhLoader.h"
#include "mhTestServers.h"
#include "umhInfo.h"

#include <gtest/gtest.h>

class Loader : public ::testing::Test
{
protected:
    void SetUp() override { mhhome::setProgramDir(mhtest::binDir()); }
};

TEST_F(Loader, MapsWindowsNamesToLibrariesOfTheProgramFolder)
{
    EXPECT_EQ(DllFilePath("ferry.dll"), mhtest::binDir() + "/libferry.so");
    EXPECT_EQ(DllFilePath("Reservoir.DLL"), mhtest::binDir() + "/libReservoir.so");
}

TEST_F(Loader, MissingLibraryOrExportGivesNil)
{
    // A non-null start value lets the later check prove that a failed load resets the handle.
    void *handle = reinterpret_cast<void *>(1);
    EXPECT_EQ(LoadDllProc("nosuchlibrary.dll", "anything", handle), nullptr);
    EXPECT_EQ(handle, nullptr);
    FreeDllHandle(handle);

    EXPECT_EQ(LoadDllProc("mhthrower.dll", "NoSuchExport", handle), nullptr);
    // The library itself did load, so its handle comes back and still has to be freed.
    EXPECT_NE(handle, nullptr);
    FreeDllHandle(handle);
}

TEST_F(Loader, RequiredExportThatIsMissingRaisesNamingFileAndExport)
{
    for (const char *dll : {"nosuchlibrary.dll", "mhthrower.dll"}) {
        void *handle = reinterpret_cast<void *>(1);
        try {
            RequireDllProc(dll, "NoSuchExport", handle);
            ADD_FAILURE() << dll;
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Kind(), 2);
            EXPECT_TRUE(e.Message().contains(DllFilePath(dll))) << e.what();
            EXPECT_TRUE(e.Message().contains("NoSuchExport")) << e.what();
        }
        // Unlike LoadDllProc, the raising variant leaves no handle behind, even for mhthrower.dll,
        // which exists.
        EXPECT_EQ(handle, nullptr) << dll;
    }
}

TEST_F(Loader, CodedErrorThrownInOneLibraryIsCaughtByTypeInAnother)
{
    void *handle = nullptr;
    auto thrower = LoadDllProcAs<void (*)(int)>("mhthrower.dll", "mh_ThrowCoded", handle);
    // Declared outside the try, the guard outlives the caught exception, whose code may belong to
    // the loaded library.
    TDllHandleGuard guard(handle);
    ASSERT_NE(thrower, nullptr);
    try {
        thrower(305);
        FAIL() << "nothing was thrown";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 305);
        EXPECT_EQ(e.Kind(), 2);
        EXPECT_EQ(e.Message(), "[:a]");
    }
}
