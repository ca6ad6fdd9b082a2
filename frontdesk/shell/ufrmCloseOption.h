#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QRadioButton;
class TIniFile;

// "关闭提示": whether closing the main window hides it or ends the program. It starts from the stored
// [AppOption] CloseType; OK stores the choice there and, with "不再提醒", [AppOption] CloseQuery = false.
class TfrmCloseOption : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCloseOption(TIniFile &ini, QWidget *owner = nullptr);

    QRadioButton *rbHide, *rbClose;
    QCheckBox *chkbxCloseQuery;
    // 0 hide, 1 exit; set by OK.
    quint8 Choice = 0;

private:
    void accept() override;
    TIniFile &m_ini;
};

// What closing the main window does: 0 hide, 1 exit, another value nothing; nullopt when the user cancelled
// the prompt. With [AppOption] CloseQuery (default true) Prompt asks, else [AppOption] CloseType decides.
std::optional<int> CloseChoice(const TIniFile &ini, const std::function<std::optional<int>()> &prompt);
