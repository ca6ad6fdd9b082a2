#pragma once

// A small module sheet of the tests' own, stored as the designer stores one: its table made by schemakit,
// its s_mdsheet row with the scrambled sheet and edit layout; and helpers that type into a form's editors
// as a user does.

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhModal.h"
#include "tstFormDriver.h"
#include "tstSystemSession.h"
#include "uCustomEdCtrItemPnl.h"
#include "ufrmCustomEdBase.h"
#include "umhScramble.h"
#include "umhUtils.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>

namespace tsted
{

const QString NoteSheet = QStringLiteral("{5E5E5E5E-0000-4000-8000-00000000ED01}");

inline void place(QDomElement field, int top, int left)
{
    field.setAttribute("Visible", 1);
    field.setAttribute("FtDragCtr", 1);
    field.setAttribute("PageIndex", 0);
    field.setAttribute("Top", top);
    field.setAttribute("Left", left);
    field.setAttribute("Width", 250);
    field.setAttribute("Height", 23);
}

// The table of a sheet's main fields, as the engine of the session declares them.
inline QString createTableSql(const TMdSheet &sheet)
{
    const bool sqlite = SessionServices()->DBType() == dbtLocal;
    QStringList columns;
    for (QDomElement f = sheet.MstTbNode.firstChildElement(); !f.isNull(); f = f.nextSiblingElement()) {
        const QString name = f.attribute("DBFieldName", f.tagName());
        const int size = f.attribute("DBSize", "50").toInt();
        QString type;
        if (name == "ID")
            type = sqlite ? "TEXT UNIQUE NOT NULL" : "varchar(38) primary key";
        else
            switch (f.attribute("DBDataType").toInt()) {
            case 14:
                type = sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "int auto_increment unique";
                break;
            case 3:
            case 5:
                type = "integer";
                break;
            case 7:
            case 8:
                type = sqlite ? QString("MONEY REAL(24,%1)").arg(size) : QString("decimal(24,%1)").arg(size);
                break;
            case 11:
                type = "datetime";
                break;
            case 16:
                type = "text";
                break;
            default:
                type = QString("varchar(%1)").arg(std::max(size, 1));
            }
        columns << name + ' ' + type;
    }
    return QString("create table %1 (%2)").arg(sheet.GetDtName(), columns.join(", "));
}

// The sheet "便笺" on t_ednote: Code (rule "BJ" + four digits), Title (unique, shown as the record),
// Amount (money), DueDate (date) and Memo, all optional, on one page. EditorClass goes into EdClassName
// unless it is empty; Configure may change the sheet before it is stored.
inline void addNoteSheet(const QString &editorClass, const std::function<void(TMdSheet &)> &configure = {})
{
    TMdSheet sheet(NoteSheet, QStringLiteral("t_ednote"), QStringLiteral("便笺"), QString());
    sheet.AddBaseFields();
    sheet.RootNode.setAttribute("QuickQryName", "Title");
    place(sheet.MstTbNode.firstChildElement("Code"), 10, 10);
    QDomElement title = sheet.AddMstField("Title", QStringLiteral("标题"), 0, 1, 100, QString());
    title.setAttribute("Uniquely", 1);
    place(title, 40, 10);
    place(sheet.AddMstField("Amount", QStringLiteral("金额"), 0, 7, 2, QString()), 70, 10);
    QDomElement due = sheet.AddMstField("DueDate", QStringLiteral("到期"), 0, 11, 0, QString());
    due.setAttribute("TimeType", QStringLiteral("日期"));
    due.removeAttribute("DefInPutValue");
    place(due, 100, 10);
    place(sheet.AddMstField("Memo", QStringLiteral("备注"), 0, 16, 0, QString()), 130, 10);
    QDomElement rule = sheet.CodeRuleNode;
    rule.setAttribute("GuidStr", QStringLiteral("{5E5E5E5E-0000-4000-8000-00000000ED02}"));
    QDomElement constant = sheet.XmlDoc.createElement("P1");
    constant.setAttribute("CodeRlType", QStringLiteral("常量"));
    constant.setAttribute("ConstValue", "BJ");
    rule.appendChild(constant);
    QDomElement serial = sheet.XmlDoc.createElement("P2");
    serial.setAttribute("CodeRlType", QStringLiteral("流水号"));
    serial.setAttribute("NumLength", 4);
    serial.setAttribute("NumClearType", 0);
    serial.setAttribute("GuidStr", QStringLiteral("{5E5E5E5E-0000-4000-8000-00000000ED03}"));
    rule.appendChild(serial);
    if (configure)
        configure(sheet);
    ASSERT_GE(tstsystem::execSql(createTableSql(sheet)), 0);

    QDomDocument layout;
    layout.appendChild(layout.createElement("EdXml"));
    QDomElement root = layout.documentElement();
    if (!editorClass.isEmpty())
        root.setAttribute("EdClassName", editorClass);
    root.setAttribute("FrmWidth", 560);
    root.setAttribute("FrmHeight", 300);
    QDomElement page = layout.createElement("EdNotePage");
    page.setAttribute("PageCaption", QStringLiteral("基本信息"));
    page.setAttribute("PageType", "TMhDisgPageTab");
    root.appendChild(page);
    for (const char *designed : {"pgTabSysPro", "pgTabUserChange"}) {
        QDomElement e = layout.createElement(QString::fromLatin1(designed));
        e.setAttribute("PageType", "TcxTabSheet");
        root.appendChild(e);
    }
    ASSERT_EQ(tstsystem::execSql("insert into s_mdsheet (ID, DtName, Caption, FrameXml, EdFrmXml, IsSystem, "
                                 "Actived, ListNo) values (:P0, :P1, :P2, :P3, :P4, 0, 1, 99)",
                                 {NoteSheet, sheet.GetDtName(), sheet.GetCaption(),
                                  SaveXmlToScrambled(sheet.XmlDoc), SaveXmlToScrambled(layout)}),
              1);
}

// Types Text into the editor as a user does: ASCII through keys, anything else through the input method;
// the editor is left with Tab so that it takes the value.
inline void type(QWidget *editor, const QString &text, bool replace = true)
{
    QApplication::setActiveWindow(editor->window());
    editor->setFocus();
    if (replace) {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
    }
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(editor, text);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(editor, &commit);
    }
    // A memo takes Tab as text; its value is read from the editor itself.
    if (!qobject_cast<QPlainTextEdit *>(editor))
        QTest::keyClick(editor, Qt::Key_Tab);
}

// Runs an action as the user does: its toolbar button, or the menu item when it has no button.
inline void click(TfrmCustomEdBase &form, QAction *action)
{
    if (QWidget *button = form.dxbrTools->widgetForAction(action))
        QTest::mouseClick(button, Qt::LeftButton);
    else
        action->trigger();
}

// Record-form tests on both engines: message boxes are collected, forms opened as the opener opens them.
// A fixture adds its records and dialog answers in Prepare, which runs once the session has started.
class TEdFormTest : public tstform::TFormTest
{
protected:
    void SetUp() override
    {
        TFormTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        user = SessionServices()->CurrUser();
        Prepare();
    }
    virtual void Prepare() {}
    // A form of class T on the record (a new one for an empty id), shown and active.
    template <typename T>
    std::unique_ptr<T> open(const QString &sheetId, const QString &recordId = QString(),
                            const TParameList *init = nullptr)
    {
        auto form = std::make_unique<T>();
        form->InitEdit(sheetId, recordId, init);
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }
    // Adds the colleague 张三 (code and login 001) to the user's department and reads the users again.
    void addColleague()
    {
        ASSERT_EQ(
            tstsystem::execSql("insert into s_user (ID, Code, Name, LoginName, OwnerOrgID, OwnerOrgIDValues, "
                               "Actived, SuperUser) values (:P0, '001', '张三', '001', :P1, :P2, 1, 0)",
                               {colleague, user.OrgID, user.OrgName}),
            1);
        SessionServices()->AppCache()->GetQueryUsers(true);
    }

    // The user the session logged in.
    TUserInfo user;
    const QString colleague = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000D1}");
};

} // namespace tsted
