#pragma once

#include "mhExport.h"

#include "ufrmEdStrItem.h"

#include <QString>

class TMdSheet;

// "选项设置": the drop-down options of one main-table field of a sheet, stored with the sheet. The sheet is
// the application cache's, so every form sees the new options at once.
class MH_EXPORT TfrmDrogOption : public TfrmEdStrItem
{
    Q_OBJECT
public:
    TfrmDrogOption(QWidget *owner, const QString &fieldName, const QString &mdSheetId);

    // The stored options joined with line feeds, after OK.
    QString ResultText() const { return m_result; }

protected:
    void btnOkBaseClick() override;

private:
    bool SaveOptions();

    const QString m_mdSheetId;
    const QString m_fieldName;
    TMdSheet *m_sheet = nullptr;
    QString m_result;
};
