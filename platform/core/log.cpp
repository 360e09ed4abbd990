/*
 * Passes each written line to the registered sinks, and lets a sink write, add or remove sinks
 * while it is being called. Log::write counts the writes in progress. While that count is above
 * zero remove_sink only marks entries, and the outermost write erases them as it ends. LogCapture
 * registers itself as a sink of the shared log and copies lines until it is destroyed.
 */
#include "platform/core/log.h"

#include <algorithm>

namespace furrow {

void Log::write(LogLevel level, std::string_view message) {
    // A line written from inside a sink gets a buffer of its own.
    LogLine nested;
    LogLine& line = writing_ == 0 ? line_ : nested;
    line.level = level;
    line.message.assign(message.data(), message.size());
    // A guard, so the count drops and marked sinks are erased even when a sink throws.
    struct Writing {
        Log& log;
        explicit Writing(Log& l) : log(l) { ++log.writing_; }
        ~Writing() {
            if (--log.writing_ > 0 || !log.removals_) return;
            log.removals_ = false;
            std::erase_if(log.sinks_, [](const auto& entry) { return entry->removed; });
        }
    } writing(*this);
    // Sinks added meanwhile hear from the next line on; one removed hears no more.
    const std::size_t n = sinks_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // This reference survives an add_sink made by the sink: the vector may move its pointers,
        // but the entries stay put.
        SinkEntry& entry = *sinks_[i];
        if (!entry.removed) entry.sink(line);
    }
}

int Log::add_sink(Sink sink) {
    sinks_.push_back(std::make_unique<SinkEntry>(SinkEntry{next_id_, std::move(sink)}));
    return next_id_++;
}

void Log::remove_sink(int id) {
    for (auto& entry : sinks_)
        if (entry->id == id) entry->removed = true;
    if (writing_ > 0) {
        removals_ = true;
        return;
    }
    std::erase_if(sinks_, [](const auto& entry) { return entry->removed; });
}

Log& game_log() {
    static Log log;
    return log;
}

LogCapture::LogCapture() {
    // The sink holds `this`, so the capture cannot be copied and must unregister before it goes.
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
