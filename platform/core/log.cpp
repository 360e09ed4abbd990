#include "platform/core/log.h"

#include <algorithm>

namespace furrow {

void Log::write(LogLevel level, std::string_view message) {
    const LogLine line{level, std::string(message)};
    // A sink may add or remove sinks; walk a copy.
    const auto sinks = sinks_;
    for (const auto& [id, sink] : sinks)
        sink(line);
}

int Log::add_sink(Sink sink) {
    sinks_.emplace_back(next_id_, std::move(sink));
    return next_id_++;
}

void Log::remove_sink(int id) {
    std::erase_if(sinks_, [id](const auto& entry) { return entry.first == id; });
}

Log& game_log() {
    static Log log;
    return log;
}

LogCapture::LogCapture() {
    sink_ = game_log().add_sink([this](const LogLine& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() {
    game_log().remove_sink(sink_);
}

std::size_t LogCapture::count(std::string_view message) const {
    return static_cast<std::size_t>(std::count_if(
        lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.message == message; }));
}

std::size_t LogCapture::count(LogLevel level, std::string_view message) const {
    return static_cast<std::size_t>(
        std::count_if(lines_.begin(), lines_.end(),
                      [&](const LogLine& l) { return l.level == level && l.message == message; }));
}

std::string format_log_line(const LogLine& line) {
    std::string out = line.level == LogLevel::info ? "info: " : "error: ";
    for (char c : line.message) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

} // namespace furrow
