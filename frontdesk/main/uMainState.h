#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

class TIniFile;

// The record buttons of the main window as a page reports them (WM_PAGE_ACTION_STATE): bit 0 new, bit 1
// edit, bit 2 delete, bit 3 refresh.
struct TActionButtons {
    bool New = false, Edit = false, Delete = false, Refresh = false;
    bool operator==(const TActionButtons &) const = default;
};
TActionButtons ActionButtonsOf(qintptr flags);

// The query buttons (WM_PAGE_QUERY_STATE): bit 0 advanced query (the quick-search box and "显示全部" follow
// it), bit 1 "常用查询", bit 2 "分类", bit 3 "分组"; the down states of the four toggles from Down.
struct TQueryButtons {
    bool AdvQuery = false, CustomSearch = false, Sort = false, Group = false, ShowAll = false,
         QuickBox = false;
    bool AdvQueryDown = false, CustomSearchDown = false, SortDown = false, GroupDown = false;
    bool operator==(const TQueryButtons &) const = default;
};
TQueryButtons QueryButtonsOf(qintptr enabled, qintptr down);

// The server clock of the status bar: the server's time read once, advanced by the time elapsed here
// since, so it neither drifts nor asks the server again.
class TServerClock
{
public:
    void Start(const QDateTime &serverTime);
    bool IsStarted() const { return m_start.isValid(); }
    QDateTime Now() const { return At(m_elapsed.elapsed()); }
    // The server time ElapsedMs after the start.
    QDateTime At(qint64 elapsedMs) const;
    // "服务器时间：" and the time as yyyy-MM-dd hh:mm:ss.
    static QString StatusText(const QDateTime &time);

private:
    QDateTime m_start;
    QElapsedTimer m_elapsed;
};

// Whether the first-run notice is due: always when the client ini does not exist yet; else when
// [AppOption] Frist is 0, which is set to 1 at once so it shows only once.
bool FirstRunNoticeDue(TIniFile &ini);
