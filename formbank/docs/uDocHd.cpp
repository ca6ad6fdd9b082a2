/*
 * Gives each file extension an icon index and turns document rows into rows of an item model.
 * GetFileIconIndex is a cache in front of AddExtIcons, which only appends to the icon lists, so an
 * index handed out earlier stays valid.
 */
#include "uDocHd.h"

#include "mhDataSet.h"
#include "umhUtils.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QStyle>

// Takes the icon from the application style, so a QApplication has to exist first.
TDocHd::TDocHd()
{
    const QIcon folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    m_small.append(folder);
    m_large.append(folder);
}

// Keys are lower case, so ".DOC" and ".doc" share one icon.
int TDocHd::GetFileIconIndex(const QString &ext)
{
    const auto found = m_extIcons.constFind(ext.toLower());
    if (found != m_extIcons.constEnd())
        return found.value();
    const int index = AddExtIcons(ext);
    m_extIcons.insert(ext.toLower(), index);
    return index;
}

// The "x" turns the extension into a file name such as "x.doc". Calling this directly adds a new
// pair each time, without touching the cache.
int TDocHd::AddExtIcons(const QString &ext)
{
    m_small.append(GetFileIconByExt(QStringLiteral("x") + ext, true));
    m_large.append(GetFileIconByExt(QStringLiteral("x") + ext, false));
    return int(m_large.size()) - 1;
}

// Appends to whatever the model already holds, and leaves the data set at its end.
void TDocHd::FillDocListView(TClientDataSet &dataSet, QStandardItemModel &model)
{
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QList<QStandardItem *> row;
        auto *name = new QStandardItem(dataSet.AsString(QStringLiteral("FileName")));
        const int image = GetFileIconIndex(dataSet.AsString(QStringLiteral("FileExt")));
        name->setIcon(m_large.at(image));
        name->setData(dataSet.AsString(QStringLiteral("ID")), IdRole);
        name->setData(int(dataSet.AsInteger(QStringLiteral("RcRule"))), RcRuleRole);
        name->setEditable(false);
        row.append(name);
        for (const char *field : {"FileSize", "CreateDate", "OwnerUserIDValues", "OwnerOrgIdValues"}) {
            auto *item = new QStandardItem(dataSet.AsString(QString::fromLatin1(field)));
            item->setEditable(false);
            row.append(item);
        }
        model.appendRow(row);
    }
}
