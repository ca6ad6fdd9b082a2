/*
 * Builds a page of clickable boxes from the child elements of a module node. The constructor lays
 * out a fixed header above a scroll area with an empty grid; InitPage then sets the header and
 * adds a box for each child marked for display. The labels in a box carry their index into
 * m_children as a property, which eventFilter reads on a left click and passes to ChildClick, and
 * that sends the element to MainHandle.
 */
#include "ufrmNavPage.h"

#include "mhMessage.h"
#include "uPageMessages.h"
#include "uPageRegistry.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

TPageRegistration<TfrmNavPage> registration(QStringLiteral("TfrmNavPage"));

constexpr const char *ChildProperty = "mhNavChild";

} // namespace

TfrmNavPage::TfrmNavPage(QWidget *owner)
    : TfrmRegMainPage(owner), imgModule(new QLabel(this)), lblModule(new QLabel(this)),
      scrlbx(new QScrollArea(this)), flwpnl1(new QWidget)
{
    setObjectName(QStringLiteral("frmNavPage"));
    auto *body = new QWidget(this);
    body->setAutoFillBackground(true);
    QPalette white = body->palette();
    white.setColor(QPalette::Window, Qt::white);
    body->setPalette(white);
    auto *header = new QFrame(body);
    header->setFixedHeight(81);
    imgModule->setObjectName(QStringLiteral("imgModule"));
    imgModule->setGeometry(16, 16, 48, 48);
    imgModule->setParent(header);
    lblModule->setObjectName(QStringLiteral("lblModule"));
    lblModule->setParent(header);
    QFont bold(QStringLiteral("宋体"));
    bold.setPixelSize(16);
    bold.setBold(true);
    lblModule->setFont(bold);
    lblModule->setGeometry(80, 30, 400, 20);
    auto *line = new QFrame(body);
    line->setFrameShape(QFrame::HLine);
    flwpnl1->setObjectName(QStringLiteral("flwpnl1"));
    flwpnl1->setPalette(white);
    // The layout has to be in place before setWidget, as Qt requires for the widget to show.
    // InitPage casts it back to QGridLayout without a check, so the type must not change here
    // alone.
    new QGridLayout(flwpnl1);
    scrlbx->setObjectName(QStringLiteral("scrlbx"));
    scrlbx->setWidgetResizable(true);
    // The scroll area takes ownership of flwpnl1, which was created without a parent, and turns on
    // its background filling, so the white palette gets painted.
    scrlbx->setWidget(flwpnl1);
    scrlbx->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(line);
    layout->addWidget(scrlbx, 1);
    PgFrmBorderBase->addTab(body, QString());
    PgFrmBorderBase->tabBar()->hide();
}

void TfrmNavPage::InitPage(const QDomElement &moduleNode, QObject *mainHandle)
{
    TfrmRegMainPage::InitPage(moduleNode, mainHandle);
    imgModule->setProperty("IconIndex", moduleNode.attribute(QStringLiteral("IconIndex")).toInt());
    imgModule->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(48, 48));
    lblModule->setText(moduleNode.attribute(QStringLiteral("Caption")));
    auto *grid = static_cast<QGridLayout *>(flwpnl1->layout());
    m_children.clear();
    for (QDomElement child = moduleNode.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString shown = child.attribute(QStringLiteral("ShowInNav"));
        // A missing attribute reads as empty and hides the child. Hidden children take no index:
        // with A shown, B hidden and C shown, C gets index 1 and is m_children[1].
        if (shown.isEmpty() || shown == QLatin1String("0"))
            continue;
        const int index = int(m_children.size());
        m_children.append(child);
        auto *panel = new QWidget(flwpnl1);
        panel->setFixedSize(300, 100);
        auto *box = new QGroupBox(child.attribute(QStringLiteral("Caption")), panel);
        box->setGeometry(10, 10, 280, 80);
        auto *image = new QLabel(box);
        image->setObjectName(QStringLiteral("imgChild%1").arg(index));
        image->setGeometry(10, 20, 48, 48);
        image->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
        image->setProperty("IconIndex", child.attribute(QStringLiteral("IconIndex")).toInt());
        auto *text = new QLabel(child.attribute(QStringLiteral("Remark")), box);
        text->setObjectName(QStringLiteral("lblChild%1").arg(index));
        // right() is the image's last pixel, 10 + 48 - 1 = 57, so the text starts at 67 and ends
        // within the box's width of 280.
        text->setGeometry(image->geometry().right() + 10, 20, 200, 48);
        text->setWordWrap(true);
        for (QLabel *label : {image, text}) {
            label->setCursor(Qt::PointingHandCursor);
            label->setProperty(ChildProperty, index);
            label->installEventFilter(this);
        }
        // Three boxes to a row, as far as the usual page width holds them.
        grid->addWidget(panel, index / 3, index % 3, Qt::AlignLeft | Qt::AlignTop);
    }
    // The row and column past the boxes take the spare space and keep the boxes at the top left.
    // Seven boxes fill rows 0 to 2, so rowCount() is 3 and row 3 stretches.
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(3, 1);
}

void TfrmNavPage::ChildClick(int index)
{
    if (index < 0 || index >= m_children.size())
        return;
    // Sent, not posted: the element travels by address and the page outlives the call.
    mhSendMessage(MainHandle, WM_NAV_SELECT, reinterpret_cast<qintptr>(&m_children[index]), 0);
}

bool TfrmNavPage::eventFilter(QObject *watched, QEvent *event)
{
    // An object without the property yields an invalid QVariant and falls through to the base
    // filter.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        watched->property(ChildProperty).isValid()) {
        ChildClick(watched->property(ChildProperty).toInt());
        return true;
    }
    return TfrmRegMainPage::eventFilter(watched, event);
}
