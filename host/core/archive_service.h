// The post archive as host commands. One worker thread opens the archive on its first call and
// runs every call in the order they arrived; outcomes are handed back on the user-interface
// thread. A damaged archive is moved aside (archive.db.damaged-<time>) and a new one started, so
// the window always starts; the window hears of it through archive:notices.
//
// Commands (arguments; result):
//   archive:put      {channel: {id, title, picture}, posts: [post], before?, reachedStart?}  {stored}
//   archive:failed   {channel, reason}                                null
//   archive:newest   {channels: [id], perChannel, since?, limit?}      {posts: [post], channels: [facts]}
//                    as one JSON text; with a limit, only the newest `limit` posts of them all
//   archive:older    {channel, before, limit}                          {posts, fetchBefore, reachedStart}
//   archive:search   {anyOf?: [[word]], channels?: [id], limit?}  {posts, channels: [facts], more} as one JSON text
//                    candidates, newest first: posts holding all words of some alternative (words
//                    of at least three characters); no alternatives: every post; no channels: all
//   archive:channels {channels: [id], offsetMinutes?}                 JSON text of [{id, title, picture, posts,
//                    newest, updatedAt, failedAt, failure, perDay: [30 counts, oldest first, today last]}]
//                    one entry per channel asked; days cut in the reader's time zone (minutes east of UTC)
//   archive:stats    {}                                                {channels, posts, bytes}
//   archive:prune    {keepDays, keepPosts, capBytes, leftDays, inTopics: [id]}   {removed}
//   archive:clear    {}                                                null
//   archive:notices  {}                                                list of {kind, detail}, taken once
//   archive:mark-read      {posts: [{channel, number}]}                null
//   archive:mark-unread    {channel, number}                           null
//   archive:mark-all-read  {channels: [id]}                            {undo: [state]}
//   archive:undo-all-read  {undo: [state]}                             null
//   archive:unread-counts  {channels: [id], arrivedSince?}             {id: count}
//   archive:read-state     {channels: [id]}                            [state]
//                    a state is {channel, readUpto, read: [number], unread: [number]}: the posts up
//                    to readUpto count as read except `unread`; above it only `read` do
// A post is {number, url, published, text, html, link, views, image, videoThumb, videoDuration,
// hasVideo, outsideVideo, prices}; read back it also carries {channel, firstSeen}.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "post_archive.h"

namespace vantrell {

// Epoch milliseconds now.
using Clock = std::function<int64_t()>;

// The page's arguments of archive:put, checked. Exposed for tests.
Result<ArchivedPage> decodePage(const Json& args);
// The arguments of archive:search, checked. Exposed for tests.
Result<ArchiveQuery> decodeQuery(const Json& args);

// A list of read states (archive:undo-all-read's `undo`), checked. Exposed for tests.
Result<std::vector<ChannelReadState>> decodeReadStates(const Json& args);
Json encodeReadStates(const std::vector<ChannelReadState>& states);

class ArchiveService {
public:
    // Nothing is opened here: the worker opens `path` on the first call.
    explicit ArchiveService(std::string path, Clock clock = {});
    // Runs the calls still queued, then stops the worker.
    ~ArchiveService();
    ArchiveService(const ArchiveService&) = delete;
    ArchiveService& operator=(const ArchiveService&) = delete;

    void registerCommands(CommandRegistry& registry);

private:
    using Job = std::function<void(PostArchive*, const std::string& unavailable)>;
    void enqueue(Job job);
    void work();
    void openOnWorker();
    // Runs `read` on the worker and replies with its outcome on the main loop.
    template <class Work>
    void answer(CommandContext& context, Reply reply, Work work);

    std::string m_path;
    Clock m_clock;
    std::unique_ptr<PostArchive> m_archive;  // worker only
    std::string m_unavailable;               // worker only: why there is no archive
    Json m_notices = Json::array();          // worker only
    std::shared_ptr<bool> m_alive;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
};

}  // namespace vantrell
