#pragma once

#include "ufrmSavedQueryBase.h"

#include <memory>

class QTreeWidget;
class TFilterItemBase;
class TQuickSearch;
class TRcFilter;

// "新增查询": composes a search over one sheet from field conditions, runs it on the calling record list
// and stores it under a name in s_customsearch, private, shared with the department or public. Conditions
// are the items of the dialog's filter; each list row points at its item.
class MH_EXPORT TfrmAdvSearch : public TfrmSavedQueryBase
{
    Q_OBJECT
public:
    // SearchID blank: a new search; otherwise the stored one is loaded for editing.
    TfrmAdvSearch(QWidget *owner, const QString &mdSheetId, const QString &searchId);
    ~TfrmAdvSearch() override;

    QWidget *pgTabSet;
    TQuickSearch *qcksrch1;
    QRadioButton *cxRadioButton1, *rbOr;
    QTreeWidget *lstFt;
    QPushButton *btnAddFt, *btnRemoveFt;

    const TRcFilter &Filter() const { return *m_filter; }
    // V2's text when not empty joined to V1's by ";", else V1's.
    static QString ValueText(const QVariant &v1, const QVariant &v2);

private:
    void loadSearch();
    void addRow(const QString &caption, const QString &opText, const QString &value, quint8 relation,
                TFilterItemBase *item);
    void btnAddFtClick();
    void btnRemoveFtClick();
    void btnNewSearchClick();
    void btnSearchClick();
    void btnSaveClick();

    std::unique_ptr<TRcFilter> m_filter;
};
