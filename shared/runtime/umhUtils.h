#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <bitset>

class TClientDataSet;

// Folder entry held by a node of the document-folder tree.
class MH_EXPORT TDirInfo
{
public:
    TDirInfo(const QString &id, const QString &name, quint8 kind) : ID(id), Name(name), Kind(kind) {}
    QString ID;
    QString Name;
    quint8 Kind;
};

// Document entry held by an item of the document list; the list filler sets the owner texts.
class MH_EXPORT TFileInfo
{
public:
    TFileInfo(const QString &id, const QString &fileName, int rcRule)
        : ID(id), FileName(fileName), RcRule(rcRule)
    {
    }
    QString ID;
    QString FileName;
    int RcRule;
    QString OwnerUserIDValues;
    QString OwnerOrgIDValues;
};

// Size in bytes, -1 when the file cannot be opened for reading.
MH_EXPORT qint64 GetFileSizeByName(const QString &fileName);

// Appends the lines to Result, separated by Separator; an empty list leaves Result as it was.
MH_EXPORT void JoinStrings(QString &result, const QStringList &lines, const QString &separator);

// Result := the field's texts from the current record to the end, joined by Separator; with Quote each is a
// single-quoted SQL literal (inner quotes doubled). An empty dataset leaves Result as it was.
MH_EXPORT void JoinDataSetField(QString &result, TClientDataSet &dataSet, const QString &fieldName,
                                bool quote, const QString &separator);

// Sorts by ';'-separated Fields (TIndexOption flags, descending and case-insensitive field lists) and goes
// to the first record.
MH_EXPORT void SortClientDataSet(TClientDataSet &dataSet, const QString &fields, int options,
                                 const QString &descFields, const QString &caseInsFields);

// The pieces between separators in order; empty text gives none, a trailing separator a last empty piece.
MH_EXPORT QStringList SplitString(const QString &text, const QString &separator);
// The ids of an id list 'a','b' in order, their quotes removed (unquoted ids are taken as they are).
MH_EXPORT QStringList IdListItems(const QString &ids);
// A picker's list of shown values, joined with ','; a value holding a comma or a double quote is written
// in double quotes (inner ones doubled), so SplitListValues gives the values back exactly.
MH_EXPORT QString JoinListValues(const QStringList &values);
MH_EXPORT QStringList SplitListValues(const QString &text);

// The pieces as integers; numbers outside 0..255 are skipped, a piece that is not an integer raises.
MH_EXPORT void SplitToIntSet(std::bitset<256> &set, const QString &text, const QString &separator);

// First IPv4 address of Host as dotted text; false (Address unchanged) when it does not resolve.
MH_EXPORT bool ResolveHostAddress(const QString &host, QString &address);

// A new GBK-declared notice document: root "UdpMsg" with MsgCommandType.
MH_EXPORT QDomDocument NewUdpMsgXml(quint8 commandType);

// Display texts of states; a state outside the table leaves Text unchanged.
MH_EXPORT void TaskStateText(int state, QString &text);
MH_EXPORT void VerifyStateText(int state, QString &text);
MH_EXPORT void AuditStateText(int state, QString &text);   // state modulo 128
MH_EXPORT int AuditStateFromText(const QString &text);     // 0 for a text outside the table
MH_EXPORT void AuditActionText(int action, QString &text); // action modulo 128

// Icon of a file of that name's type (the file need not exist), 16 or 32 pixels.
MH_EXPORT QIcon GetFileIconByExt(const QString &fileName, bool small);

// Names of field-type codes; codes and names outside the table raise TMhRegError 903.
MH_EXPORT QString FieldTypeName(int code);
MH_EXPORT int StrToFieldType(const QString &text);

// A new GUID as 32 upper-case hexadecimal digits.
MH_EXPORT QString NewGuidKey();

// The value's text as a number; null, empty or blank gives Default (an absent XML attribute reads as empty
// text here), other text that is not a number raises TMhRegError.
MH_EXPORT int VarToIntDef(const QVariant &value, int def);
MH_EXPORT double VarToFloatDef(const QVariant &value, double def);
