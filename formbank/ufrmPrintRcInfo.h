#pragma once

#include "uMaskedFields.h"
#include "uPrintTemplates.h"

#include <QDialog>
#include <memory>

class IDBExec;
class QAction;
class QListWidget;
class QListWidgetItem;
class TMdSheet;
class TRcFilter;

// The print templates of one sheet for printing one record: new, design, rename, delete, print, and the
// default template that the record editor's print button uses.
class MH_EXPORT TfrmPrintRcInfo : public QDialog
{
    Q_OBJECT
public:
    TfrmPrintRcInfo(QWidget *owner, const QString &recordID, TMdSheet &sheet, std::shared_ptr<IDBExec> exec);
    ~TfrmPrintRcInfo() override;

    QListWidget *lstRpTemplate;
    QAction *actPrint;
    QAction *actNew;
    QAction *actEdit;
    QAction *actDel;
    QAction *actSetDef;
    QAction *actRename;

private:
    void loadList();
    void fillList();
    void updateActions();
    QString selectedID() const;
    // The one record, without the fields the user may not see.
    std::unique_ptr<TRcFilter> recordFilter();
    void showReport(bool design);

    void actPrintExecute();
    void actNewExecute();
    void actEditExecute();
    void actDelExecute();
    void actSetDefExecute();
    void actRenameExecute();
    void lstRpTemplateClickCheck(QListWidgetItem *item);

    TMdSheet &m_sheet;
    QString m_recordID;
    TPrintTemplates m_templates;
    TMaskedFields m_masked;
    bool m_filling = false;
};
