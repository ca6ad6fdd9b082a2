#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

// One business object of the system as stored in s_MdSheet.FrameXml: its table, main-table fields, fields
// shown from related tables, the sheets pointing at it, keys, code rule, detail sheets and flags. Other units
// read and change the element fields directly, so they always point into XmlDoc. A sheet is shared by
// reference (the application cache hands it out), never copied.
class MH_EXPORT TMdSheet
{
public:
    // Loads FrameXml (empty gives a new sheet's skeleton), then the row's DtName and Caption replace the
    // stored ones. Damaged stored text raises TMhRegError naming the sheet.
    TMdSheet(const QString &id, const QString &dtName, const QString &caption, const QString &frameXml);
    ~TMdSheet();
    TMdSheet(const TMdSheet &) = delete;
    TMdSheet &operator=(const TMdSheet &) = delete;

    QString ID;
    QDomDocument XmlDoc;
    QDomElement RootNode;       // the document element, "FrameXml"
    QDomElement MstTbNode;      // main-table fields
    QDomElement RltTbsNode;     // fields shown from related tables
    QDomElement PassiveRltNode; // sheets that point at this one
    QDomElement CodeRuleNode;   // record-code rule
    QDomElement DetailMSNode;   // detail sheets of a bill

    // Scrambled stored text, or empty for a new sheet. A loaded document gains the empty MstTb, RltTbs,
    // PassiveRlt, CodeRule and DetailMS it lacks. Damaged text raises TMhRegError and keeps the sheet as it
    // was.
    void LoadFrameXml(const QString &text);

    QString GetCaption() const;
    QString GetDtName() const;
    QString GetMstMsCaption() const;
    QString GetMstMsID() const;
    QString GetRemark() const;
    QString GetRcIdentifier() const;
    // "Code" and "ID" when the attribute is missing or empty: an empty name names no field.
    QString GetMdKeyFtName() const;
    QString GetQuickQryName() const;

    void SetCaption(const QString &value);
    void SetDtName(const QString &value);
    void SetMstMsCaption(const QString &value);
    void SetMstMsID(const QString &value);
    void SetRemark(const QString &value);
    void SetRcIdentifier(const QString &value);

    // True exactly when the attribute reads 1; a text that is not a number raises TMhRegError.
    bool GetIsAuditObj() const;
    bool GetIsChargeObj() const;
    bool GetIsChildPageObj() const;
    bool GetIsTouchObj() const;
    bool GetIsDetialObj() const;
    bool GetIsMultiRltObj() const;
    bool GetIsPurchaseObj() const;
    bool GetIsSellObj() const;
    bool GetMdRcQryByRule() const;

    // Written as 1 or 0.
    void SetIsAuditObj(bool value);
    void SetIsChargeObj(bool value);
    void SetIsChildPageObj(bool value);
    void SetIsTouchObj(bool value);
    void SetIsDetialObj(bool value);
    void SetIsMultiRltObj(bool value);
    void SetIsPurchaseObj(bool value);
    void SetIsSellObj(bool value);

    // The MstTb child named FieldName, else the first RltTbs child whose RltDtMappingValuesFtName is
    // FieldName; a null element when there is none.
    QDomElement FindFieldNode(const QString &fieldName) const;

    // Appends a user field to MstTb. A name that is taken or is no XML name raises TMhRegError and adds
    // nothing: a second element of one name, or one the parser cannot read back, would spoil the sheet.
    QDomElement AddMstField(const QString &fieldName, const QString &caption, quint8 ftType, int dbDataType,
                            int dbSize, const QString &remark);

    // The RltTbs child with this RltDtMappingFtName, unchanged, or a new one named "RltDt_" + a GUID key.
    QDomElement AddRltField(const QString &mdSheetID, const QString &dtName, const QString &rltTableCaption,
                            const QString &dbFieldName, const QString &caption,
                            const QString &rltDtMappingFtName, const QString &rltDtMappingValuesFtName,
                            quint8 rltMulitiSel, const QString &remark);

    // Appends a PassiveRlt child named after the field pointed at; several sheets may point at one field.
    QDomElement AddPassiveRlt(const QString &elementName, const QString &mdSheetID, const QString &dtName,
                              const QString &rltDtMappingFtName);

    // Whether PassiveRlt has a child of that name.
    bool HasPassiveRlt(const QString &name) const;

    // Deletes the first PassiveRlt child of that name with these MdSheetID and RltDtMappingFtName; true
    // whether or not there was one.
    bool DeletePassiveRlt(const QString &name, const QString &mdSheetID, const QString &rltDtMappingFtName);

    // The system field FieldName under Parent; an existing element is returned untouched.
    QDomElement AddSysField(QDomElement parent, const QString &fieldName, const QString &caption,
                            int dbDataType, int dbSize);

    // The base fields, primary key and default index of a new sheet.
    void AddBaseFields();

    // System field groups: 1 sale totals, 2 audit, 3 detail, 4 purchase totals, 5 contact dates (modulo 128);
    // other numbers add nothing.
    void AddSysFieldGroup(int group);

    // Deletes every field of MstTb and RltTbs whose FieldGroup is Group. A FieldGroup that is not a number
    // raises TMhRegError before anything is deleted.
    void RemoveFieldGroup(int group);

    static QString NewMstFieldName(); // "MstFt_" + a GUID key
    static QString NewRltFieldName(); // "RltDT_" + a GUID key

private:
    QString rootText(const char *name) const;
    bool rootFlag(const char *name) const;
    void setRootFlag(const char *name, bool value);
    void loadDocument(const QString &text, const QString &sheetID);
};

// Caption of a field kind (FtType 0..10); other codes leave Text unchanged.
MH_EXPORT void FtTypeCaption(int code, QString &text);
