#pragma once

#include "mhExport.h"
#include "uEdCtrRules.h"

#include <QDomElement>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QWidget;

// One editor handler per kind of field: it makes the editor control of a field element, sets it up from the
// element's attributes, reads and writes its value and reports changes. Handlers are shared (the panel and
// the layout designer hold them); the editor belongs to the owner widget given at creation.
class MH_EXPORT TCxCtrHdBase
{
public:
    // Sender is the editor.
    using TValueChanged = std::function<void(QObject *sender)>;

    TCxCtrHdBase(QWidget *owner, bool isExisting, const QString &mdSheetId, const QDomElement &fieldNode);
    virtual ~TCxCtrHdBase();
    TCxCtrHdBase(const TCxCtrHdBase &) = delete;
    TCxCtrHdBase &operator=(const TCxCtrHdBase &) = delete;

    // Makes the editor (a handler is unusable before). TCustomEdCtrMg calls it right after construction.
    void Init();

    QWidget *GetEditor() const { return Editor; }
    TValueChanged GetOnValueChanged() const { return OnValueChanged; }
    virtual void SetOnValueChanged(TValueChanged handler);

    // The editor's value: null for an empty editor.
    virtual QVariant EditValue() const = 0;
    // Shows a value without counting as the user's edit.
    void SetEditValue(const QVariant &value);
    // Called on every change the user makes in the editor (typing, picking, ticking).
    void SetOnEditing(std::function<void()> handler) { m_onEditing = std::move(handler); }

    const TEdFieldAttrs &Attrs() const { return m_attrs; }
    // What the customer-field settings left of the field (text, e-mail, web and area editors).
    const TCustomerFieldRight &Right() const { return m_right; }

    QWidget *const Owner;
    QDomElement FieldNode;
    const QString MdSheetID;
    const bool IsExisting;

protected:
    virtual QWidget *CreateEditor() = 0;
    virtual void writeValue(const QVariant &value) = 0;
    // Editors report their changes here: a change made by SetEditValue is not the user's.
    void changed();
    void valueChanged();
    // Read-only and password echo from the current user's customer-field settings.
    void ApplyCustomerFieldRights();
    // Keeps the connection so that it ends with the handler (the editor may outlive it).
    void track(QMetaObject::Connection connection) { m_connections.push_back(connection); }

    QPointer<QWidget> Editor;
    TValueChanged OnValueChanged;
    TEdFieldAttrs m_attrs;
    TCustomerFieldRight m_right;

private:
    bool m_writing = false;
    std::function<void()> m_onEditing;
    std::vector<QMetaObject::Connection> m_connections;
};

// Text fields (DBDataType 1, FtType 4-8). "选项": a list that takes only its items; "输入/选项": free text
// with the items offered and, with the option-editing right, a button that edits them; "禁止输入": disabled.
class MH_EXPORT TCtrForStringHd : public TCxCtrHdBase
{
public:
    using TCxCtrHdBase::TCxCtrHdBase;
    QVariant EditValue() const override;
    // The "…" button of "输入/选项": edits the field's options (needs right 253 of module 205) and
    // reloads them. Errors reach the user as a message box.
    void EditDropDownItems();
    bool HasOptionButton() const { return m_optionButton; }

protected:
    QWidget *CreateEditor() override;
    void writeValue(const QVariant &value) override;

private:
    QWidget *BuildDropDownEdit(bool editable);
    void loadItems(const QStringList &items);
    bool m_optionButton = false;
};

// Whole numbers, -999,999,999 to 999,999,999; with KilobitSp shown with thousands separators.
class MH_EXPORT TCtrForInteger : public TCxCtrHdBase
{
public:
    using TCxCtrHdBase::TCxCtrHdBase;
    QVariant EditValue() const override;

protected:
    QWidget *CreateEditor() override;
    void writeValue(const QVariant &value) override;
};

class MH_EXPORT TCtrForBool : public TCxCtrHdBase
{
public:
    using TCxCtrHdBase::TCxCtrHdBase;
    QVariant EditValue() const override;

protected:
    QWidget *CreateEditor() override;
    void writeValue(const QVariant &value) override;
};

// Decimal fields: a fixed-point number box, ±99,999,999,999,999, DBSize decimals.
class MH_EXPORT TCtrForFloat : public TCxCtrHdBase
{
public:
    using TCxCtrHdBase::TCxCtrHdBase;
    QVariant EditValue() const override;

protected:
    QWidget *CreateEditor() override;
    void writeValue(const QVariant &value) override;
    QWidget *createNumberEdit();
};

// Money fields: the same box with the currency format (Prefix, DBSize decimals, thousands separators).
class MH_EXPORT TCtrForCurrency : public TCtrForFloat
{
public:
    using TCtrForFloat::TCtrForFloat;

protected:
    QWidget *CreateEditor() override;
};

// Date/time fields by TimeType: "时间" a time of day, "日期" and "纪念日类型" a date, anything else both.
class MH_EXPORT TCtrForDateTimeHd : public TCxCtrHdBase
{
public:
    using TCxCtrHdBase::TCxCtrHdBase;
    QVariant EditValue() const override;

protected:
    QWidget *CreateEditor() override;
    void writeValue(const QVariant &value) override;
};

class MH_EXPORT TCtrForMemoHd : public TCxCtrHdBase
{
public:
    using TCxCtrHdBase::TCxCtrHdBase;
    QVariant EditValue() const override;

protected:
    QWidget *CreateEditor() override;
    void writeValue(const QVariant &value) override;
};

// A line edit with a button at its right (the button edit of related and area fields).
class MH_EXPORT TCtrButtonEditHd : public TCxCtrHdBase
{
public:
    using TCxCtrHdBase::TCxCtrHdBase;
    QVariant EditValue() const override;
    QAction *Button() const { return m_button; }

protected:
    QWidget *createButtonEdit(const QString &buttonText);
    void writeValue(const QVariant &value) override;
    QAction *m_button = nullptr;
};

// Related-table fields: a button edit whose button the related panel works; the element is its "mhField".
class MH_EXPORT TCtrForSelRltHd : public TCtrButtonEditHd
{
public:
    using TCtrButtonEditHd::TCtrButtonEditHd;

protected:
    QWidget *CreateEditor() override;
};

// E-mail and web fields: a text box whose button opens the address ("mailto:", "http://").
class MH_EXPORT TCtrForHyperlinkHd : public TCtrButtonEditHd
{
public:
    TCtrForHyperlinkHd(QWidget *owner, bool isExisting, const QString &mdSheetId,
                       const QDomElement &fieldNode, QString prefix);
    // The address the button opens: the text with the prefix unless it already names a scheme.
    QUrl LinkUrl() const;
    void OpenLink();

    // Tests catch the opened addresses instead of starting a program; empty brings back the desktop.
    using TUrlOpener = std::function<bool(const QUrl &)>;
    static void SetUrlOpener(TUrlOpener opener);

protected:
    QWidget *CreateEditor() override;

private:
    const QString m_prefix;
};

class MH_EXPORT TCtrForEmailFtHd : public TCtrForHyperlinkHd
{
public:
    TCtrForEmailFtHd(QWidget *owner, bool isExisting, const QString &mdSheetId, const QDomElement &fieldNode)
        : TCtrForHyperlinkHd(owner, isExisting, mdSheetId, fieldNode, QStringLiteral("mailto:"))
    {
    }
};

class MH_EXPORT TCtrForWebFtHd : public TCtrForHyperlinkHd
{
public:
    TCtrForWebFtHd(QWidget *owner, bool isExisting, const QString &mdSheetId, const QDomElement &fieldNode)
        : TCtrForHyperlinkHd(owner, isExisting, mdSheetId, fieldNode, QStringLiteral("http://"))
    {
    }
};

// Area, province and city fields: the button opens the area picker; the editor shows the part of the
// field's kind and the value-changed handler fires, so the form can fill the other two.
class MH_EXPORT TCtrForAreaInfoHd : public TCtrButtonEditHd
{
public:
    using TCtrButtonEditHd::TCtrButtonEditHd;
    void SetOnValueChanged(TValueChanged handler) override;
    // Errors reach the user as a message box; a cancelled picker changes nothing.
    void PickArea();

    quint8 AreaKind = 0;
    QString Area;
    QString Province;
    QString City;

protected:
    QWidget *CreateEditor() override;
};

// Picks the handler of a field element and makes its editor under Parent.
class MH_EXPORT TCustomEdCtrMg
{
public:
    explicit TCustomEdCtrMg(QWidget *parent) : Parent(parent) {}

    // Nullptr when the field gets no editor. Text, e-mail, web and area handlers get IsExisting and the
    // sheet id (their customer-field settings need them); the others get false and an empty id.
    std::shared_ptr<TCxCtrHdBase> CreateHandler(const QDomElement &fieldNode, const QString &mdSheetId,
                                                bool isExisting) const;
    std::shared_ptr<TCxCtrHdBase> GetHandlerIntf(const QDomElement &fieldNode) const;
    // The editor control of a new handler (the layout designer draws fields with it); nullptr for none.
    QWidget *CreateEditor(const QDomElement &fieldNode) const;

    QWidget *const Parent;
};
