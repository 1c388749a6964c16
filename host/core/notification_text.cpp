#include "notification_text.h"

namespace vantrell {
namespace {

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

}  // namespace

std::string notificationSummary(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (isControl(c)) c = ' ';
    return out;
}

std::string notificationBody(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += isControl(c) ? ' ' : c;
        }
    }
    return out;
}

}  // namespace vantrell
