#pragma once

#include <QDomDocument>
#include <QList>

// The user's choice of navigation modules in s_user_md_config (row of the navigation pseudo-sheet):
// a document whose root holds one element "MdID_" + MdID, with MdID and MDSheetID, per chosen module.
QDomDocument BuildChoiceXml(const QList<QDomElement> &chosen);
// Replaces the current user's choice, in one transaction.
void SaveModuleChoice(const QDomDocument &choice);
// Removes it: every module is shown again.
void ClearModuleChoice();
