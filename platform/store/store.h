// The persistent key-value store: 32-bit integers under case-sensitive keys, kept in SQLite.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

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
    // its parent directory when missing. A file that is not a database, or whose table has
    // another shape, is refused with StoreError and left untouched.
    explicit Store(const std::filesystem::path& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // 0 when the key is absent. Throws StoreError when the store cannot be read.
    int get(std::string_view key) const;
    // Committed before it returns. Throws StoreError when the write fails.
    void set(std::string_view key, int value);
    // Whether a value was ever written under the key; for tools and tests, the game only reads.
    bool has(std::string_view key) const;

    const std::filesystem::path& path() const { return path_; }

    // $XDG_DATA_HOME/furrow/progress.db, else ~/.local/share/furrow/progress.db.
    static std::filesystem::path default_path();

private:
    void configure();
    void close() noexcept;
    [[noreturn]] void fail(std::string_view what) const;

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
};

} // namespace furrow
