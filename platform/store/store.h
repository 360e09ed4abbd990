// The persistent key-value store: 32-bit integers under case-sensitive keys, kept in SQLite.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace furrow {

// Opening, reading or writing the store failed; the message names the store's file.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every write is its own committed transaction with a full sync, so a kill never loses a
// written value; nothing is cached, so two stores on one file see each other's writes.
// Used from the main thread only.
class Store {
public:
    // ":memory:" opens a fresh store that lives as long as this object. A file store creates
    // its parent directory when missing. A file that is not a database, fails SQLite's quick
    // integrity check (a truncated or damaged file), holds another program's tables and no
    // "progress" table, or whose table has another shape, is refused with StoreError naming
    // its path and left exactly as it is.
    explicit Store(const std::filesystem::path& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // 0 when the key is absent. Throws StoreError when the store cannot be read.
    int get(std::string_view key) const;
    // Committed before it returns. Throws StoreError when the write fails (a full disk).
    void set(std::string_view key, int value);
    // The message of the first write that failed, empty while every write went through. Runs
    // that cannot go on without saving (the session) stop on it.
    const std::string& write_failure() const { return write_failure_; }
    // As on a full disk: the file may not grow past its present size and filler entries
    // (keys starting with "~fill") take the room left in it, so a write that needs more room
    // fails with SQLite's own "database or disk is full". For tests.
    void fill_up();
    // Whether a value was ever written under the key; for tools and tests, the game only reads.
    bool has(std::string_view key) const;

    // Every key and its value, by key; for tools (a recording starts from them), the game
    // only reads single keys. Throws StoreError when the store cannot be read.
    std::vector<std::pair<std::string, int>> entries() const;

    const std::filesystem::path& path() const { return path_; }

    // $XDG_DATA_HOME/furrow/progress.db, else ~/.local/share/furrow/progress.db.
    static std::filesystem::path default_path();

private:
    void configure();
    void check_file();
    std::string aside_hint() const;
    [[noreturn]] void damaged(const std::string& reason) const;
    void close() noexcept;
    [[noreturn]] void fail(std::string_view what) const;

    std::filesystem::path path_;
    std::string write_failure_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
};

} // namespace furrow
