// MainLoop on the GLib default context: post() may be called from any thread.
#pragma once

#include "../core/commands.h"

namespace vantrell {

class GtkMainLoop final : public MainLoop {
public:
    void post(std::function<void()> task) override;
};

}  // namespace vantrell
