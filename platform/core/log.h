// The game's log: two levels, exact message text, any number of sinks.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

enum class LogLevel { info, error };

struct LogLine {
    LogLevel level;
    std::string message;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    void info(std::string_view message) { write(LogLevel::info, message); }
    void error(std::string_view message) { write(LogLevel::error, message); }
    void write(LogLevel level, std::string_view message);

    // Returns an id for remove_sink.
    int add_sink(Sink sink);
    void remove_sink(int id);

private:
    struct SinkEntry {
        int id;
        Sink sink;
        bool removed = false;
    };
    // Entries stay where they are while a line is being written (a sink may add
    // or remove sinks); removed ones go once the outermost write is done.
    std::vector<std::unique_ptr<SinkEntry>> sinks_;
    int next_id_ = 1;
    int writing_ = 0;
    bool removals_ = false;
    LogLine line_; // the line being written: its text's room is kept from line to line
};

// The process's log. Game code writes through log_info / log_error.
Log& game_log();
inline void log_info(std::string_view message) {
    game_log().info(message);
}
inline void log_error(std::string_view message) {
    game_log().error(message);
}

// Keeps every line written while it lives; tests and play scripts read it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    std::size_t count(std::string_view message) const;
    std::size_t count(LogLevel level, std::string_view message) const;
    bool contains(std::string_view message) const { return count(message) > 0; }
    void clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
    int sink_ = 0;
};

// Writes "info: MESSAGE" / "error: MESSAGE" lines, a newline inside a message as \n.
std::string format_log_line(const LogLine& line);

} // namespace furrow
