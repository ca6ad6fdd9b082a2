/*
 * Lets the user pick or type a number and dial it. AddNumber fills the list, a pressed row or
 * typing sets TelNo, and each change of TelNo decides whether the dial button is enabled. A click
 * runs Dial, which logs the call and then leaves the request to a thread, so the dialog does not
 * wait for the bridge.
 */
#include "ufrmCallOut.h"

#include "mhMsgBox.h"
#include "uCallLog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QTreeWidget>

namespace
{

// A stored number as the dial box takes it: what the bridge cannot dial (blanks, brackets) is left out.
QString dialable(const QString &number)
{
    static const QRegularExpression other(QStringLiteral("[^0-9+*#-]"));
    // The cut to 32 comes after the cleaning, so removed characters do not use up the length:
    // "(010) 8888-1234" becomes "0108888-1234".
    return QString(number).remove(other).left(32);
}

} // namespace

TfrmCallOut::TfrmCallOut(QWidget *owner)
    : QDialog(owner), lblCustomer(new QLabel(this)), TelNo(new QLineEdit(this)),
      LstCustomer(new QTreeWidget(this)), SpeedButton1(new QToolButton(this)),
      btnExit(new QPushButton(QStringLiteral("退出"), this))
{
    setObjectName(QStringLiteral("frmCallOut"));
    setWindowTitle(QStringLiteral("拨号"));
    lblCustomer->setObjectName(QStringLiteral("lblCustomer"));
    lblCustomer->setTextFormat(Qt::PlainText);
    TelNo->setObjectName(QStringLiteral("TelNo"));
    // The validator limits typing only; setText goes past it, which is why list values pass
    // through dialable first.
    TelNo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+*#-]{0,32}")), TelNo));
    LstCustomer->setObjectName(QStringLiteral("LstCustomer"));
    LstCustomer->setRootIsDecorated(false);
    LstCustomer->setSelectionMode(QAbstractItemView::SingleSelection);
    LstCustomer->setHeaderLabels({QString(), QStringLiteral("客户"), QStringLiteral("号码")});
    LstCustomer->setColumnHidden(0, true);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("拨号"));
    SpeedButton1->setEnabled(false);
    auto *hint = new QLabel(QStringLiteral("请拿起话\n筒后拨号"), this);
    hint->setStyleSheet(QStringLiteral("color: red;"));
    btnExit->setObjectName(QStringLiteral("btnExit"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(lblCustomer, 0, 0, 1, 3);
    layout->addWidget(TelNo, 1, 0);
    layout->addWidget(SpeedButton1, 1, 1);
    layout->addWidget(hint, 1, 2);
    layout->addWidget(LstCustomer, 2, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExit);
    layout->addLayout(buttons, 3, 0, 1, 3);

    // IsTelNo accepts the empty text, so emptiness is tested separately. The signal also follows
    // setText, so a number taken from the list enables the button too.
    connect(TelNo, &QLineEdit::textChanged, this,
            [this](const QString &text) { SpeedButton1->setEnabled(!text.isEmpty() && IsTelNo(text)); });
    // itemPressed also comes for the row already selected, so pressing it again puts its number
    // back after an edit.
    connect(LstCustomer, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *item) {
        if (item && item->isSelected())
            TelNo->setText(dialable(item->text(2)));
    });
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { Dial(); }); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCallOut::~TfrmCallOut() = default;

void TfrmCallOut::AddNumber(const QString &caption, const QString &number)
{
    auto *item = new QTreeWidgetItem(LstCustomer, {QString(), caption, number});
    // Making the first row current does not raise itemPressed, so the dial box is filled here.
    if (LstCustomer->topLevelItemCount() == 1) {
        LstCustomer->setCurrentItem(item);
        TelNo->setText(dialable(number));
    }
}

void TfrmCallOut::Dial()
{
    const QString number = TelNo->text();
    // The log row comes first: if the insert throws, no call-out is started.
    InsertCallLog(CallOutType, number, CustomerType, lblCustomer->text());
    new TCallOutThread(number, BridgePort);
}
