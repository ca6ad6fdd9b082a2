#pragma once

#include "formbank.h"
#include "uSavedQueries.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;
class QWidget;
class TMdSheet;

// The frame of the two saved-query editors: the properties page (name, description, read-only, and who may
// use it: its owner, his department or everyone), the editor's own settings page and the buttons "新查询",
// "查询", "保存" and "关闭". The query is one stored row of its kind.
class MH_EXPORT TfrmSavedQueryBase : public QDialog
{
    Q_OBJECT
public:
    TSearchCallback Callback = nullptr;

    QTabWidget *pgcMain;
    QWidget *pgTabInfo;
    QLineEdit *cxedtCaption;
    QTextEdit *cxmRemark;
    QCheckBox *chkbxReadOnly;
    QRadioButton *rbPrivate, *rbDep, *rbCorp;
    QPushButton *btnNewSearch, *btnSearch, *btnSave, *btnClose;

protected:
    // Id blank: a new query; InfoCaption names the properties page.
    TfrmSavedQueryBase(QWidget *owner, ESavedQueryKind kind, const QString &mdSheetId, const QString &id,
                       const QString &infoCaption);

    static QPushButton *NewButton(QWidget *owner, const char *name, const QString &caption);
    static QRadioButton *NewRadio(QWidget *owner, const char *name, const QString &caption);

    // Adds the settings page after the properties, lays the dialog out and shows the settings.
    void AddSettingsPage(QWidget *page, const QString &caption);
    bool IsNew() const;
    // The stored row shown on the properties page, "保存" only for who may change it; Found false when it is
    // gone (saving then fails in the store).
    TStoredQuery LoadStored();
    // False, with the message and the name to type, when the query has no name.
    bool CheckCaption();
    // Stores Body with the page's properties (a new row the first time) and closes with OK.
    void SaveStored(const QString &body);

    TMdSheet &m_sheet;

private:
    ESavedQueryKind m_kind;
    QString m_id;
};
