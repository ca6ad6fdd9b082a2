/*
 * Edits the list of phrases stored under one key of an XML document that belongs to a user and a
 * sheet. The constructor reads the document and hands the captions to the inherited list editor;
 * OK rewrites that key in a copy and saves the whole document in scrambled form.
 */
#include "ufrmEdPhrase.h"

#include "ISessionServices.h"
#include "mhGbk.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "umhInfo.h"
#include "umhScramble.h"
#include "umhUserMdConfig.h"
#include "umhUtils.h"

TfrmEdPhrasse::TfrmEdPhrasse(QWidget *owner, const QString &mdSheetID, const QString &phraseKey)
    : TfrmEdStrItem(owner), m_mdSheetID(mdSheetID), m_phraseKey(phraseKey)
{
    setObjectName(QStringLiteral("frmEdPhrasse"));
    setWindowTitle(QStringLiteral("常用短语设置"));
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const TClientDataSet row = OpenDataSet(
        *session->DbExec(),
        QStringLiteral("Select Phrase from s_user_md_config where (UserID = :UserID) and "
                       "(MdSheetID = :MdSheetID)"),
        {{QStringLiteral(":UserID"), session->CurrUser().ID}, {QStringLiteral(":MdSheetID"), mdSheetID}});
    // Without a stored row m_doc stays null, which later makes OK start a new document.
    if (!row.IsEmpty())
        LoadXmlFromScrambled(row.AsString(QStringLiteral("Phrase")), m_doc);
    QStringList phrases;
    // Phrases are read in document order whatever their tag names; only the Caption attribute
    // counts.
    if (!m_doc.isNull())
        for (QDomElement p = m_doc.documentElement().firstChildElement(phraseKey).firstChildElement();
             !p.isNull(); p = p.nextSiblingElement())
            phrases << p.attribute(QStringLiteral("Caption"));
    SetItems(phrases);
}

void TfrmEdPhrasse::btnOkBaseClick()
{
    const QStringList phrases = Items();
    // An empty list stores nothing and keeps the dialog open.
    if (phrases.isEmpty())
        return;
    // QDomDocument copies share one tree, so a deep clone is needed to keep m_doc unchanged if the
    // save fails.
    QDomDocument doc =
        m_doc.isNull() ? mhgbk::newXml(QStringLiteral("PhraseXml")) : m_doc.cloneNode(true).toDocument();
    QDomElement root = doc.documentElement();
    QDomElement key = root.firstChildElement(m_phraseKey);
    if (key.isNull())
        key = root.appendChild(doc.createElement(m_phraseKey)).toElement();
    // The old phrases are removed first, or the new ones would be added after them.
    while (key.hasChildNodes())
        key.removeChild(key.firstChild());
    for (int i = 0; i < phrases.size(); ++i) {
        // Tags are numbered afresh by position: three phrases become P_0, P_1 and P_2.
        QDomElement p = doc.createElement(QStringLiteral("P_") + QString::number(i));
        p.setAttribute(QStringLiteral("Caption"), phrases.at(i));
        key.appendChild(p);
    }
    const QString text = SaveXmlToScrambled(doc);
    if (!SaveUserMdConfig(QStringLiteral("Phrase"), SessionServices()->CurrUser().ID, m_mdSheetID, text)) {
        ShowMsgBox(this, QStringLiteral("常用短语保存失败"), mkError);
        return;
    }
    m_doc = doc;
    accept();
}
