// The payload checks of the data files: which JSON documents each reader accepts. The same rules
// as the pages' checks (pages/common/data-files.ts); both are tested against one case table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "envelope.h"

namespace vantrell::data {

enum class Kind { AutoTopics, TopicGroups, Group, ChannelList, Banners, Update, Source };

// The kind's name on the command line and in the pages ("auto-topics", "channel-list", ...).
std::string_view kindName(Kind kind);
std::optional<Kind> parseKind(std::string_view name);
std::span<const Kind> allKinds();

// Why `payload` is not a usable payload of `kind`, or nothing when it is.
std::optional<std::string> payloadProblem(Kind kind, const Json& payload);

}  // namespace vantrell::data
