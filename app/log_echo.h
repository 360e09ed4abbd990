// Echoes the game's log lines to a stream while it lives (runs, sessions).
#pragma once

#include "platform/core/log.h"

#include <ostream>

namespace furrow {

class LogEcho {
public:
    explicit LogEcho(std::ostream& out)
        : id_(game_log().add_sink([&out](const LogLine& line) {
              out << format_log_line(line) << '\n';
              out.flush();
          })) {}
    ~LogEcho() { game_log().remove_sink(id_); }
    LogEcho(const LogEcho&) = delete;
    LogEcho& operator=(const LogEcho&) = delete;

private:
    int id_;
};

} // namespace furrow
