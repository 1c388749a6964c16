// A damaged storage file, found before anything writes to it: the file is copied aside as it is,
// and what can still be read of it is carried over into a fresh store, so that nothing readable is
// lost and nothing unreadable is replaced by a default without a copy of it kept.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "key_value_store.h"
#include "result.h"

namespace vantrell {

// What was kept of a damaged file.
struct Salvage {
    std::string copyPath;              // the damaged file as it was, beside the store
    std::vector<StoredEntry> entries;  // every entry that could be read
    size_t unreadable = 0;             // entries found whose value could not be read
};

// Checks the storage file at `path` without writing to it. A file that exists and is not whole
// (empty, not a database, failing SQLite's own check, or a row that cannot be read) is copied to
// `<path>.damaged-<UTC time of now>` (its write-ahead log beside the copy), then removed with its
// log, and what could be read is returned. Nothing when the file is absent or whole. Errors (the
// copy or the removal failed: nothing is removed then) start with "storage:". Any one thread.
Result<std::optional<Salvage>> salvageDamagedStore(const std::string& path, std::time_t now);

}  // namespace vantrell
