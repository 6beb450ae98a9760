#pragma once
// The wire records of identity, content and channels.

#include "qz/protocol/models/content.hpp"
#include "qz/protocol/models/identity.hpp"
#include "qz/protocol/models/channel.hpp"
