/*
 * Holds the filter behind a record list and turns it into page reads, counts and totals. New
 * conditions or a new order go through replaceList, which masks the filter, returns to page 1,
 * starts a new generation and forgets the old list's count and page edges. ReadPage then goes on
 * from a page read before, reads backwards from the end, or uses the plain offset. CountJob copies
 * the filters for a worker thread run by the counter; the count comes back through SetKnownCount,
 * and until then no page is read from the end. The functions at the end derive action and panel
 * flags from a sheet, rights and row counts.
 */
#include "uRcPageQuery.h"

#include "ISessionServices.h"
#include "THPublicOp.h"
#include "TMdSheet.h"
#include "business.h"
#include "mhDataSet.h"

#include <QDomElement>

const QString CustomerSheetGuid = QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}");
const QString PotentialCustomerSheetGuid = QStringLiteral("{FAD55BC9-49FB-4B4C-9201-073474CE496E}");

namespace
{

// Callers change the order, page or seek row of the copy, while m_pageFilter must stay the state
// of the list on show.
std::unique_ptr<TRcFilter> copyOf(const TRcFilter &filter)
{
    auto copy = std::make_unique<TRcFilter>(filter.DBTableName());
    copy->Assign(filter);
    return copy;
}

// Conditions and joins of From, deeply, in place of To's.
void copyConditions(const TFilterBase &from, TFilterBase &to)
{
    to.Filters().Assign(from.Filters());
    to.JoinFilters().Assign(from.JoinFilters());
    // The conditions are on this list's table, whatever the table of the filter they came from.
    to.SetDBTableName(to.DBTableName());
}

} // namespace

TRcPageQuery::TRcPageQuery(const QString &mdSheetId, const QString &rcIdentifier, const QString &tableName,
                           bool ruleFlag)
    : m_mdSheetId(mdSheetId), m_rcIdentifier(rcIdentifier), m_tableName(tableName), m_ruleFlag(ruleFlag),
      m_masked(mdSheetId)
{
    // Gives the page a filter from the start, since the other methods dereference m_pageFilter
    // without a test.
    replaceList(newListFilter());
}

TRcPageQuery::~TRcPageQuery() = default;

void TRcPageQuery::SetRuleFlag(bool rule)
{
    m_ruleFlag = rule;
    // The current filter needs the flag too, because newListFilter reads m_ruleFlag only for lists
    // built later.
    m_pageFilter->SetRule(rule);
}

void TRcPageQuery::SetAggFilter(std::unique_ptr<TRcFilter> aggFilter)
{
    // Takes effect with the next CountJob; a job already made keeps its own copy.
    m_aggFilter = std::move(aggFilter);
}

std::unique_ptr<TRcFilter> TRcPageQuery::newListFilter() const
{
    return std::make_unique<TRcFilter>(m_mdSheetId, m_rcIdentifier, m_tableName, -1, m_ruleFlag);
}

void TRcPageQuery::replaceList(std::unique_ptr<TRcFilter> filter)
{
    // Masking happens here, before the filter becomes the list, so that one handed in through
    // ShowFilter gets it as well. Filter must not be null.
    m_masked.Apply(*filter);
    m_pageFilter = std::move(filter);
    m_pageFilter->SetPageIndex(1);
    ++m_generation;
    // Count and edges describe the rows and order of the old list. Kept, they would send ReadPage
    // to the wrong end position or on from a row of another order.
    m_knownCount = -1;
    m_edges.clear();
}

void TRcPageQuery::SetKnownCount(const TCounts &counts)
{
    // If a job was made in generation 4 and the user has sorted since, the list is at 5 and the
    // count carrying 4 is ignored.
    if (counts.Generation == m_generation)
        m_knownCount = counts.Count;
}

void TRcPageQuery::ShowAll()
{
    replaceList(newListFilter());
}

void TRcPageQuery::ShowFilter(std::unique_ptr<TRcFilter> filter)
{
    replaceList(std::move(filter));
}

void TRcPageQuery::ApplyFilter(const TFilterBase &filter)
{
    // Starting from a new filter also drops an order set by SortBy.
    std::unique_ptr<TRcFilter> list = newListFilter();
    copyConditions(filter, *list);
    replaceList(std::move(list));
}

void TRcPageQuery::QuickSearch(const QString &quickField, const QString &text)
{
    if (text.isEmpty()) {
        ShowAll();
        return;
    }
    ApplyFilter(*QuickSearchFilter(m_mdSheetId, m_rcIdentifier, m_tableName, quickField, text));
}

std::unique_ptr<TRcFilter> TRcPageQuery::QuickSearchFilter(const QString &mdSheetId,
                                                           const QString &rcIdentifier,
                                                           const QString &tableName,
                                                           const QString &quickField, const QString &text)
{
    auto filter = std::make_unique<TRcFilter>(mdSheetId, rcIdentifier, tableName, -1, false);
    // The group holds the "or" on PYCode together, so that a condition joined later with "and"
    // applies to both alternatives.
    TFilterGroupItem *group = filter->Filters().AddGroupItem(FilterRel::And);
    // "Contains" puts the wildcards round the text itself and matches the text's own % and _ literally.
    group->SubFilters().AddStrItem(quickField, FilterOp::StrContains, text, FilterRel::And);
    if (mdSheetId.compare(CustomerSheetGuid, Qt::CaseInsensitive) == 0 ||
        mdSheetId.compare(PotentialCustomerSheetGuid, Qt::CaseInsensitive) == 0)
        group->SubFilters().AddStrItem(QStringLiteral("PYCode"), FilterOp::StrContains, text, FilterRel::Or);
    return filter;
}

void TRcPageQuery::AdvancedQuery(bool withinResult,
                                 const std::function<void(TFilterBase &filter)> &addCondition)
{
    std::unique_ptr<TRcFilter> list = newListFilter();
    // The current conditions must go in before addCondition runs, because copyConditions replaces
    // what the target holds. The list on show stays as it was until replaceList, even if
    // addCondition throws.
    if (withinResult)
        copyConditions(*m_pageFilter, *list);
    addCondition(*list);
    replaceList(std::move(list));
}

void TRcPageQuery::SortBy(const QString &fieldName, EOrderType order)
{
    // Copying the whole filter keeps conditions and joins, so only the order differs. It is still
    // a new generation, as the edges of the old order cannot be continued from.
    std::unique_ptr<TRcFilter> list = copyOf(*m_pageFilter);
    list->OrderBys().Clear();
    list->OrderBys().Add(fieldName, order);
    replaceList(std::move(list));
}

void TRcPageQuery::SetPageIndex(int page)
{
    // Page 0 or less would make the offset in ReadPage negative. There is no upper limit here;
    // KeptPage brings a page back into range once a count is known. Paging keeps the generation,
    // and with it count and edges.
    m_pageFilter->SetPageIndex(qMax(page, 1));
}

int TRcPageQuery::KeptPage(int count, int pageRows, int page)
{
    if (pageRows <= 0)
        return 1;
    // Rounds up: 101 rows at 50 a page are (101 + 49) / 50 = 3 pages, so page 5 becomes 3. No rows
    // still give one page.
    const int pages = qMax(1, (count + pageRows - 1) / pageRows);
    return qBound(1, page, pages);
}

int TRcPageQuery::Count() const
{
    return bs_GetRcCount(*m_pageFilter);
}

QVariant TRcPageQuery::ReadPage() const
{
    const int pageRows = SessionServices()->PageRowCount();
    // Widened before multiplying, as rows times pages can exceed an int. Without a page size the
    // offset is 0, which rules out both shortcuts below.
    const qint64 offset = pageRows > 0 ? qint64(pageRows) * (PageIndex() - 1) : 0;
    QVariant data;
    if (readContinuing(pageRows, offset, data)) {
        m_lastReadWay = EReadWay::Continued;
    } else if (m_knownCount > 0 && offset > 0 && offset < m_knownCount &&
               m_knownCount - offset - pageRows < offset) {
        // With 10000 rows at 50 a page, page 190 has offset 9450 and 500 rows after it; 500 is
        // less than 9450, so the end is nearer. An unknown count (-1) or an offset past the end
        // uses the plain offset instead.
        data = readFromTheEnd(pageRows, offset);
        m_lastReadWay = EReadWay::FromTheEnd;
    } else {
        bs_GetCDS(data, *m_pageFilter, true);
        m_lastReadWay = EReadWay::Offset;
    }
    keepEdges(data, pageRows);
    return data;
}

namespace
{

// The packet's rows in the reverse order, taken as they are (no value converted again).
QVariant reversedRows(const QVariant &data)
{
    TClientDataSet ds;
    ds.SetData(data);
    ds.ReverseRows();
    return ds.Data();
}

// Data's rows and then at most Count of More's.
QVariant appendedRows(const QVariant &data, const QVariant &more, int count)
{
    TClientDataSet head, tail;
    head.SetData(data);
    tail.SetData(more);
    // Shape's columns taken as they are (made one by one, each name would be folded and hashed again).
    TClientDataSet result(head.FieldCount() > 0 ? head : tail);
    result.CreateDataSet();
    result.AppendRows(head, 0, head.RecordCount());
    // Count is what the page still lacks: with 30 of 50 rows in head, at most 20 are taken, though
    // tail may hold a full page.
    result.AppendRows(tail, 0, qMin(count, tail.RecordCount()));
    return result.Data();
}

// A kept row's values by lower-case column name.
QVariantMap valuesByName(const QList<TFieldDef> &columns, const QVariantList &values)
{
    QVariantMap byName;
    for (int i = 0; i < columns.size() && i < values.size(); ++i)
        byName.insert(columns.at(i).Name.toLower(), values.at(i));
    return byName;
}

qint64 rowCount(const QVariant &data)
{
    TClientDataSet ds;
    ds.SetData(data);
    return ds.RecordCount();
}

} // namespace

void TRcPageQuery::keepEdges(const QVariant &data, int pageRows) const
{
    // A page number means other rows under another page size: page 3 starts after 100 rows at 50 a
    // page, but after 40 at 20. Edges of the old size are therefore useless.
    if (pageRows != m_edgeRows) {
        m_edges.clear();
        m_edgeRows = pageRows;
    }
    TClientDataSet ds;
    ds.SetData(data);
    if (pageRows <= 0 || ds.RecordCount() == 0)
        return;
    const int page = PageIndex();
    // A page read again replaces its old edges and moves to the front, so the trimming below drops
    // the page read longest ago.
    m_edges.removeIf([page](const TPageEdges &e) { return e.Page == page; });
    // The edge rows and the columns are kept shared with the packet; names are looked up only when a page
    // goes on from them.
    m_edges.prepend({page, ds.FieldDefs(), ds.RowValues(0), ds.RowValues(ds.RecordCount() - 1)});
    // The user moves about a few pages at a time.
    constexpr int Kept = 16;
    while (m_edges.size() > Kept)
        m_edges.removeLast();
}

bool TRcPageQuery::readContinuing(int pageRows, qint64 offset, QVariant &data) const
{
    if (pageRows <= 0 || offset < KeysetFrom || pageRows != m_edgeRows)
        return false;
    const int page = PageIndex();
    const TPageEdges *nearest = nullptr;
    // Starting at KeysetFrom also limits how far a neighbour may be. At 50 rows a page, a page 20
    // away skips 19 * 50 = 950 rows and qualifies; one 21 away skips 1000 and does not.
    qint64 skip = KeysetFrom;
    for (const TPageEdges &e : m_edges) {
        const qint64 between = qint64(qAbs(e.Page - page) - 1) * pageRows;
        // The page's own edges must be left out: their distance of 0 gives a negative skip, which
        // would win over every neighbour.
        if (e.Page != page && between < skip) {
            nearest = &e;
            skip = between;
        }
    }
    if (!nearest)
        return false;
    const bool known = m_knownCount >= 0;
    // The left side is the number of rows after this page. It is at most skip, which is below
    // KeysetFrom and so below offset, hence ReadPage will choose the read from the end. A partly
    // filled last page gives a negative number and may still continue from its neighbour.
    if (known && m_knownCount - offset - pageRows >= 0 && m_knownCount - offset - pageRows <= skip)
        return false; // the end is nearer
    // With 10020 rows and offset 10000 the last page should have 20. While the count is unknown a
    // full page is expected, so a short last page fails the final check and is read by offset.
    const qint64 expected = known ? qMin<qint64>(pageRows, m_knownCount - offset) : pageRows;
    if (expected <= 0)
        return false;
    const bool forward = nearest->Page < page;
    // Going back, the reversed list continues from the neighbour's first row, and the rows are
    // turned round again at the end.
    const std::unique_ptr<TRcFilter> list = forward ? copyOf(*m_pageFilter) : reversedFilter();
    const QVariantMap from = valuesByName(nearest->Columns, forward ? nearest->Last : nearest->First);
    const int distance = qAbs(page - nearest->Page);
    std::unique_ptr<TRcFilter> seek = copyOf(*list);
    seek->SetSeekAfter(from);
    // Pages are counted from the seek row: from page 40, page 43 is the third.
    seek->SetPageIndex(distance);
    QVariant read;
    bs_GetCDS(read, *seek, forward);
    qint64 got = rowCount(read);
    // The first order column as business completes the order: the page's own, else the newest change.
    const TOrderBys &order = list->OrderBys();
    // Only a forward list can lack an order, since reversedFilter always adds two keys.
    const QString first =
        order.Count() > 0 ? order.GetItem(0)->OrderFieldName() : QStringLiteral("RcLastModifyDate");
    const bool firstDesc = order.Count() == 0 || order.GetItem(0)->OrderType() == otDesc;
    if (got < expected && firstDesc && !from.value(first.toLower()).isNull()) {
        // The NULLs of a descending first column come last and are read apart when the rows before them
        // ended inside this page. No row at all may as well mean that the row gone on from changed.
        if (got == 0)
            return false;
        auto nulls = std::make_unique<TRcFilter>(list->DBTableName());
        nulls->Assign(*list);
        // The list's own conditions go into one group, so that the NULL test applies to all of
        // them; added flat after "A or B", it would bind to B alone.
        nulls->Filters().Clear();
        if (list->Filters().Count() > 0)
            nulls->Filters().AddGroupItem(FilterRel::And)->SubFilters().Assign(list->Filters());
        nulls->Filters().AddNumItem(first, FilterOp::NumNull, QVariant(), FilterRel::And);
        // The rows with a value ended inside this page, so its missing rows are the first of the
        // NULLs.
        nulls->SetPageIndex(1);
        QVariant tail;
        bs_GetCDS(tail, *nulls, forward);
        read = appendedRows(read, tail, int(expected - got));
        got = rowCount(read);
    }
    // A wrong number of rows means the neighbour's row or the list has changed. Data is still
    // untouched, and ReadPage falls back to another way.
    if (got != expected)
        return false;
    data = forward ? read : reversedRows(read);
    return true;
}

std::unique_ptr<TRcFilter> TRcPageQuery::reversedFilter() const
{
    // The list's order is the page's own, then the newest change, then Serial, both descending; Serial is
    // unique, so the reverse of every key gives exactly the rows in reverse.
    std::unique_ptr<TRcFilter> reversed = copyOf(*m_pageFilter);
    // An order by one field ascending becomes that field descending, then RcLastModifyDate and
    // serial ascending.
    TOrderBys &order = reversed->OrderBys();
    for (int i = 0; i < order.Count(); ++i)
        order.GetItem(i)->SetOrderType(order.GetItem(i)->OrderType() == otDesc ? otAsc : otDesc);
    order.Add(QStringLiteral("RcLastModifyDate"), otAsc);
    order.Add(QStringLiteral("serial"), otAsc);
    return reversed;
}

QVariant TRcPageQuery::readFromTheEnd(int pageRows, qint64 offset) const
{
    const qint64 rows = qMin<qint64>(pageRows, m_knownCount - offset);
    // Only the page's rows, counted from the end: a filter that few rows match reads no further.
    std::unique_ptr<TRcFilter> reversed = reversedFilter();
    // With 10020 rows at 50 a page, page 200 (offset 9950) skips 10020 - 9950 - 50 = 20 rows from
    // the end and reads 50; page 201 skips none and reads 20.
    reversed->SetRowRange(m_knownCount - offset - rows, int(rows));
    QVariant data;
    bs_GetCDS(data, *reversed, false);
    return reversedRows(data);
}

TRcPageQuery::TCountJob TRcPageQuery::CountJob() const
{
    TCountJob job;
    job.Generation = m_generation;
    std::shared_ptr<TRcFilter> count = copyOf(*m_pageFilter);
    // Count and totals concern the whole list, so the copy must not keep the number of the page on
    // show.
    count->SetPageIndex(-1);
    job.CountFilter = count;
    if (m_aggFilter) {
        std::shared_ptr<TRcFilter> totals = copyOf(*m_aggFilter);
        // The totals keep their own select fields and take only conditions and joins from the
        // list.
        copyConditions(*m_pageFilter, *totals);
        totals->SetRcIdentifier(m_rcIdentifier);
        totals->SetRule(m_ruleFlag);
        totals->SetPageIndex(-1);
        job.TotalsFilter = totals;
    }
    return job;
}

// Static and fed by the job alone, so it can run on a worker thread while the page changes its
// filters. An exception from business passes to the caller.
TRcPageQuery::TCounts TRcPageQuery::RunCountJob(const TCountJob &job)
{
    TCounts counts;
    counts.Generation = job.Generation;
    counts.Count = bs_GetRcCount(*job.CountFilter);
    if (job.TotalsFilter)
        bs_GetCDS(counts.Totals, *job.TotalsFilter, false);
    return counts;
}

// ---- the counter

TRcPageCounter::TRcPageCounter(QObject *parent) : QObject(parent)
{
}

TRcPageCounter::~TRcPageCounter()
{
    // Jobs are waited for, not cancelled, so a long count delays the end of the page. A thread
    // already deleted leaves a null pointer here.
    for (const QPointer<THPublicOp> &thread : std::as_const(m_running)) {
        if (thread)
            thread->wait();
    }
}

void TRcPageCounter::Start(TRcPageQuery::TCountJob job)
{
    // If job 2 starts while job 1 runs, job 1 finds m_wanted at 2 and is dropped. After job 2 has
    // reported, m_wanted is 0, which no job number matches, so a late job 1 is dropped too.
    const quint64 mine = ++m_started;
    m_wanted = mine;
    struct TOutcome {
        TRcPageQuery::TCounts Counts;
        std::exception_ptr Error;
    };
    // Shared by the worker and the finished handler. The worker writes it before the thread
    // finishes and the handler reads it afterwards, so it needs no lock.
    auto outcome = std::make_shared<TOutcome>();
    // No parent: the thread frees itself when it ends, also after the page is gone.
    auto *thread = new THPublicOp(true);
    thread->SetOnExecute([job = std::move(job), outcome](QObject *) {
        try {
            outcome->Counts = TRcPageQuery::RunCountJob(job);
        } catch (...) {
            // An exception must not leave the thread's function, so it is carried over and
            // reported from the handler.
            outcome->Error = std::current_exception();
        }
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, thread, mine, outcome] {
        // Comes before the test, so that superseded jobs leave the list as well.
        m_running.removeAll(thread);
        if (mine != m_wanted)
            return;
        m_wanted = 0;
        if (outcome->Error)
            emit CountsFailed(outcome->Counts.Generation, outcome->Error);
        else
            emit CountsReady(outcome->Counts);
    });
    // The connections and the list entry precede the start, because a short job may finish at
    // once.
    m_running << thread;
    thread->start();
}

// ---- actions

TRcPageActionRights RcPageActionRights(const TMdSheet &sheet, int mdId,
                                       const std::function<bool(int mdId, int opCtr)> &verify)
{
    TRcPageActionRights r;
    for (QDomElement e = sheet.MstTbNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // A missing or non-numeric FtType reads as 0 and enables nothing.
        const int type = e.attribute(QStringLiteral("FtType")).toInt();
        if (type == 9)
            r.ExportMailAdds = true;
        if (type == 6 || type == 7 || type == 8)
            r.CallOut = true;
        if (type == 6) {
            r.SendSMS = true;
            r.MobileField = e.attribute(QStringLiteral("DBFieldName"));
        }
    }
    if (mdId >= 0) {
        r.ExportExcel = verify(mdId, 17);
        r.ChangeUser = verify(mdId, 19);
        r.Share = verify(mdId, 31);
        r.PrintRcList = verify(mdId, 21);
        r.EditCounts = verify(mdId, 27);
    }
    // Depends on the sheet alone, so it is set even without a module id.
    r.ShowBill = sheet.GetIsDetialObj();
    return r;
}

TRcPageActionEnabled RcPageActionEnabled(int rowCount, int selectedCount)
{
    TRcPageActionEnabled e;
    // Edit looks at the rows, not the selection: 20 rows with 3 selected enable Edit and SendSMS
    // but not CallOut.
    e.Edit = rowCount > 0;
    e.SendSMS = selectedCount >= 1;
    e.CallOut = selectedCount == 1;
    return e;
}

int RcPageQueryPanels(bool advancedQuery, bool customSearch, bool sort, bool group)
{
    // Each panel has its own bit, so they combine: advanced query with sort gives 1 + 4 = 5.
    return (advancedQuery ? 1 : 0) | (customSearch ? 2 : 0) | (sort ? 4 : 0) | (group ? 8 : 0);
}
