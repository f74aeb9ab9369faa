// A task may end as soon as it has taken its reply: whoever replied must not touch the task
// record after the message is in its port. The ThreadSanitizer build sees such a touch within
// a couple of rounds; in the other builds a round shows it only if the task ends in the gap.
#include <gtest/gtest.h>

#include <thread>

#include "platform/exec.h"

namespace {

TEST(ExecReplies, ATaskCanEndAsSoonAsItHasTakenItsReply) {
    MsgPort* requests = IExec->CreateMsgPort();
    for (int i = 0; i < 200; ++i) {
        std::thread shortLived([requests] {
            MsgPort* replies = IExec->CreateMsgPort();
            Message message{};
            message.mn_ReplyPort = replies;
            IExec->PutMsg(requests, &message);
            IExec->WaitPort(replies);
            EXPECT_EQ(IExec->GetMsg(replies), &message);
            IExec->DeleteMsgPort(replies);
        });
        IExec->WaitPort(requests);
        IExec->ReplyMsg(IExec->GetMsg(requests));
        shortLived.join();
    }
    IExec->DeleteMsgPort(requests);
}

}  // namespace
