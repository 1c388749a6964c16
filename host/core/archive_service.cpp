#include "archive_service.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

namespace vantrell {
namespace {

constexpr size_t kMaxPostsPerCall = 1000;
constexpr size_t kMaxChannelsPerCall = 5000;
constexpr size_t kMaxMarkup = 1 << 20;
constexpr size_t kMaxText = 256 << 10;
constexpr size_t kMaxShort = 8 << 10;
constexpr int64_t kMaxNumber = int64_t{1} << 53;

Error invalid(std::string_view command, const std::string& key, const char* expected) {
    return Error{"invalid args `" + key + "` for command `" + std::string(command) + "`: expected " + expected};
}

bool isChannelId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// A text member no longer than `limit`; absent or null gives "".
Result<std::string> text(const Json& object, const char* key, size_t limit, std::string_view command) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::string();
    if (!it->is_string() || it->get_ref<const std::string&>().size() > limit)
        return invalid(command, key, "a text of bounded length");
    return it->get<std::string>();
}

// A whole number in [min, kMaxNumber]; absent or null gives `fallback` when there is one.
Result<int64_t> number(const Json& object, const char* key, int64_t min, std::string_view command,
                       std::optional<int64_t> fallback = std::nullopt) {
    auto it = object.find(key);
    if ((it == object.end() || it->is_null()) && fallback) return *fallback;
    if (it == object.end() || !it->is_number()) return invalid(command, key, "a whole number");
    double value = it->get<double>();
    if (value < static_cast<double>(min) || value > static_cast<double>(kMaxNumber) ||
        value != static_cast<double>(static_cast<int64_t>(value)))
        return invalid(command, key, "a whole number in range");
    return static_cast<int64_t>(value);
}

bool flag(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

Result<std::string> channelId(const Json& value, std::string_view command, const char* key) {
    if (!value.is_string() || !isChannelId(value.get<std::string>())) return invalid(command, key, "a channel id");
    return value.get<std::string>();
}

Result<std::vector<std::string>> channelList(const Json& args, const char* key, std::string_view command) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_array() || it->size() > kMaxChannelsPerCall)
        return invalid(command, key, "a list of channel ids");
    std::vector<std::string> ids;
    for (const auto& entry : *it) {
        auto id = channelId(entry, command, key);
        if (!id) return id.error();
        ids.push_back(id.value());
    }
    return ids;
}

Result<ArchivedPost> decodePost(const Json& entry) {
    constexpr std::string_view command = "archive:put";
    if (!entry.is_object()) return invalid(command, "posts", "a list of posts");
    ArchivedPost post;
    auto number_ = number(entry, "number", 1, command);
    if (!number_) return number_.error();
    post.number = number_.value();
    auto published = number(entry, "published", 0, command, 0);
    if (!published) return published.error();
    post.published = published.value();
    struct Field {
        const char* key;
        std::string* target;
        size_t limit;
    };
    const Field fields[] = {{"url", &post.url, kMaxShort},
                            {"text", &post.text, kMaxText},
                            {"html", &post.html, kMaxMarkup},
                            {"link", &post.link, kMaxShort},
                            {"views", &post.views, kMaxShort},
                            {"image", &post.image, kMaxShort},
                            {"videoThumb", &post.videoThumb, kMaxShort},
                            {"videoDuration", &post.videoDuration, kMaxShort}};
    for (const auto& field : fields) {
        auto value = text(entry, field.key, field.limit, command);
        if (!value) return value.error();
        *field.target = std::move(value.value());
    }
    post.hasVideo = flag(entry, "hasVideo");
    post.outsideVideo = flag(entry, "outsideVideo");
    auto prices = entry.find("prices");
    if (prices != entry.end() && !prices->is_null()) {
        if (!prices->is_object()) return invalid(command, "prices", "an object");
        post.prices = prices->dump();
        if (post.prices.size() > kMaxShort) return invalid(command, "prices", "an object of bounded size");
    }
    return post;
}

std::string timeStamp(int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts);
    return buffer;
}

int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

size_t characters(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

Result<ArchiveQuery> decodeQuery(const Json& args) {
    constexpr std::string_view command = "archive:search";
    constexpr size_t kMaxAlternatives = 32;
    constexpr size_t kMaxWords = 32;
    constexpr size_t kMaxWord = 256;
    ArchiveQuery query;
    auto anyOf = args.find("anyOf");
    if (anyOf != args.end() && !anyOf->is_null()) {
        const char* expected = "a list of alternatives, each a list of words of 3 to 256 characters";
        if (!anyOf->is_array() || anyOf->size() > kMaxAlternatives) return invalid(command, "anyOf", expected);
        for (const auto& alternative : *anyOf) {
            if (!alternative.is_array() || alternative.empty() || alternative.size() > kMaxWords)
                return invalid(command, "anyOf", expected);
            std::vector<std::string> words;
            for (const auto& word : alternative) {
                if (!word.is_string()) return invalid(command, "anyOf", expected);
                size_t length = characters(word.get_ref<const std::string&>());
                if (length < 3 || length > kMaxWord) return invalid(command, "anyOf", expected);
                words.push_back(word.get<std::string>());
            }
            query.anyOf.push_back(std::move(words));
        }
    }
    auto channels = args.find("channels");
    if (channels != args.end() && !channels->is_null()) {
        auto ids = channelList(args, "channels", command);
        if (!ids) return ids.error();
        query.channels = std::move(ids.value());
    }
    auto limit = number(args, "limit", 1, command, query.limit);
    if (!limit) return limit.error();
    if (limit.value() > 5000) return invalid(command, "limit", "a whole number from 1 to 5000");
    query.limit = limit.value();
    return query;
}

Result<std::vector<ChannelReadState>> decodeReadStates(const Json& args) {
    constexpr std::string_view command = "archive:undo-all-read";
    constexpr size_t kMaxMarks = 100000;
    auto undo = args.find("undo");
    if (undo == args.end() || !undo->is_array() || undo->size() > kMaxChannelsPerCall)
        return invalid(command, "undo", "a list of read states");
    std::vector<ChannelReadState> states;
    for (const auto& entry : *undo) {
        if (!entry.is_object()) return invalid(command, "undo", "a list of read states");
        auto id = channelId(entry.value("channel", Json()), command, "channel");
        if (!id) return id.error();
        auto upto = number(entry, "readUpto", 0, command);
        if (!upto) return upto.error();
        ChannelReadState state{id.value(), upto.value(), {}, {}};
        for (auto [key, target] : {std::pair{"read", &state.read}, std::pair{"unread", &state.unread}}) {
            auto list = entry.find(key);
            if (list == entry.end() || !list->is_array() || list->size() > kMaxMarks)
                return invalid(command, key, "a list of post numbers");
            for (const auto& value : *list) {
                auto at = number(Json{{key, value}}, key, 1, command);
                if (!at) return at.error();
                target->push_back(at.value());
            }
        }
        states.push_back(std::move(state));
    }
    return states;
}

Json encodeReadStates(const std::vector<ChannelReadState>& states) {
    Json list = Json::array();
    for (const auto& state : states)
        list.push_back(Json{
            {"channel", state.channel}, {"readUpto", state.readUpto}, {"read", state.read}, {"unread", state.unread}});
    return list;
}

Result<ArchivedPage> decodePage(const Json& args) {
    constexpr std::string_view command = "archive:put";
    ArchivedPage page;
    auto channel = args.find("channel");
    if (channel == args.end() || !channel->is_object()) return invalid(command, "channel", "{id, title, picture}");
    auto id = channelId(channel->value("id", Json()), command, "channel");
    if (!id) return id.error();
    page.channel.id = id.value();
    auto title = text(*channel, "title", kMaxShort, command);
    if (!title) return title.error();
    page.channel.title = title.value();
    auto picture = text(*channel, "picture", kMaxShort, command);
    if (!picture) return picture.error();
    page.channel.picture = picture.value();
    auto posts = args.find("posts");
    if (posts == args.end() || !posts->is_array() || posts->size() > kMaxPostsPerCall)
        return invalid(command, "posts", "a list of at most 1000 posts");
    for (const auto& entry : *posts) {
        auto post = decodePost(entry);
        if (!post) return post.error();
        page.posts.push_back(std::move(post.value()));
    }
    auto before = args.find("before");
    if (before != args.end() && !before->is_null()) {
        auto value = number(args, "before", 1, command);
        if (!value) return value.error();
        page.before = value.value();
    }
    page.reachedStart = flag(args, "reachedStart");
    return page;
}

ArchiveService::ArchiveService(std::string path, Clock clock)
    : m_path(std::move(path)),
      m_clock(clock ? std::move(clock) : Clock(systemNow)),
      m_alive(std::make_shared<bool>(true)) {
    m_worker = std::thread([this] { work(); });
}

ArchiveService::~ArchiveService() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
    m_alive.reset();
}

void ArchiveService::enqueue(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ArchiveService::openOnWorker() {
    bool damaged = false;
    auto opened = PostArchive::open(m_path, &damaged);
    if (!opened && damaged) {
        // Kept for whoever wants to look at it; the reader starts a new archive.
        std::string aside = m_path + ".damaged-" + timeStamp(m_clock());
        std::error_code ignored;
        std::filesystem::rename(m_path, aside, ignored);
        for (const char* suffix : {"-wal", "-shm"}) std::filesystem::rename(m_path + suffix, aside + suffix, ignored);
        std::fprintf(stderr, "vantrell: %s; moved aside to %s\n", opened.error().message.c_str(), aside.c_str());
        m_notices.push_back(Json{{"kind", "damaged"}, {"detail", aside}});
        opened = PostArchive::open(m_path);
    }
    if (!opened) {
        m_unavailable = opened.error().message;
        std::fprintf(stderr, "vantrell: %s\n", m_unavailable.c_str());
        m_notices.push_back(Json{{"kind", "unavailable"}, {"detail", m_unavailable}});
        return;
    }
    m_archive = std::move(opened.value());
}

void ArchiveService::work() {
    openOnWorker();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) return;  // stopping, and every queued call has run
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(m_archive.get(), m_unavailable);
    }
}

template <class Work>
void ArchiveService::answer(CommandContext& context, Reply reply, Work work) {
    MainLoop* loop = &context.mainLoop;
    std::weak_ptr<bool> alive = m_alive;
    enqueue([loop, alive, reply = std::move(reply), work = std::move(work)](PostArchive* archive,
                                                                            const std::string& unavailable) {
        Result<Json> outcome = archive ? work(*archive) : Result<Json>(Error{unavailable});
        loop->post([alive, reply, outcome = std::move(outcome)] {
            if (!alive.expired()) reply(outcome);
        });
    });
}

void ArchiveService::registerCommands(CommandRegistry& registry) {
    registry.add("archive:put", [this](const Json& args, CommandContext& context, Reply reply) {
        auto page = decodePage(args);
        if (!page) return reply(page.error());
        answer(context, std::move(reply), [this, page = std::move(page.value())](PostArchive& archive) -> Result<Json> {
            auto stored = archive.put(page, m_clock());
            if (!stored) return stored.error();
            return Json{{"stored", stored.value()}};
        });
    });

    registry.add("archive:failed", [this](const Json& args, CommandContext& context, Reply reply) {
        auto id = channelId(args.value("channel", Json()), "archive:failed", "channel");
        if (!id) return reply(id.error());
        auto reason = text(args, "reason", kMaxShort, "archive:failed");
        if (!reason) return reply(reason.error());
        answer(context, std::move(reply),
               [this, id = id.value(), reason = reason.value()](PostArchive& archive) -> Result<Json> {
                   auto done = archive.recordFailure(id, reason, m_clock());
                   if (!done) return done.error();
                   return Json(nullptr);
               });
    });

    registry.add("archive:newest", [this](const Json& args, CommandContext& context, Reply reply) {
        auto channels = channelList(args, "channels", "archive:newest");
        if (!channels) return reply(channels.error());
        auto perChannel = number(args, "perChannel", 1, "archive:newest");
        if (!perChannel) return reply(perChannel.error());
        auto since = number(args, "since", 0, "archive:newest", 0);
        if (!since) return reply(since.error());
        std::optional<int64_t> limit;
        if (args.contains("limit") && !args["limit"].is_null()) {
            auto value = number(args, "limit", 1, "archive:newest");
            if (!value) return reply(value.error());
            limit = value.value();
        }
        answer(context, std::move(reply),
               [channels = channels.value(), perChannel = perChannel.value(), since = since.value(),
                limit](PostArchive& archive) -> Result<Json> {
                   auto found = archive.newest(channels, perChannel, since, limit);
                   if (!found) return found.error();
                   // One text, parsed by the page: a reply of a thousand posts as objects costs the
                   // web view a third of a second to carry over, the same as text a few milliseconds.
                   return Json(found.value().dump(-1, ' ', false, Json::error_handler_t::replace));
               });
    });

    registry.add("archive:older", [this](const Json& args, CommandContext& context, Reply reply) {
        auto id = channelId(args.value("channel", Json()), "archive:older", "channel");
        if (!id) return reply(id.error());
        auto before = number(args, "before", 1, "archive:older");
        if (!before) return reply(before.error());
        auto limit = number(args, "limit", 1, "archive:older");
        if (!limit) return reply(limit.error());
        answer(context, std::move(reply),
               [id = id.value(), before = before.value(), limit = limit.value()](PostArchive& archive) -> Result<Json> {
                   auto found = archive.older(id, before, limit);
                   if (!found) return found.error();
                   auto& older = found.value();
                   return Json{{"posts", std::move(older.posts)},
                               {"fetchBefore", older.fetchBefore ? Json(*older.fetchBefore) : Json(nullptr)},
                               {"reachedStart", older.reachedStart}};
               });
    });

    registry.add("archive:search", [this](const Json& args, CommandContext& context, Reply reply) {
        auto query = decodeQuery(args);
        if (!query) return reply(query.error());
        answer(context, std::move(reply), [query = std::move(query.value())](PostArchive& archive) -> Result<Json> {
            auto found = archive.search(query);
            if (!found) return found.error();
            auto& candidates = found.value();
            Json answer{{"posts", std::move(candidates.posts)},
                        {"channels", std::move(candidates.channels)},
                        {"more", candidates.more}};
            // As one text, for the same reason as archive:newest.
            return Json(answer.dump(-1, ' ', false, Json::error_handler_t::replace));
        });
    });

    registry.add("archive:channels", [this](const Json& args, CommandContext& context, Reply reply) {
        constexpr std::string_view command = "archive:channels";
        auto channels = channelList(args, "channels", command);
        if (!channels) return reply(channels.error());
        // The reader's distance from UTC; real ones lie within a day.
        auto offset = number(args, "offsetMinutes", -1440, command, 0);
        if (!offset) return reply(offset.error());
        if (offset.value() > 1440) return reply(invalid(command, "offsetMinutes", "minutes from -1440 to 1440"));
        answer(context, std::move(reply),
               [this, channels = channels.value(),
                offsetMs = offset.value() * 60'000](PostArchive& archive) -> Result<Json> {
                   auto found = archive.health(channels, m_clock(), offsetMs);
                   if (!found) return found.error();
                   Json list = Json::array();
                   for (const auto& channel : found.value())
                       list.push_back(Json{{"id", channel.id},
                                           {"title", channel.title},
                                           {"picture", channel.picture},
                                           {"posts", channel.posts},
                                           {"newest", channel.newest},
                                           {"updatedAt", channel.updatedAt},
                                           {"failedAt", channel.failedAt},
                                           {"failure", channel.failure},
                                           {"perDay", channel.perDay}});
                   // One text, as archive:newest: a thousand channels carried as objects cost the web view far more.
                   return Json(list.dump(-1, ' ', false, Json::error_handler_t::replace));
               });
    });

    registry.add("archive:stats", [this](const Json&, CommandContext& context, Reply reply) {
        answer(context, std::move(reply), [](PostArchive& archive) -> Result<Json> {
            auto stats = archive.stats();
            if (!stats) return stats.error();
            return Json{
                {"channels", stats.value().channels}, {"posts", stats.value().posts}, {"bytes", stats.value().bytes}};
        });
    });

    registry.add("archive:prune", [this](const Json& args, CommandContext& context, Reply reply) {
        constexpr std::string_view command = "archive:prune";
        RetentionRules rules;
        auto keepDays = number(args, "keepDays", 0, command, rules.keepDays);
        auto keepPosts = number(args, "keepPosts", 0, command, rules.keepPosts);
        auto capBytes = number(args, "capBytes", 0, command, rules.capBytes);
        auto leftDays = number(args, "leftDays", 1, command, rules.leftDays);
        for (auto* value : {&keepDays, &keepPosts, &capBytes, &leftDays})
            if (!*value) return reply(value->error());
        auto inTopics = channelList(args, "inTopics", command);
        if (!inTopics) return reply(inTopics.error());
        rules = RetentionRules{keepDays.value(), keepPosts.value(), capBytes.value(), leftDays.value(),
                               std::move(inTopics.value())};
        answer(context, std::move(reply), [this, rules = std::move(rules)](PostArchive& archive) -> Result<Json> {
            auto removed = archive.prune(rules, m_clock());
            if (!removed) return removed.error();
            return Json{{"removed", removed.value()}};
        });
    });

    registry.add("archive:clear", [this](const Json&, CommandContext& context, Reply reply) {
        answer(context, std::move(reply), [](PostArchive& archive) -> Result<Json> {
            auto cleared = archive.clear();
            if (!cleared) return cleared.error();
            return Json(nullptr);
        });
    });

    registry.add("archive:mark-read", [this](const Json& args, CommandContext& context, Reply reply) {
        constexpr std::string_view command = "archive:mark-read";
        auto posts = args.find("posts");
        if (posts == args.end() || !posts->is_array() || posts->size() > kMaxChannelsPerCall)
            return reply(invalid(command, "posts", "a list of {channel, number}"));
        std::vector<PostRef> refs;
        for (const auto& entry : *posts) {
            if (!entry.is_object()) return reply(invalid(command, "posts", "a list of {channel, number}"));
            auto id = channelId(entry.value("channel", Json()), command, "channel");
            if (!id) return reply(id.error());
            auto at = number(entry, "number", 1, command);
            if (!at) return reply(at.error());
            refs.push_back(PostRef{id.value(), at.value()});
        }
        answer(context, std::move(reply), [this, refs = std::move(refs)](PostArchive& archive) -> Result<Json> {
            auto done = archive.markRead(refs, m_clock());
            if (!done) return done.error();
            return Json(nullptr);
        });
    });

    registry.add("archive:mark-unread", [this](const Json& args, CommandContext& context, Reply reply) {
        auto id = channelId(args.value("channel", Json()), "archive:mark-unread", "channel");
        if (!id) return reply(id.error());
        auto at = number(args, "number", 1, "archive:mark-unread");
        if (!at) return reply(at.error());
        answer(context, std::move(reply),
               [this, ref = PostRef{id.value(), at.value()}](PostArchive& archive) -> Result<Json> {
                   auto done = archive.markUnread(ref, m_clock());
                   if (!done) return done.error();
                   return Json(nullptr);
               });
    });

    registry.add("archive:mark-all-read", [this](const Json& args, CommandContext& context, Reply reply) {
        auto channels = channelList(args, "channels", "archive:mark-all-read");
        if (!channels) return reply(channels.error());
        answer(context, std::move(reply),
               [this, channels = std::move(channels.value())](PostArchive& archive) -> Result<Json> {
                   auto before = archive.markAllRead(channels, m_clock());
                   if (!before) return before.error();
                   return Json{{"undo", encodeReadStates(before.value())}};
               });
    });

    registry.add("archive:undo-all-read", [this](const Json& args, CommandContext& context, Reply reply) {
        auto states = decodeReadStates(args);
        if (!states) return reply(states.error());
        answer(context, std::move(reply), [states = std::move(states.value())](PostArchive& archive) -> Result<Json> {
            auto done = archive.undoAllRead(states);
            if (!done) return done.error();
            return Json(nullptr);
        });
    });

    registry.add("archive:unread-counts", [this](const Json& args, CommandContext& context, Reply reply) {
        auto channels = channelList(args, "channels", "archive:unread-counts");
        if (!channels) return reply(channels.error());
        auto since = number(args, "arrivedSince", 0, "archive:unread-counts", 0);
        if (!since) return reply(since.error());
        answer(context, std::move(reply),
               [channels = std::move(channels.value()), since = since.value()](PostArchive& archive) {
                   return archive.unreadCounts(channels, since);
               });
    });

    registry.add("archive:read-state", [this](const Json& args, CommandContext& context, Reply reply) {
        auto channels = channelList(args, "channels", "archive:read-state");
        if (!channels) return reply(channels.error());
        answer(context, std::move(reply),
               [channels = std::move(channels.value())](PostArchive& archive) -> Result<Json> {
                   auto states = archive.readState(channels);
                   if (!states) return states.error();
                   return encodeReadStates(states.value());
               });
    });

    registry.add("archive:notices", [this](const Json&, CommandContext& context, Reply reply) {
        MainLoop* loop = &context.mainLoop;
        std::weak_ptr<bool> alive = m_alive;
        enqueue([this, loop, alive, reply = std::move(reply)](PostArchive*, const std::string&) {
            Json notices = std::exchange(m_notices, Json::array());
            loop->post([alive, reply, notices = std::move(notices)] {
                if (!alive.expired()) reply(notices);
            });
        });
    });
}

}  // namespace vantrell
