/*
 * Unpacks the bit masks of the pages into button states, keeps the status bar's server time and
 * decides on the first-run notice. The clock must be started before its time is of use.
 */
#include "uMainState.h"

#include "TIniFile.h"

#include <QFileInfo>

TActionButtons ActionButtonsOf(qintptr flags)
{
    // Flags 5 (1 + 4) gives New and Delete; the values must stay in the order of the struct's
    // fields.
    return {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
}

TQueryButtons QueryButtonsOf(qintptr enabled, qintptr down)
{
    TQueryButtons b;
    b.AdvQuery = (enabled & 1) != 0;
    b.QuickBox = b.AdvQuery;
    b.ShowAll = b.AdvQuery;
    b.CustomSearch = (enabled & 2) != 0;
    b.Sort = (enabled & 4) != 0;
    b.Group = (enabled & 8) != 0;
    b.AdvQueryDown = (down & 1) != 0;
    b.CustomSearchDown = (down & 2) != 0;
    b.SortDown = (down & 4) != 0;
    b.GroupDown = (down & 8) != 0;
    return b;
}

void TServerClock::Start(const QDateTime &serverTime)
{
    m_start = serverTime;
    m_elapsed.start();
}

QDateTime TServerClock::At(qint64 elapsedMs) const
{
    // Whole seconds, as the clock ticks once a second.
    return m_start.addSecs(elapsedMs / 1000);
}

QString TServerClock::StatusText(const QDateTime &time)
{
    return QStringLiteral("服务器时间：") + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool FirstRunNoticeDue(TIniFile &ini)
{
    // This path returns before the write, so the mark is set by a later call that finds the file.
    if (!QFileInfo::exists(ini.FileName()))
        return true;
    if (ini.ReadInteger("AppOption", "Frist", 0) != 0)
        return false;
    ini.WriteInteger("AppOption", "Frist", 1);
    return true;
}
