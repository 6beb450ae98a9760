// The channel, command and bot records, by the names `record` and `arg` take.
#include "qz/protocol/models/channel.hpp"
#include "records.hpp"

namespace qz::probe {
namespace {

using namespace qz::protocol;

// The quoted name is what a user types after record or arg. It is matched exactly, including case,
// and must not be used by another file, because the type table keeps one entry per name.
const RecordRegistrar<Channel> channel{"Channel"};
// A vector has no record name of its own, so list forms are registered separately, with List added
// to the element's name.
const RecordRegistrar<std::vector<Channel>> channel_list{"ChannelList"};
const RecordRegistrar<ChannelKind> channel_kind{"ChannelKind"};
const RecordRegistrar<ChannelMembership> channel_membership{"ChannelMembership"};
const RecordRegistrar<ChannelCategory> channel_category{"ChannelCategory"};
const RecordRegistrar<std::vector<ChannelCategory>> channel_category_list{"ChannelCategoryList"};
const RecordRegistrar<SidebarSection> sidebar_section{"SidebarSection"};
const RecordRegistrar<std::vector<SidebarSection>> sidebar_section_list{"SidebarSectionList"};
const RecordRegistrar<SlashCommand> slash_command{"SlashCommand"};
const RecordRegistrar<std::vector<SlashCommand>> slash_command_list{"SlashCommandList"};
// Registered in their own right, so these can be read alone, without a whole SlashCommand around
// them.
const RecordRegistrar<CommandOption> command_option{"CommandOption"};
const RecordRegistrar<CommandChoice> command_choice{"CommandChoice"};
const RecordRegistrar<CommandOptionType> command_option_type{"CommandOptionType"};
const RecordRegistrar<VoiceParticipant> voice_participant{"VoiceParticipant"};
const RecordRegistrar<std::vector<VoiceParticipant>> voice_participant_list{"VoiceParticipantList"};
const RecordRegistrar<ChannelModeration> channel_moderation{"ChannelModeration"};
const RecordRegistrar<std::vector<ChannelModeration>> channel_moderation_list{"ChannelModerationList"};
// Has only the single form in this group, unlike its neighbours.
const RecordRegistrar<VoiceBlock> voice_block{"VoiceBlock"};
const RecordRegistrar<Webhook> webhook{"Webhook"};
const RecordRegistrar<std::vector<Webhook>> webhook_list{"WebhookList"};

} // namespace
} // namespace qz::probe
