#pragma once
// The REST records of the service layer: request bodies and queries, and the answers read from
// response bodies.

#include "qz/protocol/api_channel_requests.hpp"
#include "qz/protocol/api_message_requests.hpp"
#include "qz/protocol/api_query.hpp"
#include "qz/protocol/api_requests.hpp"
#include "qz/protocol/api_responses.hpp"
