#pragma once

#include <QString>
#include <functional>

class TMdSheet;
class TRcFilter;

using TFakeNewTemplate =
    std::function<bool(TMdSheet &, TRcFilter &, const QString &, const QString &, quint8)>;
using TFakeShowReport = std::function<void(TMdSheet &, TRcFilter &, const QString &, bool)>;
using TFakeSetPressroomProc = void (*)(TFakeNewTemplate, TFakeShowReport);
