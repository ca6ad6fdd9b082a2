#pragma once

#include "TmhCurrencyEdit.h"
#include "mhDataSet.h"
#include "mhExport.h"
#include "uEdRecordPost.h"
#include "umhInfo.h"
#include "umhNudInfo.h"

#include <QDialog>
#include <QDomDocument>
#include <QList>
#include <QPair>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QMenuBar;
class QTabWidget;
class QToolBar;
class ISessionServices;
class TCustomEdCtrItemPnl;
class TMdSheet;

// A page of the record form made from the edit layout.
class MH_EXPORT TCustomEdTab : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The editor of one record of one module sheet: field panels on the pages of the sheet's edit layout, the
// row read, validated and posted with its history row and the queued writes of subclasses in one
// transaction, printing through the report library. Construction only builds the designed controls;
// InitEdit (called by the opener) does the rest, so the hooks below run in the class that was created.
// Subclasses change behaviour through the hooks, calling the inherited body first.
class MH_EXPORT TfrmCustomEdBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCustomEdBase(QWidget *owner = nullptr);
    ~TfrmCustomEdBase() override;

    // Prepares the form for one record; a blank RecordID means a new record. InitValues stays the opener's.
    virtual void InitEdit(const QString &mdSheetID, const QString &recordID, const TParameList *initValues);
    // A preview of the layout for the designer: no row, nothing can be saved.
    void InitPreview(TMdSheet *sheet, const QDomDocument &layout);
    // Validates and posts the record; false when a check refused it (the check has told the user). A
    // failed post raises with its reason.
    bool Save();

    // --- hooks, in this order ---
    virtual void DoCodeRule(bool generate);
    virtual void UpdateCaption();
    virtual void AfterInit();
    virtual void InitNewRecord();
    virtual void ShowRecord();
    virtual bool ValidateRecord();
    virtual void BeforeNewPost();
    virtual void BeforeUpdatePost();
    // The history rows join the record's transaction: they are queued into Posts.
    virtual void WriteNewLog(TNUDInfoList &posts);
    virtual void WriteEditLog(TNUDInfoList &posts);
    virtual void AfterSave();
    virtual void ApplyDefaultValues();
    virtual void NewRecord();
    virtual void CanSave(bool &allowed);
    virtual void SetPrintActions();
    virtual void MergeDefaultValues();

    // Display and edit format of a currency editor from a field element (KilobitSp, DBSize, Prefix).
    static void SetNumberFormat(TCurrencyEditProperties &properties, const QDomElement &fieldNode);

    // --- designed controls ---
    QFrame *pnlCtrBase = nullptr;
    QTabWidget *PgEdit = nullptr;
    QMenuBar *dxbrmngr1 = nullptr;
    QMenu *brsubFile = nullptr;
    QToolBar *dxbrTools = nullptr;
    QAction *actSaveAndNew = nullptr;
    QAction *actSaveAndClose = nullptr;
    QAction *actSave = nullptr;
    QAction *actClose = nullptr;
    QAction *actPrint = nullptr;
    QAction *actPrintSet = nullptr;

    // --- state ---
    QDomDocument LayoutDoc;
    QList<QPair<QString, TCustomEdCtrItemPnl *>> PanelList;
    quint8 PreviewMode = 0;
    QList<QPair<QString, TCustomEdCtrItemPnl *>> AreaPanelList;
    TClientDataSet OldRow;
    QString DisplayValue;
    int MdID = -1;
    QString RecordID;
    TMdSheet *Sheet = nullptr;
    quint8 IsExisting = 0;
    const TParameList *InitValues = nullptr;
    TClientDataSet RowData;
    TParameList ChangedValues;
    QString MdSheetID;
    // The editor of the code: a field panel's, or a designed QLineEdit a form sets in UpdateCaption.
    QWidget *CodeEditor = nullptr;
    QWidget *AuditStateEditor = nullptr;
    // Once a save succeeded it stays set, so the opener rereads the row whatever happens later.
    quint8 Saved = 0;
    TNUDInfoList ExtraPosts;
    TParameList DefaultValues;

    // The panel of a field, nullptr when the form shows none.
    TCustomEdCtrItemPnl *PanelOf(const QString &fieldName) const;
    // The record writes of this form's sheet (valid after InitEdit).
    const TEdRecordPost &RecordPost() const { return *m_post; }

    // The save actions (also reached through the menu and toolbar).
    void actSaveExecute();
    void actSaveAndCloseExecute();
    virtual void actSaveAndNewExecute();
    void actCloseExecute();
    void actPrintExecute();
    void actPrintSetExecute();

protected:
    void done(int result) override;

    bool PostNew();
    bool PostUpdate();
    bool CheckValues();
    bool IsValueUnique(const QString &fieldName, const QVariant &value, bool excludeSelf) const;
    void BuildPages();
    TCustomEdTab *AddPage(const QString &name, const QString &caption, int index);
    void BuildFieldPanels();
    void ShowValues();
    void FillAreaFields(TCustomEdCtrItemPnl *panel);
    void CheckUniqueOnChange(TCustomEdCtrItemPnl *panel);
    void ApplyCodeRule(bool generate);

    // Runs a save action: the editor with focus gives up its value first; a failure shows its reason.
    bool runSave();
    // The code a new record gets: drawn from the code rule when it is saved, unless the user typed another.
    // Once drawn it stays, so calling it again does nothing; forms that write the code elsewhere too (a
    // bill's lines) draw it before they queue those writes.
    void takeCodeNumber();

private:
    // Printing needs the report library, which the stand-alone version does not have.
    void runPrinting(const std::function<void(ISessionServices &)> &print);
    QWidget *pageOf(TCustomEdCtrItemPnl *panel) const;
    void movePage(QWidget *page, int index);
    void readRow();
    // The code editor's text: its field panel's, or a designed line edit's (CodeEditor).
    QString codeText() const;
    void setCodeText(const QString &code);

    std::unique_ptr<TEdRecordPost> m_post;
    // The code shown for a new record before it is saved; empty when none is pending.
    QString m_previewCode;
};
