#pragma once

#include "ufrmRcPage.h"

class TCustomerPool;

// The customer pool on a record page: a user applies for a record nobody owns ("申请客户"), an approver
// (right 15) approves the application, so the applicant becomes the owner, or rejects it.
class TFrmCustomerSearch : public TfrmRcPage
{
    Q_OBJECT
public:
    explicit TFrmCustomerSearch(QWidget *owner = nullptr);
    ~TFrmCustomerSearch() override;

    QAction *ApplyForCustomer;
    QAction *ApproveRequisition;
    QAction *RejectRequisition;

    void ApplyRights() override;
    void InitPage(const QDomElement &moduleNode, QObject *mainHandle) override;
    void BindActions() override;
    void UpdateActions() override;

protected:
    // The focused row's value of a field; empty without one.
    QString focusedText(const QString &field) const;
    int selectedCount() const;
    std::unique_ptr<TCustomerPool> Pool;

private:
    void apply();
    void decide(bool approve);
};

// The customer pool's owner side: releasing records back to the pool ("释放客户", right 16) and converting
// them into records of the customer sheet ("转为客户", right 18).
class TFrmCustomer : public TFrmCustomerSearch
{
    Q_OBJECT
public:
    explicit TFrmCustomer(QWidget *owner = nullptr);

    QAction *ReleaseCustomer;
    QAction *ConvertToCustomer;

    void ApplyRights() override;
    void BindActions() override;
    void UpdateActions() override;

private:
    void release();
    void convert();
};
