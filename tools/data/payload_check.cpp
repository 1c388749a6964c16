#include "payload_check.h"

#include <array>

namespace vantrell::data {
namespace {

enum class Shape { Object, List };

struct KindRule {
    Kind kind;
    std::string_view name;
    std::string_view type;  // empty: recognised by shape alone
    Shape shape;
};

constexpr std::array<KindRule, 7> kRules = {{
    {Kind::AutoTopics, "auto-topics", "auto-topics", Shape::Object},
    {Kind::TopicGroups, "topic-groups", "topic-groups", Shape::Object},
    {Kind::Group, "group", "", Shape::Object},
    {Kind::ChannelList, "channel-list", "", Shape::List},
    {Kind::Banners, "banners", "banners", Shape::Object},
    {Kind::Update, "update", "", Shape::Object},
    {Kind::Source, "source", "", Shape::Object},
}};

constexpr std::array<Kind, 7> kKinds = {Kind::AutoTopics, Kind::TopicGroups, Kind::Group, Kind::ChannelList,
                                        Kind::Banners,    Kind::Update,      Kind::Source};

const KindRule& ruleOf(Kind kind) {
    for (const auto& rule : kRules)
        if (rule.kind == kind) return rule;
    return kRules[0];  // unreachable: every kind has a row
}

bool isFilledText(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

// The channel entries of a source payload: the first topic's `channels` win over `channels`.
const Json* sourceChannels(const Json& payload) {
    if (auto topics = payload.find("topics"); topics != payload.end() && topics->is_array()) {
        if (topics->empty() || !(*topics)[0].is_object()) return nullptr;
        auto channels = (*topics)[0].find("channels");
        return channels != (*topics)[0].end() && channels->is_array() ? &*channels : nullptr;
    }
    auto channels = payload.find("channels");
    return channels != payload.end() && channels->is_array() ? &*channels : nullptr;
}

}  // namespace

std::string_view kindName(Kind kind) {
    return ruleOf(kind).name;
}

std::optional<Kind> parseKind(std::string_view name) {
    for (const auto& rule : kRules)
        if (rule.name == name) return rule.kind;
    return std::nullopt;
}

std::span<const Kind> allKinds() {
    return kKinds;
}

std::optional<std::string> payloadProblem(Kind kind, const Json& payload) {
    const KindRule& rule = ruleOf(kind);
    if (payload.is_null() || payload.is_discarded()) return "no payload";
    if (rule.shape == Shape::List) {
        if (!payload.is_array()) return "not a list";
        return std::nullopt;
    }
    if (!payload.is_object()) return "not an object";
    if (!rule.type.empty()) {
        auto type = payload.find("type");
        if (type == payload.end() || !type->is_string() || type->get_ref<const std::string&>() != rule.type) {
            Json shown = type == payload.end() ? Json(nullptr) : *type;
            return "type is " + shown.dump() + ", expected \"" + std::string(rule.type) + "\"";
        }
    }
    if (kind == Kind::Update && !(isFilledText(payload, "version") && isFilledText(payload, "download")))
        return "no version or download";
    if (kind == Kind::Source) {
        const Json* channels = sourceChannels(payload);
        if (!channels) return "no channel list";
        if (channels->empty()) return "empty channel list";
    }
    return std::nullopt;
}

}  // namespace vantrell::data
