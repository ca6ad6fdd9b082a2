/*
 * Lets the user pick an area, a province and a city from three linked lists and returns their
 * names when OK is pressed. A change flows downwards: the combo box refills the provinces, and the
 * current province refills the cities. The combo box and the province list are refilled with their
 * signals blocked, so the code that refills them has to reload the level below itself. The edit
 * buttons open a modal editor for one level and then reread that level and what lies under it.
 */
#include "ufrmSelAreaInfo.h"

#include "mhModal.h"
#include "mhMsgBox.h"
#include "ufrmEdAreaInfo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

constexpr int IdRole = Qt::UserRole;
constexpr int ParentRole = Qt::UserRole + 1;

void fill(QListWidget *list, const QList<TAreaItem> &items)
{
    list->clear();
    for (const TAreaItem &i : items) {
        auto *line = new QListWidgetItem(i.Name, list);
        line->setData(IdRole, i.ID);
        line->setData(ParentRole, i.ParentID);
    }
    // Selects the first row so that there is a current item to read the next level from; an empty
    // list has none.
    if (list->count() > 0)
        list->setCurrentRow(0);
}

} // namespace

TfrmSelAreaInfo::TfrmSelAreaInfo(QWidget *owner, std::shared_ptr<IDBExec> exec)
    : TDllfrmDlgBase(owner), m_exec(exec), m_lists(std::move(exec))
{
    setWindowTitle(QStringLiteral("选择区域信息"));
    resize(420, 360);
    auto *layout = new QVBoxLayout(pnlCtrBase);
    auto *top = new QHBoxLayout();
    top->addWidget(new QLabel(QStringLiteral("区域"), pnlCtrBase));
    cbbArea = new QComboBox(pnlCtrBase);
    top->addWidget(cbbArea, 1);
    layout->addLayout(top);
    auto *lists = new QHBoxLayout();
    lstProvince = new QListWidget(pnlCtrBase);
    lstCity = new QListWidget(pnlCtrBase);
    lists->addWidget(lstProvince);
    lists->addWidget(lstCity);
    layout->addLayout(lists, 1);
    auto *edits = new QHBoxLayout();
    const auto editButton = [&](const QString &text, int kind) {
        auto *b = new QPushButton(text, pnlCtrBase);
        b->setAutoDefault(false);
        edits->addWidget(b);
        // kind is captured by value because the handler outlives this constructor call.
        connect(b, &QPushButton::clicked, this,
                [this, kind] { RunShowingErrors(this, [this, kind] { btnEdAreaInfoClick(kind); }); });
        return b;
    };
    btnEdArea = editButton(QStringLiteral("编辑区域"), 0);
    btnEdProvince = editButton(QStringLiteral("编辑省份"), 1);
    btnEdCity = editButton(QStringLiteral("编辑城市"), 2);
    edits->addStretch(1);
    layout->addLayout(edits);
    connect(cbbArea, &QComboBox::currentIndexChanged, this,
            [this] { RunShowingErrors(this, [this] { cbbAreaPropertiesChange(); }); });
    connect(lstProvince, &QListWidget::currentRowChanged, this,
            [this] { RunShowingErrors(this, [this] { lstProvinceClick(); }); });
}

void TfrmSelAreaInfo::showEvent(QShowEvent *event)
{
    TDllfrmDlgBase::showEvent(event);
    if (m_loaded)
        return;
    // Set before loading, so a load that fails is not tried again at the next show.
    m_loaded = true;
    RunShowingErrors(this, [this] {
        LoadAreas();
        cbbArea->setCurrentIndex(0);
        // Called directly because the filled combo box already stands at index 0, so setting 0
        // again emits no change signal.
        cbbAreaPropertiesChange();
    });
}

void TfrmSelAreaInfo::LoadAreas()
{
    m_areas = m_lists.Areas();
    const QSignalBlocker quiet(cbbArea);
    cbbArea->clear();
    cbbArea->addItem(QStringLiteral("全部"), QString());
    for (const TAreaItem &a : m_areas)
        cbbArea->addItem(a.Name, a.ID);
}

void TfrmSelAreaInfo::LoadProvinces(const QString &areaId)
{
    const QSignalBlocker quiet(lstProvince);
    fill(lstProvince, m_lists.Provinces(areaId));
}

void TfrmSelAreaInfo::LoadCities()
{
    const QListWidgetItem *province = lstProvince->currentItem();
    // An area without provinces leaves no current row, and the cities of the previous province
    // must go.
    if (!province) {
        lstCity->clear();
        return;
    }
    fill(lstCity, m_lists.Cities(province->data(IdRole).toString()));
}

void TfrmSelAreaInfo::cbbAreaPropertiesChange()
{
    LoadProvinces(cbbArea->currentData().toString());
    lstProvinceClick();
}

void TfrmSelAreaInfo::lstProvinceClick()
{
    LoadCities();
}

void TfrmSelAreaInfo::btnEdAreaInfoClick(int kind)
{
    const QListWidgetItem *province = lstProvince->currentItem();
    // Only the city editor needs a province; the other two kinds get empty texts when none is
    // selected.
    if (kind == 2 && !province) {
        ShowMsgBox(this, QStringLiteral("请先选择省份"), mkInfo);
        return;
    }
    TfrmEdAreaInfo editor(this, m_exec);
    editor.Init(kind, province ? province->text() : QString(),
                province ? province->data(IdRole).toString() : QString());
    // Deletions are done at once, so the lists are read again however the editor was closed.
    ExecModal(&editor);
    if (kind == 0) {
        const QString chosen = cbbArea->currentData().toString();
        LoadAreas();
        // An area deleted in the editor gives -1 from findData, which becomes 0, the "全部" entry.
        // An unchanged index emits no signal, hence the direct call after it.
        cbbArea->setCurrentIndex(qMax(0, cbbArea->findData(chosen)));
        cbbAreaPropertiesChange();
    } else if (kind == 1) {
        cbbAreaPropertiesChange();
    } else {
        LoadCities();
    }
}

void TfrmSelAreaInfo::btnOkBaseClick()
{
    const QListWidgetItem *province = lstProvince->currentItem();
    const QListWidgetItem *city = lstCity->currentItem();
    AreaText = cbbArea->currentIndex() > 0 ? cbbArea->currentText() : QString();
    // Under "全部" a record gets the chosen province's own area, never the word "全部".
    if (cbbArea->currentIndex() <= 0 && province) {
        const QString areaId = province->data(ParentRole).toString();
        // m_areas was read along with the combo box; if no area in it has the parent ID, AreaText
        // stays empty.
        for (const TAreaItem &a : m_areas)
            if (a.ID.compare(areaId, Qt::CaseInsensitive) == 0)
                AreaText = a.Name;
    }
    ProvinceText = province ? province->text() : QString();
    CityText = city ? city->text() : QString();
    accept();
}
