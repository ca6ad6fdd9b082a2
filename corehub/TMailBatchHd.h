#pragma once

#include "TmhMailBatchSend.h"

#include <QString>
#include <memory>

// The running mail-task senders of the process, keyed by mail task ID. Used on the main thread only.
class TMailBatchHd
{
public:
    // The running sender of the task, made and registered when missing; a failed construction raises and
    // leaves the list as it was.
    std::shared_ptr<TmhMailBatchSend> GetSender(const QString &mailTaskId);
    // Drops the sender's entry; the sender is freed once no caller holds it any more.
    void RemoveSender(TmhMailBatchSend *sender);

    TMailSenderList &List() { return m_list; }

private:
    TMailSenderList m_list;
};
