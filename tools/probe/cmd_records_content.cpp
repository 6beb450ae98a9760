// The message and content records, so that their JSON forms can be checked from the shell.
#include "qz/protocol/models/content.hpp"
#include "records.hpp"

#include <vector>

namespace qz::probe {
namespace {

using namespace qz::protocol;

// Registration happens in the constructor during static initialisation, so the object does its
// work by existing and nothing here reads it again. The quoted text, not the variable name, is the
// lookup key.
const RecordRegistrar<Message> message{"Message"};
// A list needs an entry of its own, because each entry's readers are built for one exact C++ type:
// "Message" reads a single message and "MessageList" reads the whole vector.
const RecordRegistrar<std::vector<Message>> message_list{"MessageList"};
const RecordRegistrar<MessageAuthor> message_author{"MessageAuthor"};
const RecordRegistrar<ReplyPreview> reply_preview{"ReplyPreview"};
const RecordRegistrar<ForwardedFrom> forwarded_from{"ForwardedFrom"};
const RecordRegistrar<MessageDeletion> message_deletion{"MessageDeletion"};
const RecordRegistrar<ThreadSummary> thread_summary{"ThreadSummary"};
const RecordRegistrar<CommandInvocation> command_invocation{"CommandInvocation"};
const RecordRegistrar<Attachment> attachment{"Attachment"};
const RecordRegistrar<AttachmentRetention> attachment_retention{"AttachmentRetention"};
const RecordRegistrar<P2pFile> p2p_file{"P2pFile"};
const RecordRegistrar<Embed> embed{"Embed"};
const RecordRegistrar<EmbedField> embed_field{"EmbedField"};
const RecordRegistrar<Reaction> reaction{"Reaction"};
const RecordRegistrar<Button> button{"Button"};
// Registered by itself, the type can be checked as a top-level JSON value, without an enclosing
// record.
const RecordRegistrar<ButtonStyle> button_style{"ButtonStyle"};
const RecordRegistrar<ChatTool> chat_tool{"ChatTool"};
const RecordRegistrar<SavedItem> saved_item{"SavedItem"};
const RecordRegistrar<ScheduledMessage> scheduled_message{"ScheduledMessage"};

} // namespace
} // namespace qz::probe
