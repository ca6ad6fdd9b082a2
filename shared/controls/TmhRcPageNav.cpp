#include "TmhRcPageNav.h"

#include "TmhSpinEdit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

namespace
{

void setLinkLook(QLabel *link, bool hot)
{
    QFont f = link->font();
    f.setUnderline(hot);
    link->setFont(f);
    QPalette p = link->palette();
    const QColor c = hot ? QColor(Qt::blue) : QColor(Qt::black);
    p.setColor(QPalette::Active, QPalette::WindowText, c);
    p.setColor(QPalette::Inactive, QPalette::WindowText, c);
    link->setPalette(p);
}

} // namespace

TmhRcPageNav::TmhRcPageNav(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(21);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 0, 0);
    row->setSpacing(0);

    m_lblTotal = new QLabel(QStringLiteral("共有0条记录"), this);
    m_lblTotal->setObjectName(QStringLiteral("lblTotal"));
    row->addWidget(m_lblTotal);
    row->addStretch();

    m_lnkFirst = addLink(QStringLiteral("首页"), "lnkFirst");
    row->addWidget(m_lnkFirst);
    row->addSpacing(5);
    m_lnkPrior = addLink(QStringLiteral("<上页"), "lnkPrior");
    row->addWidget(m_lnkPrior);
    row->addSpacing(5);
    m_lnkNext = addLink(QStringLiteral("下页>"), "lnkNext");
    row->addWidget(m_lnkNext);
    row->addSpacing(5);
    m_lnkLast = addLink(QStringLiteral("末页"), "lnkLast");
    row->addWidget(m_lnkLast);
    row->addSpacing(10);

    m_lblPage = new QLabel(QStringLiteral("第999页/共999页"), this);
    m_lblPage->setObjectName(QStringLiteral("lblPage"));
    m_lblPage->setAlignment(Qt::AlignCenter);
    row->addWidget(m_lblPage);
    row->addSpacing(10);

    m_lnkJump = addLink(QStringLiteral("跳转至第"), "lnkJump");
    row->addWidget(m_lnkJump);
    row->addSpacing(5);

    m_edtJump = new TmhSpinEdit(this);
    m_edtJump->setObjectName(QStringLiteral("edtJump"));
    m_edtJump->setText(QStringLiteral("1"));
    m_edtJump->setFixedWidth(30);
    row->addWidget(m_edtJump);
    connect(m_edtJump, &TmhSpinEdit::OnKeyDown, this, &TmhRcPageNav::jumpKeyDown);
    // The box corrects its number when it is left, before it says so: what the user typed is noted here.
    connect(m_edtJump, &QLineEdit::textEdited, this, [this] { m_jumpTyped = true; });
    connect(m_edtJump, &TmhSpinEdit::OnExit, this, [this] {
        // Disabling the focused box moves the focus away; the user has not left it. A box left as it was
        // (after Enter, or after the links moved on) must not take the list back to its page.
        if (m_edtJump->isEnabled() && m_jumpTyped)
            Jump();
    });

    m_lblPageUnit = new QLabel(QStringLiteral(" 页  "), this);
    m_lblPageUnit->setObjectName(QStringLiteral("lblPageUnit"));
    m_lblPageUnit->setFixedWidth(30);
    row->addWidget(m_lblPageUnit);
}

TmhRcPageNav::~TmhRcPageNav()
{
    // The box loses its focus while the children go, after this object has stopped being a pager.
    disconnect(m_edtJump, nullptr, this, nullptr);
}

QLabel *TmhRcPageNav::addLink(const QString &text, const char *name)
{
    auto *link = new QLabel(text, this);
    link->setObjectName(QLatin1String(name));
    link->setCursor(Qt::PointingHandCursor);
    link->setAlignment(Qt::AlignVCenter);
    link->installEventFilter(this);
    return link;
}

bool TmhRcPageNav::eventFilter(QObject *watched, QEvent *event)
{
    auto *link = qobject_cast<QLabel *>(watched);
    if (!link || link == m_lblTotal || link == m_lblPage || link == m_lblPageUnit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        if (link->isEnabled())
            setLinkLook(link, true);
        break;
    case QEvent::Leave:
        setLinkLook(link, false);
        break;
    case QEvent::MouseButtonPress:
        // Filters see events before the widget drops them for being disabled.
        if (link->isEnabled())
            Navigate(link);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

int TmhRcPageNav::pagesFor(int total) const
{
    // Without a page size (the setting may be missing: -1) every record is on one page.
    if (total <= 0 || m_pageRcCount <= 0)
        return 1;
    return int((qint64(total) + m_pageRcCount - 1) / m_pageRcCount);
}

void TmhRcPageNav::SetRecordCount(int total, int page)
{
    m_totalRecord = total;
    m_pageCount = pagesFor(total);
    m_pageIndex = qMin(page, m_pageCount);
    showPageLabel();
    m_lblTotal->setText(QStringLiteral(" 共有%1条记录").arg(total));
    m_edtJump->SetMinValue(1);
    m_edtJump->SetMaxValue(m_pageCount);
    Refresh();
}

void TmhRcPageNav::ShowLastPage(int total)
{
    SetRecordCount(total, pagesFor(total));
}

void TmhRcPageNav::showPageLabel()
{
    m_lblPage->setText(QStringLiteral("第%1页/共%2页").arg(m_pageIndex).arg(m_pageCount));
}

void TmhRcPageNav::Refresh()
{
    m_pageIndex = qBound(1, m_pageIndex, m_pageCount);
    const bool back = m_pageCount > 1 && m_pageIndex > 1;
    const bool forward = m_pageCount > 1 && m_pageIndex < m_pageCount;
    m_lnkFirst->setEnabled(back);
    m_lnkPrior->setEnabled(back);
    m_lnkLast->setEnabled(forward);
    m_lnkNext->setEnabled(forward);
    m_edtJump->setEnabled(back || forward);
    showPageLabel();
    emit OnPageIndexChange(this);
}

void TmhRcPageNav::Navigate(QLabel *link)
{
    if (link == m_lnkJump) {
        Jump();
        return;
    }
    if (link == m_lnkFirst)
        m_pageIndex = 1;
    else if (link == m_lnkPrior && m_pageIndex > 1)
        --m_pageIndex;
    else if (link == m_lnkNext)
        ++m_pageIndex;
    else if (link == m_lnkLast)
        m_pageIndex = m_pageCount;
    Refresh();
}

void TmhRcPageNav::Jump()
{
    // Digits too many for a number are beyond the last page; anything else that is no number is page 1.
    const std::optional<QVariant> typed = m_edtJump->TextNumber();
    const QString text = m_edtJump->text().trimmed();
    int page = typed ? typed->toInt() : 1;
    if (!typed && !text.isEmpty() &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        page = m_pageCount;
    const int clamped = qMax(1, qMin(page, m_pageCount));
    // A box whose text is not the page the list goes to shows that page; an empty one stays empty.
    if (clamped != page || (!typed && !text.isEmpty()))
        m_edtJump->SetValue(clamped);
    m_jumpTyped = false;
    page = clamped;
    m_pageIndex = page;
    Refresh();
}

void TmhRcPageNav::jumpKeyDown(TmhSpinEdit *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter is no character of a number: it jumps and goes no further.
        key = 0;
        Jump();
    }
}
