/*
 * Composes field conditions into a filter, runs it through Callback and stores it as text. The
 * conditions live in m_filter, while lstFt only displays them, each row holding the address of its
 * item; adding, removing and clearing therefore have to change both. Searching hands over the live
 * filter without saving it, and saving does not run it. A stored search is read back at the end of
 * construction.
 */
#include "ufrmAdvSearch.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TQuickSearch.h"
#include "mhMsgBox.h"
#include "uGridHd.h"
#include "umhFilterFields.h"
#include "umhScramble.h"

#include <QDomDocument>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// Role under which column 0 of a list row keeps the address of its filter item, as an integer.
constexpr int ItemRole = Qt::UserRole + 1;

QString variantText(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// Members are initialised in the order of their declaration, and pgTabSet has to stay ahead of the
// other widgets because they take it as their parent. m_filter is built from m_sheet, which the
// base class has set up by then.
TfrmAdvSearch::TfrmAdvSearch(QWidget *owner, const QString &mdSheetId, const QString &searchId)
    : TfrmSavedQueryBase(owner, ESavedQueryKind::Search, mdSheetId, searchId, QStringLiteral("查询属性")),
      pgTabSet(new QWidget(pgcMain)), qcksrch1(new TQuickSearch(pgTabSet)),
      cxRadioButton1(NewRadio(pgTabSet, "cxRadioButton1", QStringLiteral("并且"))),
      rbOr(NewRadio(pgTabSet, "rbOr", QStringLiteral("或者"))), lstFt(new QTreeWidget(pgTabSet)),
      btnAddFt(NewButton(pgTabSet, "btnAddFt", QStringLiteral("添加到列表"))),
      btnRemoveFt(NewButton(pgTabSet, "btnRemoveFt", QStringLiteral("删除"))),
      m_filter(std::make_unique<TRcFilter>(mdSheetId, m_sheet.GetRcIdentifier(), m_sheet.GetDtName(), -1, false))
{
    setObjectName(QStringLiteral("frmAdvSearch"));
    setWindowTitle(QStringLiteral("新增查询"));
    resize(560, 420);
    pgTabSet->setObjectName(QStringLiteral("pgTabSet"));
    qcksrch1->setObjectName(QStringLiteral("qcksrch1"));
    lstFt->setObjectName(QStringLiteral("lstFt"));

    qcksrch1->SetIsCurtly(true);
    lstFt->setRootIsDecorated(false);
    lstFt->setHeaderLabels({QStringLiteral("字段"), QStringLiteral("条件"), QStringLiteral("值"),
                            QStringLiteral("关系")});
    auto *set = new QVBoxLayout(pgTabSet);
    set->addWidget(qcksrch1);
    auto *relation = new QHBoxLayout;
    relation->addWidget(cxRadioButton1);
    relation->addWidget(rbOr);
    relation->addStretch();
    relation->addWidget(btnAddFt);
    relation->addWidget(btnRemoveFt);
    set->addLayout(relation);
    set->addWidget(lstFt, 1);
    cxRadioButton1->setChecked(true);
    AddSettingsPage(pgTabSet, QStringLiteral("查询设置"));

    // Every button goes through RunShowingErrors, because an exception must not escape from a slot
    // into Qt's event handling.
    const auto bind = [this](QPushButton *b, void (TfrmAdvSearch::*slot)()) {
        connect(b, &QPushButton::clicked, this, [this, slot] { RunShowingErrors(this, [this, slot] { (this->*slot)(); }); });
    };
    bind(btnAddFt, &TfrmAdvSearch::btnAddFtClick);
    bind(btnRemoveFt, &TfrmAdvSearch::btnRemoveFtClick);
    bind(btnNewSearch, &TfrmAdvSearch::btnNewSearchClick);
    bind(btnSearch, &TfrmAdvSearch::btnSearchClick);
    bind(btnSave, &TfrmAdvSearch::btnSaveClick);

    QDomDocument columns;
    SessionServices()->AppCache()->GetGridColXml(mdSheetId, false, columns);
    qcksrch1->LoadFields(m_sheet.XmlDoc, columns, TGridHd::HiddenPurchaseFields(mdSheetId));
    if (!IsNew())
        loadSearch();
}

// Defined here, where TRcFilter is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TfrmAdvSearch::~TfrmAdvSearch() = default;

// 10 and 20 give "10;20", 10 and a null give "10", and a null with 20 gives ";20", so a lone
// second value remains recognisable.
QString TfrmAdvSearch::ValueText(const QVariant &v1, const QVariant &v2)
{
    const QString second = variantText(v2);
    return second.isEmpty() ? variantText(v1) : variantText(v1) + QLatin1Char(';') + second;
}

void TfrmAdvSearch::loadSearch()
{
    // When the stored search is not found the dialog simply stays without conditions.
    const TStoredQuery stored = LoadStored();
    if (!stored.Found)
        return;
    QDomDocument doc;
    LoadXmlFromScrambled(stored.Body, doc);
    m_filter->LoadFromXml(doc);
    // The conditions stay on the sheet's table, whatever the stored text names.
    m_filter->SetDBTableName(m_sheet.GetDtName());
    // Taken by reference, so the addresses put into the rows are those of m_filter's own items and
    // can later be passed to Remove.
    TFilters &items = m_filter->Filters();
    for (int i = 0; i < items.Count(); ++i) {
        TFilterItemBase *item = items.GetItem(i);
        const QDomElement field = m_sheet.FindFieldNode(item->FieldName());
        if (!field.isNull())
            addRow(field.attribute(QStringLiteral("Caption")), item->FilterTypeStrValue(),
                   ValueText(item->FilterValue1(), item->FilterValue2()), item->Relation(), item);
    }
}

void TfrmAdvSearch::addRow(const QString &caption, const QString &opText, const QString &value, quint8 relation,
                           TFilterItemBase *item)
{
    auto *row = new QTreeWidgetItem(lstFt, {caption, opText, value,
                                            relation == FilterRel::Or ? QStringLiteral("或者") : QStringLiteral("并且")});
    // The row does not own the item. The address is good only while the item stays in m_filter, so
    // whoever removes an item has to remove its row too.
    row->setData(0, ItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
}

void TfrmAdvSearch::btnAddFtClick()
{
    const QDomElement field = qcksrch1->GetFieldNode();
    if (field.isNull())
        return;
    const quint8 relation = rbOr->isChecked() ? FilterRel::Or : FilterRel::And;
    TFilters &items = m_filter->Filters();
    // The count shows whether a condition was really added. If it went from 2 to 3, the new item
    // is the last one, index 2, and gets a row; if it is unchanged, no row may appear, since it
    // would point at another condition's item.
    const int before = items.Count();
    const QString opText = qcksrch1->GetOperatorText();
    const QVariant v1 = qcksrch1->GetValue1();
    const QVariant v2 = qcksrch1->GetValue2();
    AddFilterItemForField(field, qcksrch1->FilterItemType(), qcksrch1->BetweenType(), qcksrch1->GetFilterType(),
                          opText, v1, v2, *m_filter, relation);
    if (items.Count() == before)
        return;
    // An operator that takes no value gets an empty value column, whatever is still standing in
    // the value inputs.
    addRow(field.attribute(QStringLiteral("Caption")), opText, qcksrch1->NotValue() ? QString() : ValueText(v1, v2),
           relation, items.GetItem(items.Count() - 1));
}

void TfrmAdvSearch::btnRemoveFtClick()
{
    QTreeWidgetItem *row = lstFt->currentItem();
    if (!row)
        return;
    // The address is read from the row, so the row can be deleted only after this.
    m_filter->Filters().Remove(reinterpret_cast<TFilterItemBase *>(row->data(0, ItemRole).value<quintptr>()));
    delete row;
}

void TfrmAdvSearch::btnNewSearchClick()
{
    // Filter and list are emptied together; rows left behind would point at items no longer in the
    // filter.
    m_filter->Filters().Clear();
    lstFt->clear();
}

// The dialog keeps ownership of the filter and stays open, so the user can refine the conditions
// and search again. Unlike saving, this does not insist on at least one condition.
void TfrmAdvSearch::btnSearchClick()
{
    if (Callback)
        Callback(0, m_filter.get());
}

void TfrmAdvSearch::btnSaveClick()
{
    // The caption is checked first, so with both missing the user hears about the conditions only
    // once the caption is accepted.
    if (!CheckCaption())
        return;
    if (lstFt->topLevelItemCount() == 0) {
        ShowMsgBox(this, QStringLiteral("请添加查询条件"), mkInfo);
        return;
    }
    SaveStored(StorableFilterText(*m_filter));
}
