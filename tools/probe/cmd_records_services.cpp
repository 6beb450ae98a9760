// Service records for `qz-probe record` and `qz-probe arg`, and `qz-probe qr-poll`.
#include "probe.hpp"
#include "qz/protocol/ai.hpp"
#include "qz/protocol/api.hpp"
#include "qz/protocol/calendar.hpp"
#include "qz/protocol/transfer.hpp"
#include "records.hpp"

#include <iostream>

namespace qz::probe {
namespace {

using namespace qz::protocol;

// Requests.
const RecordRegistrar<api::LoginRequest> login_request{"LoginRequest"};
// Registering a type builds its stdin readers, its argument reader and its writer, so a request
// has to support reading as well as writing or this file does not compile.
const RecordRegistrar<api::CreateUserRequest> create_user_request{"CreateUserRequest"};
const RecordRegistrar<api::UpdateUserRequest> update_user_request{"UpdateUserRequest"};
const RecordRegistrar<api::SetUserRolesRequest> set_user_roles_request{"SetUserRolesRequest"};
const RecordRegistrar<api::CreateBotRequest> create_bot_request{"CreateBotRequest"};
// The registered name leaves out the namespace: api::CreateRoleRequest is looked up as
// CreateRoleRequest. Types with the same name in two namespaces would therefore need different
// quoted names.
const RecordRegistrar<api::CreateRoleRequest> create_role_request{"CreateRoleRequest"};
const RecordRegistrar<api::UpdateRoleRequest> update_role_request{"UpdateRoleRequest"};
const RecordRegistrar<api::CreateChannelRequest> create_channel_request{"CreateChannelRequest"};
const RecordRegistrar<api::UpdateChannelRequest> update_channel_request{"UpdateChannelRequest"};
const RecordRegistrar<api::CreateMessageRequest> create_message_request{"CreateMessageRequest"};
const RecordRegistrar<api::UpdateMessageRequest> update_message_request{"UpdateMessageRequest"};
const RecordRegistrar<api::CreateWebhookRequest> create_webhook_request{"CreateWebhookRequest"};
const RecordRegistrar<api::SetOverwriteRequest> set_overwrite_request{"SetOverwriteRequest"};
const RecordRegistrar<api::OpenDmRequest> open_dm_request{"OpenDmRequest"};

// Answers.
const RecordRegistrar<api::ClientConfig> client_config{"ClientConfig"};
// What `record` prints for an answer is written from the decoded value, not echoed from the input,
// so comparing the two shows what the C++ type keeps.
const RecordRegistrar<api::IceServer> ice_server{"IceServer"};
const RecordRegistrar<api::P2pRelay> p2p_relay{"P2pRelay"};
const RecordRegistrar<api::LoginResponse> login_response{"LoginResponse"};
const RecordRegistrar<api::QrLogin> qr_login{"QrLogin"};
const RecordRegistrar<api::VoiceJoinResponse> voice_join_response{"VoiceJoinResponse"};
// The request and the answer of one call are separate types with separate entries;
// CreateBotRequest above does not cover this one.
const RecordRegistrar<api::CreateBotResponse> create_bot_response{"CreateBotResponse"};
const RecordRegistrar<api::ErrorBody> error_body{"ErrorBody"};

// AI and calendar.
const RecordRegistrar<ai::AiSuggestion> ai_suggestion{"AiSuggestion"};
// The kind has its own entry, so one value can be tried alone, without building a whole
// AiSuggestion around it.
const RecordRegistrar<ai::AiSuggestionKind> ai_suggestion_kind{"AiSuggestionKind"};
const RecordRegistrar<ai::VoiceNote> voice_note{"VoiceNote"};
const RecordRegistrar<ai::VoiceNoteStatus> voice_note_status{"VoiceNoteStatus"};
const RecordRegistrar<ai::VoiceNoteSpeaker> voice_note_speaker{"VoiceNoteSpeaker"};
const RecordRegistrar<ai::VoiceNoteLine> voice_note_line{"VoiceNoteLine"};
const RecordRegistrar<calendar::Task> task{"Task"};
const RecordRegistrar<calendar::TaskStatus> task_status{"TaskStatus"};
const RecordRegistrar<calendar::GtdProject> gtd_project{"GtdProject"};
const RecordRegistrar<calendar::ProjectStatus> project_status{"ProjectStatus"};

// Transfers.
const RecordRegistrar<transfer::TransferEvent> transfer_event{"TransferEvent"};
// As with the kinds and statuses above, these entries let a single transfer value be read and
// written back outside a TransferEvent.
const RecordRegistrar<transfer::TransferMode> transfer_mode{"TransferMode"};
const RecordRegistrar<transfer::TransferRoute> transfer_route{"TransferRoute"};
const RecordRegistrar<transfer::TransferDirection> transfer_direction{"TransferDirection"};

// The QR poll's answer: "null" while approval is pending, else the sign-in answer written back.
const Registrar qr_poll{"qr-poll",
                        "— reads stdin as the QR poll's answer body, prints null or the sign-in "
                        "answer",
                        [](Args args) {
                            // The check comes before read_stdin, so a stray argument ends with
                            // exit code 2 instead of waiting for input.
                            if (!args.empty())
                                return usage("qr-poll");
                            // from_bytes is also what `record` uses for its bytes input, so the
                            // body is read here as a whole response.
                            auto got = json::from_bytes<api::QrPollResponse>(read_stdin());
                            // A body that cannot be read prints an ERR line and returns 1, which
                            // keeps it distinct from a pending poll, printed as null with exit
                            // code 0.
                            if (!got)
                                return fail(got.error().to_string());
                            std::cout << json::to_json(*got) << '\n';
                            return int{kOk};
                        }};

} // namespace
} // namespace qz::probe
