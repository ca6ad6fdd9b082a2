#pragma once

#include "mhExport.h"
#include "uDocHd.h"

#include <QDialog>
#include <QDomDocument>
#include <QDomElement>
#include <QList>

class QComboBox;
class QFrame;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// "选择文件": picks one stored document across the user's folders, others' restricted documents, documents
// shared with departments and the public folders, the way a file-open dialog picks a file. TDocChooser
// decides what each area lists.
class MH_EXPORT TfrmSelDoc : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelDoc(QWidget *owner);
    ~TfrmSelDoc() override;

    // After OK: the chosen document's id.
    QString SelectedId;

    QToolButton *btnMyDoc;
    QToolButton *btnLimite;
    QToolButton *btnDep;
    QToolButton *btnCorp;
    QLineEdit *cxpdtDir;
    QToolButton *btnLookIn;
    QFrame *pnlLookIn;
    QTreeWidget *tvDir;
    QToolButton *btnPreDir;
    QToolButton *btnParentDir;
    QToolButton *btnLvType;
    QMenu *pmViewType;
    QStackedWidget *pnlViews;
    QListView *lvDoc;
    QTreeView *lvDocReport;
    QMenu *pmDoc;
    QComboBox *cbbFileName;
    QComboBox *cbbFileExt;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QStandardItemModel *DocModel;

    // The area shown (0 to 3) and its folder (null: none; the root element: the top of the area).
    int Area() const { return m_area; }
    QDomElement Folder() const { return m_folder; }

    void FormShow();
    void btnRootClick(int area);
    void OpenFolder(QDomElement folder, int area);
    void btnPreDirClick();
    void btnParentDirClick();
    // 0 icons, 1 list, 2 details.
    void PmLvTypeClick(int view);
    void btnOkClick();
    void cbbFileExtPropertiesChange();
    void cxpdtDirPropertiesInitPopup();
    void tvDirClick(QTreeWidgetItem *node);
    void lvDocClick(const QModelIndex &index);
    void lvDocDblClick(const QModelIndex &index);
    void mniDocProClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTreeWidgetItem *LoadPopDir(const QDomElement &folder, QTreeWidgetItem *areaRoot);
    void ListSubFolders();
    void ListDocuments();

    TDocHd m_docHd;
    QDomDocument m_roots[4];
    QDomElement m_folder;
    int m_area = 0;
    QDomElement m_prevFolder;
    int m_prevArea = 0;
    bool m_shownFolder = false;
    bool m_shown = false;
    // The folders listed, by the FolderRole of their items.
    QList<QDomElement> m_listedFolders;
    QList<QDomElement> m_popupFolders;
};
