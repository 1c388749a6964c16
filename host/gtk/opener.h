// Opens URLs and folders with the system's default handler (xdg-open on Linux). Main thread only;
// the outcome arrives later on the main thread.
#pragma once

#include <functional>
#include <string>

#include "../core/result.h"

namespace vantrell {

using OpenDone = std::function<void(Result<bool>)>;

// Hands `target` (a URL or a path) to the default handler. `done` may be empty.
void openWithDefaultHandler(const std::string& target, OpenDone done);

}  // namespace vantrell
