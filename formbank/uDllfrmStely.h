#pragma once

#include "mhExport.h"

#include <QWidget>

// The look of the library's controls, as the host program chooses it: a kind (0 flat, 1 standard, 2 ultra
// flat, 3 Office 11) or the platform's native style.
struct TDllLookKind {
    int Kind = 1;
    bool NativeStyle = true;
};

// The hidden window through which a host sets that look: message WM_FRM_LOOKKIND (1127) with the choice in
// the low byte of wParam: 0-3 set the kind and leave the native style, 4 the native style (the kind stays),
// anything else only leaves the native style. The window is never shown.
class MH_EXPORT TDllfrmStely : public QWidget
{
    Q_OBJECT
public:
    static constexpr int WM_FRM_LOOKKIND = 1127;

    explicit TDllfrmStely(QWidget *parent = nullptr);

    TDllLookKind DllfrmLookKind;

protected:
    bool event(QEvent *e) override;

private:
    void apply();
    QString m_nativeStyle;
};
