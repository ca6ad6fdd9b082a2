#pragma once

#include "mhDataSet.h"
#include "uMaskedFields.h"
#include "umhFilter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>

class TMdSheet;

// The two customer sheets, whose quick search also looks in the pinyin initials (PYCode).
extern const QString CustomerSheetGuid;
extern const QString PotentialCustomerSheetGuid;

// The query state of a record page, free of widgets: the list filter with its page and order, the
// footer-totals query and the filters the quick search and the advanced query make. Every rebuild of the
// list starts a new generation and page 1; a count or totals computed for an older generation are stale.
// All data comes through business with bound values. The record page and the child pages bind it.
class TRcPageQuery
{
public:
    TRcPageQuery(const QString &mdSheetId, const QString &rcIdentifier, const QString &tableName,
                 bool ruleFlag);
    ~TRcPageQuery();
    TRcPageQuery(const TRcPageQuery &) = delete;
    TRcPageQuery &operator=(const TRcPageQuery &) = delete;

    const TRcFilter &PageFilter() const { return *m_pageFilter; }
    // The rule flag of every list filter the page builds (the sheet's MdRcQryByRule); the totals use it too,
    // so they always sum the rows the list can show.
    bool RuleFlag() const { return m_ruleFlag; }
    void SetRuleFlag(bool rule);
    quint64 Generation() const { return m_generation; }

    // The footer totals' select fields (TGridHd::BuildAggregateFilter); null: the grid shows no totals and
    // no aggregate query runs.
    void SetAggFilter(std::unique_ptr<TRcFilter> aggFilter);
    bool HasTotals() const { return m_aggFilter != nullptr; }

    // Rebuilds of the list, each at page 1 with a new generation.
    // Every record of the sheet.
    void ShowAll();
    // The conditions and joins of Filter with this page's sheet, table and rule flag; the filter's own
    // select fields, order and rule flag are not used. The caller keeps Filter.
    void ApplyFilter(const TFilterBase &filter);
    // Filter as it stands, its own rule flag included.
    void ShowFilter(std::unique_ptr<TRcFilter> filter);
    // The quick query box: an empty text shows everything, any other searches QuickField for it.
    void QuickSearch(const QString &quickField, const QString &text);
    // The advanced query: within the result its condition narrows the current list, otherwise it
    // replaces it. AddCondition adds the condition (AddFilterItemForField).
    void AdvancedQuery(bool withinResult, const std::function<void(TFilterBase &filter)> &addCondition);
    // A header click: the list ordered by that field only.
    void SortBy(const QString &fieldName, EOrderType order);

    // The filter of a quick search: one group of "QuickField contains Text", and on the two customer sheets
    // "or PYCode contains Text". Rule false: ApplyFilter gives it the page's flag.
    static std::unique_ptr<TRcFilter> QuickSearchFilter(const QString &mdSheetId, const QString &rcIdentifier,
                                                        const QString &tableName, const QString &quickField,
                                                        const QString &text);

    int PageIndex() const { return m_pageFilter->PageIndex(); }
    void SetPageIndex(int page);
    // The page to show after a recount: the current one while it still exists, else the last (at least 1).
    static int KeptPage(int count, int pageRows, int page);

    // Reads through business, on the calling thread.
    int Count() const;
    // The rows of the current page, newest change first after the page's order. A deep page next to or
    // near a page read before in this generation continues from that page's first or last row (keyset);
    // else, once the count of this generation is known, a page nearer the end than the start is read from
    // the end in the reverse order. Either skips fewer rows; the rows and their order are the same.
    QVariant ReadPage() const;
    // From this many rows before a page on, a page is read by continuing from a neighbour; shallower pages
    // keep their plain text.
    static constexpr qint64 KeysetFrom = 1000;
    // How the last page was read: by its offset, from the end, or on from a neighbour.
    enum class EReadWay { Offset, FromTheEnd, Continued };
    EReadWay LastReadWay() const { return m_lastReadWay; }

    // What a worker needs to count the list and total it for the current generation: copies, so the page
    // may change its filters meanwhile.
    struct TCountJob {
        quint64 Generation = 0;
        std::shared_ptr<const TRcFilter> CountFilter;
        std::shared_ptr<const TRcFilter> TotalsFilter; // null without totals
    };
    struct TCounts {
        quint64 Generation = 0;
        int Count = 0;
        QVariant Totals; // the one-row packet of "AggCol_<column>" values; null without totals
    };
    TCountJob CountJob() const;
    static TCounts RunCountJob(const TCountJob &job);
    // The count the worker found; one of an older generation is ignored.
    void SetKnownCount(const TCounts &counts);

private:
    std::unique_ptr<TRcFilter> newListFilter() const;
    void replaceList(std::unique_ptr<TRcFilter> filter);
    QVariant readFromTheEnd(int pageRows, qint64 offset) const;
    // The page read on from the nearest page read before, when that skips fewer rows than the other
    // ways; false when there is none or the rows found are not the whole page (that row changed).
    bool readContinuing(int pageRows, qint64 offset, QVariant &data) const;
    // The list in the reverse of its order (every key flipped, the newest change and Serial ascending).
    std::unique_ptr<TRcFilter> reversedFilter() const;
    void keepEdges(const QVariant &data, int pageRows) const;

    // The first and last row of a page read in this generation.
    struct TPageEdges {
        int Page = 0;
        QList<TFieldDef> Columns;
        QVariantList First;
        QVariantList Last;
    };

    QString m_mdSheetId;
    QString m_rcIdentifier;
    QString m_tableName;
    bool m_ruleFlag;
    TMaskedFields m_masked; // every list reads no value of these and is not ordered by them
    quint64 m_generation = 0;
    int m_knownCount = -1; // of this generation; -1 not yet known
    std::unique_ptr<TRcFilter> m_pageFilter;
    std::unique_ptr<TRcFilter> m_aggFilter;
    // Pages read lately, newest first; of pages of m_edgeRows rows.
    mutable QList<TPageEdges> m_edges;
    mutable int m_edgeRows = 0;
    mutable EReadWay m_lastReadWay = EReadWay::Offset;
};

class THPublicOp;

// Counts and totals off the main thread, one worker thread per job. Only the result of the latest job
// started arrives: a newer query supersedes an older one still running, whose result is dropped. The
// counter's end waits for its jobs, so none outlives the page and the session it reads.
class TRcPageCounter : public QObject
{
    Q_OBJECT
public:
    explicit TRcPageCounter(QObject *parent = nullptr);
    ~TRcPageCounter() override;

    void Start(TRcPageQuery::TCountJob job);

signals:
    void CountsReady(const TRcPageQuery::TCounts &counts);
    void CountsFailed(quint64 generation, std::exception_ptr error);

private:
    quint64 m_started = 0;
    quint64 m_wanted = 0; // the job whose result is still wanted; 0 none
    QList<QPointer<THPublicOp>> m_running;
};

// Which record-page actions the sheet and the user's rights show, and which the rows enable.
struct TRcPageActionRights {
    bool ExportMailAdds = false; // an e-mail field (FtType 9)
    bool CallOut = false;        // a mobile, telephone or fax field (6, 7, 8)
    bool SendSMS = false;        // a mobile field (6)
    QString MobileField;         // DBFieldName of the last mobile field
    bool ExportExcel = false;    // right 17
    bool ChangeUser = false;     // 19
    bool Share = false;          // 31
    bool PrintRcList = false;    // 21
    bool EditCounts = false;     // 27
    bool ShowBill = false;       // a detail sheet
};
// Verify is bs_VerifyOpCtr; a module without MdID (-1) shows no right-dependent action.
TRcPageActionRights RcPageActionRights(const TMdSheet &sheet, int mdId,
                                       const std::function<bool(int mdId, int opCtr)> &verify);

struct TRcPageActionEnabled {
    bool Edit = false;    // also delete, batch modify, master bill, owner change and share
    bool SendSMS = false; // at least one selected row
    bool CallOut = false; // exactly one selected row
};
TRcPageActionEnabled RcPageActionEnabled(int rowCount, int selectedCount);

// lParam of WM_PAGE_QUERY_STATE: 1 advanced query bar, 2 saved searches, 4 classification, 8 groups.
int RcPageQueryPanels(bool advancedQuery, bool customSearch, bool sort, bool group);
