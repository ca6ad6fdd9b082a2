#pragma once

// Form tests on the stand-alone document store (LocalDoc/ of the application home), also beside the
// server's database, with a folder of the test's own for the files a user picks. A fixture adds its files
// and records in Prepare, which runs once the session has started.

#include "mhAppHome.h"
#include "tstFormDriver.h"
#include "tstSessionOverlay.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace tstform
{

class TLocalStoreTest : public TFormTest
{
protected:
    void SetUp() override
    {
        TFormTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        scope = std::make_unique<TOverlayScope>();
        scope->Overlay->Login = 1;
        ASSERT_TRUE(QDir().mkpath(mhhome::homePath("LocalDoc/CusDoc")));
        Prepare();
    }
    virtual void Prepare() {}
    void TearDown() override
    {
        scope.reset();
        TFormTest::TearDown();
    }

    std::unique_ptr<TOverlayScope> scope;
    QTemporaryDir work;
};

} // namespace tstform
