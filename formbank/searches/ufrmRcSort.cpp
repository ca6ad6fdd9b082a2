/*
 * Composes an ordered choice of grouping fields, previews the resulting groups as a tree and
 * stores the field names. The bar rcgrpbx1 holds the choice: its change signal rebuilds the tree,
 * and saving reads the names from it. A click on a group opens it, while a double click or the
 * search button turns it into a filter for Callback. The names first read from the store are kept
 * until saving, where they are combined with the bar's.
 */
#include "ufrmRcSort.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TRcGroupBox.h"
#include "TRcSortTree.h"
#include "URcGroupHd.h"
#include "mhMsgBox.h"
#include "uGroupFields.h"
#include "uMaskedFields.h"

#include <QDomDocument>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmRcSort::TfrmRcSort(QWidget *owner, const QString &mdSheetId, const QString &sortId, quint8 rule)
    : TfrmSavedQueryBase(owner, ESavedQueryKind::Sort, mdSheetId, sortId, QStringLiteral("分类属性")),
      pgTabSetSort(new QWidget(pgcMain)), rcgrpbx1(new TRcGroupBox(pgTabSetSort)),
      lstField(new TGroupFieldList(pgTabSetSort)),
      tvGroup(new TRcSortTree(pgTabSetSort,
                              [](const TRcGroupItem &group) {
                                  // A group with the text "East" and 12 records reads "East[12]".
                                  return group.DisplayText() + QLatin1Char('[') + QString::number(group.Count()) +
                                         QLatin1Char(']');
                              })),
      m_rule(rule)
{
    setObjectName(QStringLiteral("frmRcSort"));
    resize(560, 460);
    pgTabSetSort->setObjectName(QStringLiteral("pgTabSetSort"));
    lstField->setObjectName(QStringLiteral("lstField"));
    tvGroup->setObjectName(QStringLiteral("tvGroup"));

    auto *set = new QVBoxLayout(pgTabSetSort);
    set->addWidget(rcgrpbx1);
    auto *split = new QSplitter(pgTabSetSort);
    split->addWidget(lstField);
    split->addWidget(tvGroup);
    split->setStretchFactor(1, 1);
    set->addWidget(split, 1);
    AddSettingsPage(pgTabSetSort, QStringLiteral("分类设置"));

    // Connected before loadSort fills the bar at the end of construction, so a change signalled at
    // that moment already reaches the tree.
    connect(rcgrpbx1, &TRcGroupBox::OnGroupsChange, this,
            [this] { RunShowingErrors(this, [this] { BuildGroupTree(rcgrpbx1->FieldNames()); }); });
    connect(tvGroup, &QTreeWidget::itemClicked, this, [this] { RunShowingErrors(this, [this] { tvGroupClick(); }); });
    connect(tvGroup, &QTreeWidget::itemDoubleClicked, this,
            [this] { RunShowingErrors(this, [this] { tvGroupDblClick(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { RunShowingErrors(this, [this] { btnSaveClick(); }); });
    // "新查询" empties the bar; "查询" shows the selected group's records.
    connect(btnNewSearch, &QPushButton::clicked, this, [this] { rcgrpbx1->SetGroupFields({}); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { RunShowingErrors(this, [this] { tvGroupDblClick(); }); });

    QDomDocument columns;
    SessionServices()->AppCache()->GetGridColXml(mdSheetId, false, columns);
    // Has to precede the next line, which builds the offered fields with it; loadSort in turn
    // looks up the stored names among those offered fields.
    m_withheld = TMaskedFields(mdSheetId).Ungroupable();
    lstField->SetFields(GroupFieldsOf(m_sheet, columns, m_withheld));
    if (!IsNew()) {
        setWindowTitle(QStringLiteral("编辑分类查询"));
        loadSort();
    } else {
        setWindowTitle(QStringLiteral("新增分类查询"));
    }
}

void TfrmRcSort::loadSort()
{
    const TStoredQuery stored = LoadStored();
    if (!stored.Found)
        return;
    // Keeps every stored name, including those that have no match among the offered fields and so
    // do not reach the bar; btnSaveClick needs the full list.
    m_stored = SplitGroupFieldNames(stored.Body);
    const QList<TGroupFieldInfo> fields = GroupFieldsNamed(lstField->Fields(), m_stored);
    if (!fields.isEmpty())
        rcgrpbx1->SetGroupFields(fields);
}

void TfrmRcSort::BuildGroupTree(const QStringList &fieldNames)
{
    // The loader gets its own copy of the rule instead of reading it through the form, so it does
    // not depend on the form when the tree calls it. Only zero or non-zero matters: 1 and 2 both
    // arrive as true.
    tvGroup->ShowGroups(
        std::make_unique<TRcGroups>(m_sheet.ID, fieldNames, m_sheet.GetDtName(), m_sheet.GetRcIdentifier()),
        [rule = m_rule != 0](TRcGroups &groups) { TRcGroupHd::LoadRcGroupCounts(groups, rule); });
}

void TfrmRcSort::tvGroupClick()
{
    QTreeWidgetItem *node = tvGroup->currentItem();
    // A node that carries no group is ignored, so neither the tree nor the bar changes.
    if (!TRcSortTree::GroupOf(node))
        return;
    tvGroup->Open(node);
    rcgrpbx1->SetActiveIndex(TRcSortTree::LevelOf(node));
}

void TfrmRcSort::tvGroupDblClick()
{
    QTreeWidgetItem *node = tvGroup->currentItem();
    const TRcGroupItem *group = TRcSortTree::GroupOf(node);
    if (!group)
        return;
    // This filter is a local built for one group and is gone when the method returns, so Callback
    // has to finish with it during the call.
    TRcFilter filter(m_sheet.ID, m_sheet.GetRcIdentifier(), m_sheet.GetDtName(), -1, false);
    TRcGroupHd::LoadFilters(filter.Filters(), *group);
    if (Callback)
        Callback(0, &filter);
    rcgrpbx1->SetActiveIndex(TRcSortTree::LevelOf(node));
}

void TfrmRcSort::btnSaveClick()
{
    // Checked before the caption, and the settings page is brought to the front because that is
    // where the missing fields are chosen.
    if (rcgrpbx1->FieldNames().isEmpty()) {
        ShowMsgBox(this, QStringLiteral("请选择分类字段"), mkInfo);
        pgcMain->setCurrentWidget(pgTabSetSort);
        return;
    }
    if (!CheckCaption())
        return;
    // The bar can hold only offered fields, so its names alone may lack some of the stored ones.
    // The stored and the withheld names go in as well, so that a field the user was never offered
    // can be told from one that was taken out on purpose.
    SaveStored(JoinGroupFieldNames(KeepWithheldGroupFields(m_stored, rcgrpbx1->FieldNames(), m_withheld)));
}
