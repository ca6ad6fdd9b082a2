#pragma once

#include <QDialog>

// The first-use guide, shown once before the first login.
class TfrmPersonTeacher : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPersonTeacher(QWidget *owner = nullptr);
};
