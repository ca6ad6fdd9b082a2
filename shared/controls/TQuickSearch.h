#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QDomElement>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

class ISearchValueCtr;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TXmlNdObj;

// One search condition on one field of a module sheet: a field box, an operator box that depends on the
// field's kind and a value editor that depends on both. It queries nothing: when OnQuery fires (or on the
// owner's own button) the owner reads GetFieldNode, FilterItemType, BetweenType, GetFilterType,
// GetOperatorText and the two values and hands them to AddFilterItemForField.
//
// A date-time field is searched by whole days, like a date field: its editors hold dates only, and a
// condition on 2024-03-10 means that day from 00:00 to its end. "不早于" and "不晚于" include the day given.
class MH_EXPORT TQuickSearch : public QWidget
{
    Q_OBJECT
public:
    explicit TQuickSearch(QWidget *owner = nullptr);
    ~TQuickSearch() override;

    bool ShowCaption() const;
    void SetShowCaption(bool show);
    // Hides the search button; the owner collects the condition with a button of its own.
    bool IsCurtly() const { return m_isCurtly; }
    void SetIsCurtly(bool curtly);
    // True while the chosen operator needs no value; the values are Null then.
    bool NotValue() const { return m_notValue; }
    bool CtrEnabled() const { return isEnabled(); }
    void SetCtrEnabled(bool enabled);
    // The check box "结果中搜索"; what it means is up to the owner.
    bool IsResultQueryVisble() const { return m_isResultQueryVisble; }
    void SetIsResultQueryVisble(bool visible);
    bool IsResultQueryChecked() const;

    // Offers the visible fields of the sheet's MstTb and RltTbs (with a column layout, only those it names)
    // and selects the Code field, else the first. A field whose column (DBFieldName, or the
    // RltDtMappingValuesFtName of a related field) Withheld names is not offered: the user may not see its
    // values, so he may not search by them. Meant to be called once: a second call appends.
    void LoadFields(const QDomDocument &sheetDoc, const QDomDocument &columnDoc = QDomDocument(),
                    const QStringList &withheld = {});

    // The selected field's element; null when the list is empty.
    QDomElement GetFieldNode() const;
    // The code of the chosen operator for FilterItemType (also kept in FilterType); an operator the kind does
    // not list, and any range, leave the previous code.
    int GetFilterType();
    QString GetOperatorText() const;
    QVariant GetValue1() const;
    QVariant GetValue2() const;

    quint8 FilterItemType() const { return m_filterItemType; }
    quint8 BetweenType() const { return m_betweenType; }
    int FilterType() const { return m_filterType; }
    // The current editor, owned by the panel; null when the field kind has none.
    ISearchValueCtr *ValueEditor() const { return m_valueEditor; }

    // The kinds of field the panel tells apart: by DBDataType, and for 11 by TimeType.
    enum class TFieldKind { Text, Number, Boolean, Time, Date, DateTime, Anniversary, UnknownTime, Other };
    // One row of the panel's operator table (TQuickSearch.cpp).
    struct TOperator;

signals:
    // The search button was pressed, or Enter typed in the value editor; Sender is the search button.
    void OnQuery(QObject *sender);

private:
    void AddFieldItems(const QDomElement &parent, const QStringList &withheld, int &selected);
    void FieldChanged();
    void FillOperators();
    void OperatorChanged();
    void BuildValueEditor();
    void UpdateFilterItemType();
    void RangeValueChanged(QObject *sender);
    void DateValueChanged(QObject *sender);
    void ValueKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void SearchClick();
    void Relayout();

    TFieldKind fieldKind() const;
    // The chosen operator's row; null when the field kind has none.
    const TOperator *currentOperator() const;
    // Chooses the first listed operator that Matches, without running OperatorChanged; false when none does.
    bool selectOperator(bool (*matches)(const TOperator &));
    void applyPreset(const TOperator &op);
    void showValueArea(bool show);

    QWidget *m_fieldArea;
    QLabel *m_lblField;
    QComboBox *m_fieldBox;
    QComboBox *m_operatorBox;
    QWidget *m_valueArea;
    QCheckBox *m_chkResultQuery;
    QPushButton *m_btnSearch;

    QDomDocument m_sheetDoc;
    QDomDocument m_columnDoc;
    // One per entry of the field box, in its order.
    std::vector<std::unique_ptr<TXmlNdObj>> m_fieldObjs;
    // The operators of the field's kind, in the operator box's order.
    std::vector<const TOperator *> m_operators;

    QString m_dbFieldName;
    int m_dbDataType = 0;
    int m_nodeType = 0;
    QString m_inputType;
    QString m_dropDownItems;
    QString m_timeType;

    quint8 m_filterItemType = 0;
    quint8 m_betweenType = 0;
    int m_filterType = 0;
    ISearchValueCtr *m_valueEditor = nullptr;

    bool m_isCurtly = false;
    bool m_isResultQueryVisble = false;
    bool m_notValue = false;
};
