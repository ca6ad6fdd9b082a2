/*
 * Frame shared by the saved-query editors: it builds the properties page and buttons, then moves
 * one stored row between the controls and the query store. A derived dialog constructs it, passes
 * its own page to AddSettingsPage, and for an existing id calls LoadStored to fill the properties.
 * Saving runs CheckCaption first and then SaveStored, which takes everything except the body from
 * the controls.
 */
#include "ufrmSavedQueryBase.h"

#include "TMdSheet.h"
#include "mhMsgBox.h"
#include "umhGlobalRoutines.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

// Members are initialized in declaration order, so pgcMain must stay declared before pgTabInfo,
// and pgTabInfo before the controls that take it as parent. Of the four buttons only btnClose is
// connected here.
TfrmSavedQueryBase::TfrmSavedQueryBase(QWidget *owner, ESavedQueryKind kind, const QString &mdSheetId,
                                       const QString &id, const QString &infoCaption)
    : QDialog(owner), pgcMain(new QTabWidget(this)), pgTabInfo(new QWidget(pgcMain)),
      cxedtCaption(new QLineEdit(pgTabInfo)), cxmRemark(new QTextEdit(pgTabInfo)),
      chkbxReadOnly(new QCheckBox(QStringLiteral("只读［仅查询创建人员才能编辑］"), pgTabInfo)),
      rbPrivate(NewRadio(pgTabInfo, "rbPrivate", QStringLiteral("私有［仅查询创建人员才能使用］"))),
      rbDep(NewRadio(pgTabInfo, "rbDep", QStringLiteral("部门共享［本部门人员均可使用］"))),
      rbCorp(NewRadio(pgTabInfo, "rbCorp", QStringLiteral("公共查询［本系统所有合法用法均可使用］"))),
      btnNewSearch(NewButton(this, "btnNewSearch", QStringLiteral("新查询"))),
      btnSearch(NewButton(this, "btnSearch", QStringLiteral("查询"))),
      btnSave(NewButton(this, "btnSave", QStringLiteral("保存"))),
      btnClose(NewButton(this, "btnClose", QStringLiteral("关闭"))), m_sheet(RequireMdSheet(mdSheetId)),
      m_kind(kind), m_id(id.trimmed())
{
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    pgTabInfo->setObjectName(QStringLiteral("pgTabInfo"));
    cxedtCaption->setObjectName(QStringLiteral("cxedtCaption"));
    cxmRemark->setObjectName(QStringLiteral("cxmRemark"));
    chkbxReadOnly->setObjectName(QStringLiteral("chkbxReadOnly"));
    pgcMain->addTab(pgTabInfo, infoCaption);

    auto *info = new QFormLayout(pgTabInfo);
    info->addRow(QStringLiteral("查询名称："), cxedtCaption);
    info->addRow(QStringLiteral("描述："), cxmRemark);
    info->addRow(chkbxReadOnly);
    for (QRadioButton *r : {rbPrivate, rbDep, rbCorp})
        info->addRow(r);
    // The three radio buttons share a parent, which makes them exclusive; a new query starts as
    // private.
    rbPrivate->setChecked(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

QPushButton *TfrmSavedQueryBase::NewButton(QWidget *owner, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, owner);
    b->setObjectName(QString::fromLatin1(name));
    // Inside a QDialog push buttons are auto-default, so Enter in the name field could otherwise
    // press one of them.
    b->setAutoDefault(false);
    return b;
}

QRadioButton *TfrmSavedQueryBase::NewRadio(QWidget *owner, const char *name, const QString &caption)
{
    auto *r = new QRadioButton(caption, owner);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

// Call it once: it installs the dialog's top-level layout, and a widget accepts only one.
void TfrmSavedQueryBase::AddSettingsPage(QWidget *page, const QString &caption)
{
    pgcMain->addTab(page, caption);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgcMain, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNewSearch);
    buttons->addWidget(btnSearch);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    pgcMain->setCurrentWidget(page);
}

bool TfrmSavedQueryBase::IsNew() const
{
    // The constructor trims the id, so one made of spaces also means a new query.
    return m_id.isEmpty();
}

TStoredQuery TfrmSavedQueryBase::LoadStored()
{
    // When the row is not found, the controls and btnSave keep their state. Otherwise rule 4
    // selects rbDep, 8 selects rbCorp and any other value falls back to rbPrivate.
    const TStoredQuery stored = ReadStoredQuery(m_kind, m_id);
    if (!stored.Found)
        return stored;
    (stored.RcRule == 4 ? rbDep : stored.RcRule == 8 ? rbCorp : rbPrivate)->setChecked(true);
    chkbxReadOnly->setChecked(stored.ReadOnly);
    cxedtCaption->setText(stored.Name);
    cxmRemark->setPlainText(stored.Remark);
    btnSave->setEnabled(MayChangeStoredQuery(stored));
    return stored;
}

bool TfrmSavedQueryBase::CheckCaption()
{
    if (!cxedtCaption->text().trimmed().isEmpty())
        return true;
    // The page comes to the front first, because a field on a hidden tab cannot show the focus.
    pgcMain->setCurrentWidget(pgTabInfo);
    cxedtCaption->setFocus();
    ShowMsgBox(this, QStringLiteral("请输入查询名称"), mkInfo);
    return false;
}

void TfrmSavedQueryBase::SaveStored(const QString &body)
{
    // Reverse of the mapping in LoadStored, with 1 for private. The name is not checked here, so
    // CheckCaption has to run before.
    const int rule = rbDep->isChecked() ? 4 : rbCorp->isChecked() ? 8 : 1;
    SaveStoredQuery(m_kind, m_id, m_sheet.ID, cxedtCaption->text(), cxmRemark->toPlainText(), rule,
                    chkbxReadOnly->isChecked(), body);
    // Reached only when the store call returns; an exception leaves the dialog open with its
    // input.
    accept();
}
