// Entry point: command-line options, configuration, then the GTK application.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../core/config.h"
#include "../core/http_fetch.h"
#include "host_app.h"

int main(int argc, char** argv) {
    const vantrell::AppConfig& built = vantrell::buildConfig();
    vantrell::HostOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--version") {
            std::printf("%s %s\n", built.productName.c_str(), built.version.c_str());
            return 0;
        } else if (arg == "--automation") {
            options.automation = true;
        } else if (arg == "--data-dir" && i + 1 < argc) {
            options.dataDir = argv[++i];
        } else if (arg.rfind("--data-dir=", 0) == 0) {
            options.dataDir = arg.substr(std::strlen("--data-dir="));
        } else if (arg == "--help") {
            std::printf("Usage: vantrell [--version] [--data-dir DIR] [--automation]\n");
            return 0;
        } else {
            std::fprintf(stderr, "vantrell: unknown option %s\n", arg.c_str());
            return 2;
        }
    }

    auto config = vantrell::loadEffectiveConfig();
    if (!config) {
        std::fprintf(stderr, "vantrell: %s\n", config.error().message.c_str());
        return 1;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "vantrell: cannot start the window system (is a display available?)\n");
        return 1;
    }
    g_set_prgname("vantrell");
    g_set_application_name(config.value().productName.c_str());
    vantrell::initHttp();
    vantrell::HostApp app(config.value(), options);
    return app.run();
}
