#pragma once

// Driving the bill forms' grids and pickers as a user does, for the bill form tests.

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TUserInfo.h"
#include "TmhCkTreeList.h"
#include "TmhCurrencyEdit.h"
#include "TmhGridView.h"
#include "TmhPopupTreeEdit.h"
#include "tstSystemSession.h"
#include "uGridHd.h"
#include "ufrmEdBillBase.h"
#include "ufrmSelRltRc.h"
#include "umhGlobalRoutines.h"
#include "umhScramble.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace tstbill
{

// Columns and their values, for the rows the fixtures insert.
using TRowValues = std::initializer_list<std::pair<const char *, QVariant>>;

inline void insertRow(const char *table, TRowValues common, TRowValues extra)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (const TRowValues &part : {common, extra})
        for (const auto &[name, value] : part) {
            names << QLatin1String(name);
            marks << QStringLiteral(":P%1").arg(values.size());
            values << value;
        }
    ASSERT_EQ(tstsystem::execSql(QStringLiteral("insert into %1 (%2) values (%3)")
                                     .arg(QLatin1String(table), names.join(QStringLiteral(", ")),
                                          marks.join(QStringLiteral(", "))),
                                 values),
              1);
}

// A field an administrator adds to a line sheet: a text column of its table and a main field of the sheet.
inline void addLineField(const QString &sheetID, const char *name, const char *caption)
{
    const std::unique_ptr<TMdSheet> sheet = LoadMdSheet(sheetID);
    ASSERT_TRUE(sheet);
    ASSERT_GE(tstsystem::execSql(QStringLiteral("alter table %1 add column %2 varchar(50)")
                                     .arg(sheet->GetDtName(), QLatin1String(name))),
              0);
    sheet->AddMstField(QLatin1String(name), QString::fromUtf8(caption), 0, 1, 50, QString());
    ASSERT_TRUE(UpdateMdSheetFrameXml(sheetID, sheet->XmlDoc));
    SessionServices()->AppCache()->GetMdSheet(sheetID, true);
}

// The columns of a line sheet's system and related fields that the column dialog offers: the system
// writes them, or they name a record chosen elsewhere.
inline const QStringList SystemLineColumns = {QStringLiteral("Code"),
                                              QStringLiteral("AuditState"),
                                              QStringLiteral("AuditDateTime"),
                                              QStringLiteral("AuditUserIdValues"),
                                              QStringLiteral("RcLastModifyDate"),
                                              QStringLiteral("RcLastModifyUserIDValues"),
                                              QStringLiteral("MstBillIdValues"),
                                              QStringLiteral("CreateDate"),
                                              QStringLiteral("RcCreateUserIdValues"),
                                              QStringLiteral("OwnerOrgIDValues")};

// The detail layout of a line sheet as the column dialog stores it: the bill's own columns (Fixed), then
// columns of the sheet's fields (a main field by its name, a related field by its value field).
inline void storeDetailLayout(const QString &sheetID, const QStringList &fixed, const QStringList &fields)
{
    const TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(sheetID, false);
    ASSERT_NE(sheet, nullptr);
    QDomDocument layout;
    QDomElement root = layout.createElement(QStringLiteral("GdCol"));
    layout.appendChild(root);
    for (const QString &name : fixed)
        root.appendChild(layout.createElement(name)).toElement().setAttribute(QStringLiteral("NodeType"), -1);
    for (const QString &name : fields) {
        const QDomElement field = sheet->FindFieldNode(name);
        ASSERT_FALSE(field.isNull()) << name.toStdString();
        QDomElement column = root.appendChild(layout.createElement(name)).toElement();
        if (field.parentNode() == sheet->MstTbNode) {
            column.setAttribute(QStringLiteral("NodeType"), 4);
            continue;
        }
        column.setAttribute(QStringLiteral("NodeType"), 3);
        column.setAttribute(QStringLiteral("RltFtName"), field.tagName());
        column.setAttribute(QStringLiteral("ColFtDtName"), field.attribute(QStringLiteral("DtName")));
        column.setAttribute(QStringLiteral("ColFtName"), field.attribute(QStringLiteral("DBFieldName")));
    }
    ASSERT_EQ(tstsystem::execSql("update s_mdsheet set DetialGridColXml = :P0 where ID = :P1",
                                 {SaveXmlToScrambled(layout), sheetID}),
              1);
    SessionServices()->AppCache()->GetDetailGridColXml(sheetID, true, layout);
}

// Real and book count of a goods in a storage; -999 when it has no counter row.
inline std::pair<double, double> stock(const QString &goods, const QString &storage)
{
    const TClientDataSet row = tstsystem::query(
        "select StorageCount, BookCount from s_storage_stocks where GoodsID = :P0 and StorageID = :P1",
        {goods, storage});
    if (row.IsEmpty())
        return {-999, -999};
    return {row.AsFloat("StorageCount"), row.AsFloat("BookCount")};
}

// A customer ("s_customer") or supplier ("s_provider") of the user's with the columns the test adds.
inline void addCompany(const char *table, const QString &id, const char *code, const char *name,
                       const TUserInfo &user, TRowValues extra)
{
    insertRow(table,
              {{"ID", id},
               {"Code", QString::fromUtf8(code)},
               {"Name", QString::fromUtf8(name)},
               {"OwnerUserID", user.ID},
               {"OwnerOrgID", user.OrgID}},
              extra);
}

// Zhang San, the company's linkman on his mobile 139.
inline void addLinkman(const QString &company, TRowValues extra)
{
    insertRow("s_linkman",
              {{"ID", QStringLiteral("{L1}")},
               {"MstRCID", company},
               {"Name", QStringLiteral("张三")},
               {"Mobel", QStringLiteral("139")}},
              extra);
}

// Active goods of the user's, coded by their name, counted in Unit and entered in the default unit of
// Root units.
struct TGoodsRow {
    QString ID;
    const char *Name;
    const char *Specs;
    const char *Unit;
    QString DefUnitID;
    const char *DefUnit;
    int Root;
    int BookCount;
};

inline void addGoods(const TGoodsRow &goods, const TUserInfo &user, TRowValues extra)
{
    const QString kind =
        SessionServices()->AppCache()->GetMdSheet(TGridHd::GoodsSheetID, false)->GetRcIdentifier();
    insertRow("s_goods",
              {{"ID", goods.ID},
               {"Code", QString::fromUtf8(goods.Name)},
               {"Name", QString::fromUtf8(goods.Name)},
               {"Specs", QString::fromUtf8(goods.Specs)},
               {"UnitageName", QString::fromUtf8(goods.Unit)},
               {"DefUnitageId", goods.DefUnitID},
               {"DefUnitageName", QString::fromUtf8(goods.DefUnit)},
               {"DefUnitageRootNum", goods.Root},
               {"Actived", 1},
               {"Protected", 0},
               {"BookCount", goods.BookCount},
               {"RcIdentifier", kind},
               {"OwnerUserID", user.ID},
               {"OwnerOrgID", user.OrgID},
               {"RcRule", 2}},
              extra);
}

// The unit rows of goods: ID, goods, name and base units per unit.
inline void insertUnits(std::initializer_list<std::tuple<QString, QString, const char *, int>> units)
{
    for (const auto &[id, goods, name, root] : units)
        ASSERT_EQ(tstsystem::execSql("insert into s_goods_unititem (ID, GoodsId, Name, RootBaseNumber, ConverNum) "
                                     "values (:P0, :P1, :P2, :P3, :P3)",
                                     {id, goods, QString::fromUtf8(name), root}),
                  1);
}

// The record picker answered with the row of the first queued ID (rejected when none is queued).
inline int pickQueued(TfrmSelRltRc *pick, QStringList &queue)
{
    if (queue.isEmpty())
        return int(QDialog::Rejected);
    const QString id = queue.takeFirst();
    const int field = pick->CDSRc.FieldIndex(QStringLiteral("ID"));
    QTableView *table = pick->gridTvRc->Table();
    for (int r = 0; r < pick->CDSRc.RecordCount(); ++r)
        if (pick->CDSRc.RowValue(r, field).toString() == id)
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(r, 0)).center());
    QTest::mouseClick(pick->btnOkBase, Qt::LeftButton);
    return pick->result();
}

// The bill's object picked through the object box's button.
inline void chooseObject(TfrmEdBillBase &form, QStringList &queue, const QString &id)
{
    queue << id;
    QToolButton *button = form.btnEdtBillObj->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

inline QModelIndex cellOf(TmhGridView *grid, int row, TmhGridColumn *column)
{
    return grid->Table()->model()->index(row, column->Index());
}

inline QString cellText(TmhGridView *grid, int row, TmhGridColumn *column)
{
    return cellOf(grid, row, column).data().toString();
}

// Opens the cell's editor as a double click does and returns it.
inline QWidget *openCellEditor(TmhGridView *grid, int row, TmhGridColumn *column)
{
    QTableView *table = grid->Table();
    const QModelIndex index = cellOf(grid, row, column);
    table->setCurrentIndex(index);
    table->edit(index);
    return table->indexWidget(index) ? table->indexWidget(index) : QApplication::focusWidget();
}

// Opens the cell's editor with F2 as the user does; the editor, or nullptr when the cell opens none.
inline QWidget *openCellWithKey(TmhGridView *grid, int row, const TmhGridColumn *column)
{
    QTableView *table = grid->Table();
    const QModelIndex cell = table->model()->index(row, column->Index());
    table->setFocus();
    table->setCurrentIndex(cell);
    QTest::keyClick(table, Qt::Key_F2);
    return table->indexWidget(cell);
}

// Enter hands the editor's value to the grid, which takes it when the events are next processed.
inline void commitEditor(QWidget *editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Text typed into a cell's editor as a user does, left with Enter; an editor of another kind is left with
// Escape, and no editor takes nothing.
inline void typeIntoCell(QWidget *editor, const char *text)
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit) {
        if (editor)
            QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        return;
    }
    edit->selectAll();
    QTest::keyClicks(edit, text);
    commitEditor(edit);
}

// The detail grid's menu opened on the row as a right click opens it; true when it shows.
inline bool openRowMenu(TfrmEdBillBase &form, int row)
{
    QTableView *table = form.gridTvDetail->Table();
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    table->setCurrentIndex(table->model()->index(row, 0));
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(table->viewport(), &event);
    return form.pmBillBase->isVisible();
}

// Goods picked for the grid's row as the user does: Enter on its goods cell.
inline void chooseGoods(TmhGridView *grid, int row, TmhGridColumn *goodsColumn, QStringList &queue,
                        const QString &goods)
{
    queue << goods;
    grid->Table()->setCurrentIndex(cellOf(grid, row, goodsColumn));
    QTest::keyClick(grid->Table(), Qt::Key_Return);
}

// Types into a number cell's editor and leaves it with Enter.
inline void typeCell(TmhGridView *grid, int row, TmhGridColumn *column, const char *text)
{
    QTableView *table = grid->Table();
    const QModelIndex index = cellOf(grid, row, column);
    table->setCurrentIndex(index);
    table->edit(index);
    auto *edit = qobject_cast<TmhCurrencyEdit *>(table->indexWidget(index));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Chooses the unit of that name in the unit cell's list.
inline void chooseUnit(TmhGridView *grid, int row, TmhGridColumn *unitColumn, const QString &unit)
{
    QTableView *table = grid->Table();
    const QModelIndex index = cellOf(grid, row, unitColumn);
    table->setCurrentIndex(index);
    table->edit(index);
    auto *combo = qobject_cast<QComboBox *>(table->indexWidget(index));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(combo->findText(unit));
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Opens the storage cell's tree and picks the place of that name with Return.
inline void chooseStorage(TmhGridView *grid, int row, TmhGridColumn *column, const QString &name)
{
    QTableView *table = grid->Table();
    const QModelIndex index = cellOf(grid, row, column);
    table->setCurrentIndex(index);
    table->edit(index);
    auto *edit = qobject_cast<TmhPopupTreeEdit *>(table->indexWidget(index));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    ASSERT_TRUE(edit->PopupVisible());
    const QList<QTreeWidgetItem *> found = edit->Tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    edit->Tree()->setCurrentItem(found.first());
    QTest::keyClick(edit->Tree(), Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace tstbill
