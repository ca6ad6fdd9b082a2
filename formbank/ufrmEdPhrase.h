#pragma once

#include "ufrmEdStrItem.h"

#include <QDomDocument>

// "常用短语设置": the current user's phrases of one key of a sheet (the activity form's remark, say),
// stored in the user's phrase document; the other keys of the document stay as they are.
class MH_EXPORT TfrmEdPhrasse : public TfrmEdStrItem
{
    Q_OBJECT
public:
    TfrmEdPhrasse(QWidget *owner, const QString &mdSheetID, const QString &phraseKey);

protected:
    void btnOkBaseClick() override;

private:
    QString m_mdSheetID;
    QString m_phraseKey;
    QDomDocument m_doc;
};
