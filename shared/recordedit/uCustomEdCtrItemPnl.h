#pragma once

#include "mhExport.h"
#include "uCustomEdCtrHd.h"

#include <QDomElement>
#include <QFrame>
#include <QString>
#include <QVariant>
#include <memory>

class QLabel;
class QLineEdit;
class TParameList;

// One labelled field of a record form: the caption label and the field's editor, placed by the layout
// attributes of the field element. It shows a stored value (with the field's default), knows whether the
// value counts as modified, and collects it into the post.
class MH_EXPORT TCustomEdCtrItemPnl : public QFrame
{
    Q_OBJECT
public:
    TCustomEdCtrItemPnl(QWidget *owner, bool isExisting, const QDomElement &fieldNode,
                        const QString &mdSheetId);
    ~TCustomEdCtrItemPnl() override;

    QString GetCaption() const;
    // The editor's value: null for an empty editor.
    QVariant GetValue() const;
    void ShowValue(const QVariant &value);
    // Adds (FieldName, value) when the panel is modified; a required blank raises TMhRegError 11300 with
    // the caption. A field the customer-field settings made read-only adds nothing, a masked one only what
    // the user typed.
    virtual void CollectValue(TParameList &list);
    virtual QWidget *GetEditor() const;

    QLabel *CaptionLabel = nullptr;
    QFrame *LabelPanel = nullptr;
    QFrame *EditorPanel = nullptr;
    std::shared_ptr<TCxCtrHdBase> Handler;
    const QString MdSheetID;
    const QDomElement FieldNode;
    const bool Required;
    const bool IsExisting;
    QString FieldName;
    const bool Uniquely;
    bool Modified = false;

signals:
    void OnValueChanged(TCustomEdCtrItemPnl *sender);

protected:
    // Two-phase: the constructor of the class that is created calls Build, so its overrides take part.
    struct TDeferBuild {
    };
    TCustomEdCtrItemPnl(QWidget *owner, bool isExisting, const QDomElement &fieldNode,
                        const QString &mdSheetId, TDeferBuild);
    void Build();
    virtual void CreateEditor();
    virtual void ReadFieldName();
    // The user changed the value.
    void editing();

    TEdFieldAttrs m_attrs;
    bool m_userEdited = false;
};

// A field shown from a related table: a read-only button edit whose button opens the record picker of the
// related sheet; the post gets the chosen ids and their captions.
class MH_EXPORT TRltEdCtrItemPnl : public TCustomEdCtrItemPnl
{
    Q_OBJECT
public:
    TRltEdCtrItemPnl(QWidget *owner, bool isExisting, const QDomElement &fieldNode, const QString &mdSheetId);

    void ShowRelatedValue(const QString &ids, const QString &captions);
    void CollectValue(TParameList &list) override;
    QWidget *GetEditor() const override;
    // The picker of the related sheet; errors (the picker missing too) reach the user as a message box and
    // change nothing.
    void PickRelated();

    QLineEdit *ButtonEdit = nullptr;
    QString SelectedIds;
    QString SelectedCaptions;

protected:
    void CreateEditor() override;
    void ReadFieldName() override;
};
