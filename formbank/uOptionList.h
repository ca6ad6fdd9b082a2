#pragma once

#include "mhExport.h"

#include <QString>
#include <QStringList>

class TMdSheet;

// The drop-down options of a field as stored in its DropDownItems attribute (read with SplitDropDownItems):
// the texts in order joined by one line feed, no trailing one. Readers also split at commas, so no option may
// hold a comma or a line break.
namespace optionlist
{

MH_EXPORT QString Join(const QStringList &options);
// The first option a reader would cut apart, or an empty text when every option can be stored.
MH_EXPORT QString UnstorableOption(const QStringList &options);
// Moves the option at Index one place up or down; false (nothing moved) at the ends.
MH_EXPORT bool MoveUp(QStringList &options, int index);
MH_EXPORT bool MoveDown(QStringList &options, int index);

// Writes the options into the field element of the sheet (a main-table field) and stores the sheet's
// FrameXml. True when stored; on failure the element keeps its earlier options. Refuses an unknown field
// and options that cannot be stored with TMhRegError; errors of the database reach the caller.
MH_EXPORT bool SaveDropDownItems(TMdSheet &sheet, const QString &fieldName, const QStringList &options);

} // namespace optionlist
