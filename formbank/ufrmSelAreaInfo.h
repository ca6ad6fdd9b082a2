#pragma once

#include "uAreaLists.h"
#include "uDllfrmDlgBase.h"

#include <QString>

class QComboBox;
class QListWidget;
class QPushButton;

// "选择区域信息": an area from the combo ("全部" lists every province), a province of it and a city of the
// province. After OK the three names; a level without a choice gives an empty text. Its buttons edit the
// lists.
class MH_EXPORT TfrmSelAreaInfo : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    TfrmSelAreaInfo(QWidget *owner, std::shared_ptr<IDBExec> exec);

    QString AreaText;
    QString ProvinceText;
    QString CityText;

    QComboBox *cbbArea = nullptr;
    QListWidget *lstProvince = nullptr;
    QListWidget *lstCity = nullptr;
    QPushButton *btnEdArea = nullptr;
    QPushButton *btnEdProvince = nullptr;
    QPushButton *btnEdCity = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void btnOkBaseClick() override;

private:
    void LoadAreas();
    void LoadProvinces(const QString &areaId);
    void LoadCities();
    void cbbAreaPropertiesChange();
    void lstProvinceClick();
    // Edits one level (0 areas, 1 provinces, 2 the cities of the chosen province), then reads it again.
    void btnEdAreaInfoClick(int kind);

    std::shared_ptr<IDBExec> m_exec;
    TAreaLists m_lists;
    QList<TAreaItem> m_areas;
    bool m_loaded = false;
};
