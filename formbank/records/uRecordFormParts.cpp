/*
 * Small helpers for record forms: two build a label and a box with its button, two read a flag or
 * an opener's value and give false or empty text when it is missing.
 */
#include "uRecordFormParts.h"

#include "mhDataSet.h"
#include "umhInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

QLabel *FieldLabel(QWidget *parent, const char *field)
{
    auto *label = new QLabel(QString::fromLatin1(field), parent);
    label->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(field));
    label->setProperty("mhTag", 1);
    return label;
}

// Both widgets belong to parent at once, while the row has no owner until the caller adds it to a
// layout.
QHBoxLayout *PickerRow(QWidget *parent, QLineEdit *&box, QToolButton *&button)
{
    auto *row = new QHBoxLayout;
    box = new QLineEdit(parent);
    box->setReadOnly(true);
    button = new QToolButton(parent);
    button->setText(QStringLiteral("..."));
    row->addWidget(box, 1);
    row->addWidget(button);
    return row;
}

bool RowFlag(const TClientDataSet &row, const char *field)
{
    const QString name = QString::fromLatin1(field);
    // The column is looked up before it is read. Null and non-numeric text convert to 0 and so
    // count as false.
    return !row.IsEmpty() && row.FieldIndex(name) >= 0 && row.FieldValue(name).toInt() == 1;
}

QString InitValueText(const TParameList *values, const char *name)
{
    const TParame *item = values ? values->FindParam(QString::fromLatin1(name)) : nullptr;
    return item ? item->Value().toString() : QString();
}
