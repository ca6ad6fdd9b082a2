/*
 * Keeps one running sender per mail task. GetSender returns the registered one or makes it, and
 * the finish callback leads back to RemoveSender, which takes the entry out of the same list.
 */
#include "TMailBatchHd.h"

std::shared_ptr<TmhMailBatchSend> TMailBatchHd::GetSender(const QString &mailTaskId)
{
    for (const auto &entry : m_list)
        if (entry.first.compare(mailTaskId, Qt::CaseInsensitive) == 0)
            return entry.second;
    auto sender = std::make_shared<TmhMailBatchSend>(&m_list, mailTaskId);
    // The callback holds a bare pointer to this object, so the object must outlive its senders.
    sender->SetOnFinished([this](TmhMailBatchSend *s) { RemoveSender(s); });
    m_list.append(qMakePair(mailTaskId, sender));
    return sender;
}

void TMailBatchHd::RemoveSender(TmhMailBatchSend *sender)
{
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list.at(i).second.get() == sender) {
            m_list.removeAt(i);
            return;
        }
}
