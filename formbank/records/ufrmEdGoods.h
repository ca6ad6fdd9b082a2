#pragma once

#include "mhExport.h"
#include "uGoodsPicture.h"
#include "uGoodsUnits.h"
#include "ufrmCustomEdBase.h"

#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class TmhCurrencyEdit;

// The goods editor: its designed basic page with the goods type, the provider and a picture, and its units
// with their prices. Units and picture are saved with the goods row; a user without the right to see
// purchase prices never gets them (nor the provider) into the form of a stored goods.
class MH_EXPORT TfrmEdGoods : public TfrmCustomEdBase
{
    Q_OBJECT
public:
    static const QString GoodsSheetID;
    static const QString ProviderSheetID;

    explicit TfrmEdGoods(QWidget *owner = nullptr);

    QWidget *pgTabGoodsPro = nullptr;
    QLabel *img1 = nullptr;
    TCustomEdCtrItemPnl *edtCode = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtUnitage = nullptr;
    TmhCurrencyEdit *crdtStandardRate = nullptr;
    QLineEdit *edtSpec = nullptr;
    QLineEdit *cxpdtType = nullptr;
    QToolButton *cxpdtTypeButton = nullptr;
    QTreeWidget *lstType = nullptr;
    QLineEdit *edtInvoiceGoodsName = nullptr;
    TmhCurrencyEdit *crdtPurRate = nullptr;
    TmhCurrencyEdit *crdtMinRate = nullptr;
    TmhCurrencyEdit *crdtMaxRate = nullptr;
    QCheckBox *chkbxforcibly = nullptr;
    QCheckBox *chkbxReadOnly = nullptr;
    QCheckBox *chkbxActived = nullptr;
    QCheckBox *chkbxRateCheck = nullptr;
    QLineEdit *btnEdtProvider = nullptr;
    QToolButton *btnProvider = nullptr;
    TmhCurrencyEdit *crdtMinStor = nullptr;
    TmhCurrencyEdit *crdtMaxStor = nullptr;
    QWidget *pgTabUnitageItem = nullptr;
    QTableWidget *gridTvUnit = nullptr;
    QAction *actNewUnitItem = nullptr;
    QAction *actEditUnitItem = nullptr;
    QAction *actUpdateImg = nullptr;
    QAction *actShowImg = nullptr;

    // Columns of gridTvUnit.
    enum { GvColDef = 0, GvColName, GvColBaseUnit, GvColConverNum, GvColStandardRate, GvColPuchRate };

    const TGoodsUnits &Units() const { return m_units; }
    const TGoodsPicture &Picture() const { return *m_picture; }
    bool PurchaseMasked() const { return m_masked; }

    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    bool ValidateRecord() override;
    void CanSave(bool &allowed) override;
    void BeforeNewPost() override;
    void BeforeUpdatePost() override;
    void AfterSave() override;

    void actNewUnitItemExecute();
    void actEditUnitItemExecute();
    void actUpdateImgExecute();
    void actShowImgExecute();
    void btnEdtProviderPropertiesButtonClick();
    void cxpdtTypePropertiesCloseUp();
    void edtUnitagePropertiesEditValueChanged();
    void GvColDefPropertiesEditValueChanged(int row);
    void LoadGoodsTypes();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowUnits();
    // Picks the file as the new picture; false, with the reason shown, when it cannot be one.
    bool ChoosePicture(const QString &path);
    void CollectGoodsValues();
    void showPicture(const QString &path);
    void mask(TmhCurrencyEdit *edit);

    TGoodsUnits m_units;
    std::unique_ptr<TGoodsPicture> m_picture;
    QString m_typeId;
    QString m_typeName;
    QString m_providerId;
    QString m_providerName;
    QFrame *m_typePopup = nullptr;
    bool m_masked = false;
    bool m_typesLoaded = false;
};
