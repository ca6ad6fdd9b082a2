#pragma once

#include "mhDataSet.h"

#include <QDomDocument>
#include <QDomElement>
#include <QPointer>
#include <QWidget>
#include <memory>

class QAction;
class QMenu;
class TChildRcQuery;
class TDataSetModel;
class TMdSheet;
class TParameList;
class TRcFilter;
class TmhGridView;
enum class EChildAction;

// The records of one child tab of a record page: the records of another sheet that relate to the record
// focused in the page, without paging, with the actions of the relation type. The rules are
// TChildRcQuery's; this form binds them to a grid, menus and the record editor.
class TfrmChildRcPage : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmChildRcPage(QWidget *owner = nullptr);
    ~TfrmChildRcPage() override;

    // Raises TMhRegError when a sheet is not in the cache.
    void Init(QWidget *recordPage, const QString &mstMdId, const QString &childMdId,
              const QString &dbFieldName, const QString &rltDtMappingFtName,
              const QString &rltDtMappingValuesFtName, quint8 rltType);
    // The children of the master list's focused row; Master stays the caller's.
    void LoadRecords(TClientDataSet *master);

    virtual void UpdateActions();
    virtual void ApplyRights();
    virtual void SetupPopup();
    virtual void SetupGrid();

    const TChildRcQuery &Query() const { return *m_query; }
    // The child module's MdID, -1 when the user has none.
    int ChildMdID() const { return m_childMdId; }

    TmhGridView *gridTvChild;
    TClientDataSet CDSChildRc;
    TDataSetModel *dsRc;
    QAction *actNewRc;
    QAction *actEditRC;
    QAction *actDeleteRc;
    QAction *actRefashRc;
    QAction *actNewRltRc;
    QAction *actRemoveRltRc;
    QAction *actShowBill;
    QAction *actPutDoc;
    QAction *actRltDoc;
    QAction *actExecDoc;
    QAction *actDocPro;
    QAction *actSaveDoc;
    QMenu *pmuRc;
    QMenu *pmDoc;

private:
    QAction *action(EChildAction a) const;
    bool right(int opCtr) const;
    int focusedRow() const;
    QVariant focusedValue(const QString &field) const;
    QString focusedText(const QString &field) const;
    QString masterId() const;
    void reload();
    bool modifyRecord(const QString &mdSheetId, const QString &rcId, TParameList *values);

    void newRecord();
    void editRecord();
    void deleteRecord();
    void relateRecord();
    void removeRelation();
    void showBill();
    void putDoc();
    void relateDoc();
    void execDoc();
    void saveDoc();
    void docProperties();
    void gridDoubleClicked();

    std::unique_ptr<TChildRcQuery> m_query;
    QPointer<QWidget> m_recordPage;
    QDomElement m_childModule;
    int m_childMdId = -1;
    QDomDocument m_gridLayout;
    TClientDataSet *m_master = nullptr;
    std::unique_ptr<TRcFilter> m_aggFilter;
    std::unique_ptr<TRcFilter> m_childFilter;
    TClientDataSet m_aggData;
    QMenu *m_popup = nullptr;
};
