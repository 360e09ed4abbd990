// The persistent key-value store: 32-bit integers under case-sensitive keys, kept in SQLite.
#pragma once

#include <cstdint>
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
// written value; writes that must agree go in one `Transaction`. Nothing is cached, so two
// stores on one file see each other's writes. Used from the main thread only.
class Store {
public:
    // The layout this game writes, stamped in SQLite's user_version of every store it opens.
    static constexpr int schema_version = 1;

    // ":memory:" opens a fresh store that lives as long as this object. A file store creates
    // its parent directory when missing. A file that is not a database, fails SQLite's quick
    // integrity check (a truncated or damaged file), holds another program's tables and no
    // "progress" table, or whose table has another shape, is refused with StoreError naming
    // its path and left exactly as it is; so is one stamped by a newer game, and one that
    // cannot be written (a read-only file or header), which would otherwise lose the first
    // save of the run.
    explicit Store(const std::filesystem::path& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A group of writes that lands as one: all of them or none, durable once commit()
    // returns. A group left without commit() (an exception, an early return) takes its writes
    // back. Groups nest; an inner one lands with the outermost. After a write inside a group
    // fails, the rest of the group is refused, so nothing of it lands on its own.
    class Transaction {
    public:
        // Throws StoreError when the group cannot be started.
        explicit Transaction(Store& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // Throws StoreError (and takes the writes back) when the group cannot land.
        void commit();

    private:
        void roll_back() noexcept;

        Store& store_;
        bool open_ = true;
    };

    // Runs `writes` as one group: Transaction, writes(), commit().
    template <class F> void atomically(F&& writes) {
        Transaction group(*this);
        writes();
        group.commit();
    }

    // Keys and values: a key holding a control character (a byte below 32, or 127) is refused
    // with StoreError, so no key can break a line of anything that lists them. A value that
    // is not an integer (another tool's text) is refused with its key named, and is never
    // overwritten.

    // 0 when the key is absent. Throws StoreError when the store cannot be read.
    int get(std::string_view key) const;
    // Committed before it returns (or with its group). Throws StoreError when the write fails
    // (a full disk).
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
    // Rises with every write tried and every group taken back through this object: a reader
    // that keeps a value between frames reads it again only when this has moved.
    std::uint64_t changes() const { return changes_; }

    // $XDG_DATA_HOME/furrow/progress.db, else ~/.local/share/furrow/progress.db.
    static std::filesystem::path default_path();

private:
    void configure();
    void check_file();
    void check_version();
    void check_writable();
    void check_key(std::string_view key) const;
    void refuse_write(const std::string& message);
    void exec(const char* sql, std::string_view what);
    // After a write lands (outside a group, or a group's commit): the page saves its files.
    void persisted();
    std::string aside_hint() const;
    [[noreturn]] void damaged(const std::string& reason) const;
    void close() noexcept;
    [[noreturn]] void fail(std::string_view what) const;

    std::filesystem::path path_;
    std::string write_failure_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    std::uint64_t changes_ = 0;
    int depth_ = 0;       // open groups
    std::string aborted_; // why the open group can no longer land; empty while it can
};

} // namespace furrow
