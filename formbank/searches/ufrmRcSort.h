#pragma once

#include "ufrmSavedQueryBase.h"

class TGroupFieldList;
class TRcGroupBox;
class TRcSortTree;

// "新增分类查询" / "编辑分类查询": groups the records of a sheet by an ordered list of fields on the group
// bar, previews the tree of group values with their counts and stores the field list under a name in
// s_customsort. A double click on a group shows its records on the calling list.
class MH_EXPORT TfrmRcSort : public TfrmSavedQueryBase
{
    Q_OBJECT
public:
    // Rule: whether the counts apply the user's record rights.
    TfrmRcSort(QWidget *owner, const QString &mdSheetId, const QString &sortId, quint8 rule);

    QWidget *pgTabSetSort;
    TRcGroupBox *rcgrpbx1;
    TGroupFieldList *lstField;
    TRcSortTree *tvGroup;

    // Rebuilds the tree for the bar's fields: the first field's groups with their counts.
    void BuildGroupTree(const QStringList &fieldNames);

private:
    void loadSort();
    void tvGroupClick();
    void tvGroupDblClick();
    void btnSaveClick();

    quint8 m_rule;
    // The fields this user may not group by, which are not offered to him but stay stored.
    QStringList m_withheld;
    QStringList m_stored; // the stored field names of the classification edited
};
