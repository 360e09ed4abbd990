#include "platform/store/store.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/persist.h"
#endif

#include <sqlite3.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <system_error>

namespace furrow {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMemory = ":memory:";
constexpr int kBusyTimeoutMs = 2000;

// Binary collation on the key keeps "Sound" and "sound" apart. WITHOUT ROWID keeps the
// entries in the key's own b-tree, so a lookup is one tree walk.
constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS progress("
                                     "\"key\" TEXT PRIMARY KEY COLLATE BINARY NOT NULL, "
                                     "value INTEGER NOT NULL) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM progress WHERE \"key\" = ?1";
// A value another tool left that is not an integer stays as it is: the update skips it, and
// set() finds no row changed.
constexpr const char* kUpsert = "INSERT INTO progress(\"key\", value) VALUES(?1, ?2) "
                                "ON CONFLICT(\"key\") DO UPDATE SET value = excluded.value "
                                "WHERE typeof(value) = 'integer'";

bool equal_nocase(const unsigned char* text, const char* expected) {
    return text != nullptr && sqlite3_stricmp(reinterpret_cast<const char*>(text), expected) == 0;
}

// Runs one statement to the end, handing each row to `row`. Returns the SQLite result code.
int run(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& row = {}) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (row) row(stmt);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Puts into `problem` what is wrong with an existing progress table (nothing when it is absent
// or right) and returns the SQLite result code. Only reads, so a foreign file is never changed.
int check_shape(sqlite3* db, std::string& problem) {
    bool present = false;
    int rc = run(db, "SELECT type FROM sqlite_master WHERE name = 'progress' COLLATE NOCASE",
                 [&](sqlite3_stmt* s) {
                     present = true;
                     if (!equal_nocase(sqlite3_column_text(s, 0), "table"))
                         problem = "\"progress\" is not a table";
                 });
    if (rc != SQLITE_OK || !present || !problem.empty()) return rc;

    int columns = 0;
    bool key_ok = false, value_ok = false;
    rc = run(db, "SELECT name, type, pk FROM pragma_table_info('progress')", [&](sqlite3_stmt* s) {
        ++columns;
        const unsigned char* name = sqlite3_column_text(s, 0);
        const unsigned char* type = sqlite3_column_text(s, 1);
        const int pk = sqlite3_column_int(s, 2);
        if (equal_nocase(name, "key"))
            key_ok = equal_nocase(type, "TEXT") && pk == 1;
        else if (equal_nocase(name, "value"))
            value_ok = equal_nocase(type, "INTEGER") && pk == 0;
    });
    if (rc != SQLITE_OK) return rc;
    if (columns != 2 || !key_ok || !value_ok) {
        problem = "table \"progress\" is not (key TEXT PRIMARY KEY, value INTEGER)";
        return rc;
    }

    // The collation that counts is the one of the primary key's index.
    bool binary = false;
    int key_columns = 0;
    rc = run(db,
             "SELECT ix.coll FROM pragma_index_list('progress') il, pragma_index_xinfo(il.name) ix "
             "WHERE il.origin = 'pk' AND ix.key = 1",
             [&](sqlite3_stmt* s) {
                 ++key_columns;
                 binary = equal_nocase(sqlite3_column_text(s, 0), "BINARY");
             });
    if (rc == SQLITE_OK && (key_columns != 1 || !binary))
        problem = "the keys of table \"progress\" are not case-sensitive";
    return rc;
}

bool control_character(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// A key as messages show it: quoted, control characters escaped, so it stays on one line.
std::string shown_key(std::string_view key) {
    std::string out = "\"";
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (control_character(c) || c == '"' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

const char* type_name(int type) {
    switch (type) {
    case SQLITE_FLOAT:
        return "a fraction";
    case SQLITE_TEXT:
        return "text";
    case SQLITE_BLOB:
        return "bytes";
    default:
        return "empty";
    }
}

// Only we write 32-bit values, but another tool may have left a wider one: saturate, not wrap.
int clamp_to_int(sqlite3_int64 v) {
    if (v < INT_MIN) return INT_MIN;
    if (v > INT_MAX) return INT_MAX;
    return static_cast<int>(v);
}

} // namespace

Store::Store(const fs::path& path) : path_(path) {
    const std::string name = path_.string();
    if (name.empty()) throw StoreError("store path is empty");
    const bool in_memory = name == kMemory;

    if (!in_memory && path_.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path_.parent_path(), ec);
        if (ec)
            throw StoreError("store " + name + " cannot be created: directory " +
                             path_.parent_path().string() + ": " + ec.message());
    }

    const int rc =
        sqlite3_open_v2(name.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (db_ == nullptr) throw StoreError("store " + name + " cannot be opened: out of memory");
    if (rc != SQLITE_OK) {
        const std::string msg = sqlite3_errmsg(db_);
        close();
        throw StoreError("store " + name + " cannot be opened: " + msg);
    }
    // Past this point the handle is ours to close; the destructor will not run if we throw.
    try {
        configure();
    } catch (...) {
        close();
        throw;
    }
}

// What a file must pass before anything is written into it. Only reads.
void Store::check_file() {
    // A truncated or damaged file may still open and read as empty, which would pass for a
    // new player and then be written into. The quick check walks every page once.
    std::string verdict;
    int rc = run(db_, "PRAGMA quick_check(1)", [&](sqlite3_stmt* s) {
        if (const unsigned char* t = sqlite3_column_text(s, 0))
            verdict = reinterpret_cast<const char*>(t);
    });
    if (rc != SQLITE_OK) verdict = sqlite3_errmsg(db_);
    if (verdict != "ok") damaged(verdict);

    // Another program's database: tables of its own and none of ours. Never add ours to it.
    bool ours = false;
    int others = 0;
    rc = run(db_, "SELECT name FROM sqlite_master WHERE type = 'table'", [&](sqlite3_stmt* s) {
        if (equal_nocase(sqlite3_column_text(s, 0), "progress"))
            ours = true;
        else
            ++others;
    });
    if (rc != SQLITE_OK) fail("cannot be read");
    if (!ours && others > 0)
        throw StoreError("store " + path_.string() +
                         " is not a valid database: it holds another program's tables and no "
                         "\"progress\" table; it was left as it is");
}

// A store stamped by a newer game may hold what this one cannot read right; it stays as it is.
void Store::check_version() {
    int version = 0;
    if (run(db_, "PRAGMA user_version",
            [&](sqlite3_stmt* s) { version = sqlite3_column_int(s, 0); }) != SQLITE_OK)
        fail("cannot be read");
    if (version > schema_version)
        throw StoreError("store " + path_.string() +
                         " was written by a newer version of the game "
                         "(layout " +
                         std::to_string(version) + ", this game knows up to " +
                         std::to_string(schema_version) + "); it was left as it is");
}

// A store that cannot take a write would be found out only at the first save of the run.
// SQLite opens such a file read-only without a word, so the reasons are looked for here.
void Store::check_writable() {
    const std::string name = path_.string();
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Even where the owner could write anyway (root), a file with no write bit is the
        // player's own wish that it stay as it is.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            throw StoreError("store " + name + " cannot be written: the file is read-only (mode " +
                             mode + ")");
        }
        if (::access(name.c_str(), W_OK) != 0)
            throw StoreError("store " + name + " cannot be written: " + std::strerror(errno));
        // Byte 18 of the header is the version a writer must know; above 2 SQLite only reads.
        if (const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            unsigned char header[20] = {};
            const ssize_t got = ::pread(fd, header, sizeof header, 0);
            ::close(fd);
            if (got == static_cast<ssize_t>(sizeof header) && header[18] > 2)
                throw StoreError("store " + name +
                                 " cannot be written: its header allows only reading (write "
                                 "version " +
                                 std::to_string(header[18]) + ")");
        }
    }
    if (sqlite3_db_readonly(db_, "main") == 1)
        throw StoreError("store " + name + " cannot be written: SQLite opened it read-only");
}

void Store::damaged(const std::string& reason) const {
    throw StoreError("store " + path_.string() + " is damaged (" + reason +
                     "); it was left as it is. To start anew, " + aside_hint());
}

// How to move a damaged store aside, named by the time; its journal files go with it, or a
// new store would read them as its own.
std::string Store::aside_hint() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    const std::string p = path_.string();
    return "move it aside with its -wal and -shm files, if any (mv " + p + " " + p + ".damaged-" +
           stamp + ")";
}

void Store::configure() {
    sqlite3_extended_result_codes(db_, 1);
    // Another process reading the same file holds a lock for a moment; wait instead of failing.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    // Read before anything writes: a text file or a foreign table must stay exactly as it is.
    std::string problem;
    if (const int rc = check_shape(db_, problem); rc != SQLITE_OK) {
        const int primary = rc & 0xff;
        if (primary == SQLITE_CORRUPT) damaged(sqlite3_errmsg(db_));
        // A store in write-ahead mode cannot even be read without its -wal and -shm files.
        if (primary == SQLITE_READONLY)
            throw StoreError("store " + path_.string() + " cannot be written: " +
                             sqlite3_errmsg(db_) + " (its folder " + path_.parent_path().string() +
                             " must let the game keep its -wal and -shm files there)");
        fail(primary == SQLITE_NOTADB ? "is not a valid database" : "cannot be read");
    }
    if (!problem.empty())
        throw StoreError("store " + path_.string() + " is not a valid database: " + problem);
    const bool file = path_.string() != kMemory;
    if (file) check_file();
    check_version();
    if (file) check_writable();

    // WAL lets a reader in while we write. It may be refused (in-memory stores, file systems
    // without shared memory); the full sync below keeps every write durable either way.
    if (run(db_, "PRAGMA journal_mode=WAL") != SQLITE_OK) fail("cannot be configured");
    if (run(db_, "PRAGMA synchronous=FULL") != SQLITE_OK) fail("cannot be configured");
    // One write group, also the proof that the file takes writes (a folder that refuses the
    // journal): the table and the stamp, or nothing. Nothing is written when both are there.
    if (run(db_, "BEGIN IMMEDIATE") != SQLITE_OK) fail("cannot be written");
    int stamped = 0;
    int rc = run(db_, "PRAGMA user_version",
                 [&](sqlite3_stmt* s) { stamped = sqlite3_column_int(s, 0); });
    if (rc == SQLITE_OK) rc = run(db_, kCreateTable);
    if (rc == SQLITE_OK && stamped != schema_version)
        rc = run(db_, ("PRAGMA user_version = " + std::to_string(schema_version)).c_str());
    if (rc == SQLITE_OK) rc = run(db_, "COMMIT");
    if (rc != SQLITE_OK) {
        const std::string msg = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) run(db_, "ROLLBACK");
        throw StoreError("store " + path_.string() + " cannot be written: " + msg);
    }
    if (sqlite3_prepare_v3(db_, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &get_, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &set_, nullptr) !=
            SQLITE_OK)
        fail("cannot be prepared");
}

Store::~Store() {
    close();
}

void Store::close() noexcept {
    sqlite3_finalize(get_);
    sqlite3_finalize(set_);
    get_ = set_ = nullptr;
    sqlite3_close(db_);
    db_ = nullptr;
}

void Store::fail(std::string_view what) const {
    throw StoreError("store " + path_.string() + " " + std::string(what) + ": " +
                     sqlite3_errmsg(db_));
}

namespace {

// An empty view may carry a null pointer, which SQLite would bind as NULL instead of "".
int bind_key(sqlite3_stmt* stmt, std::string_view key) {
    return sqlite3_bind_text64(stmt, 1, key.empty() ? "" : key.data(), key.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

} // namespace

void Store::check_key(std::string_view key) const {
    if (std::any_of(key.begin(), key.end(),
                    [](char c) { return control_character(static_cast<unsigned char>(c)); }))
        throw StoreError("store " + path_.string() + " refuses key " + shown_key(key) +
                         ": it holds a control character");
}

int Store::get(std::string_view key) const {
    check_key(key);
    int rc = bind_key(get_, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(get_);
    int value = 0;
    if (rc == SQLITE_ROW) {
        const int type = sqlite3_column_type(get_, 0);
        if (type != SQLITE_INTEGER) {
            sqlite3_reset(get_);
            throw StoreError("store " + path_.string() + " cannot be read: the value under key " +
                             shown_key(key) + " is " + type_name(type) +
                             ", not an integer; it was left as it is");
        }
        value = clamp_to_int(sqlite3_column_int64(get_, 0));
    } else if (rc != SQLITE_DONE) {
        sqlite3_reset(get_);
        fail("cannot be read");
    }
    sqlite3_reset(get_);
    return value;
}

bool Store::has(std::string_view key) const {
    check_key(key);
    int rc = bind_key(get_, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(get_);
    sqlite3_reset(get_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail("cannot be read");
    return rc == SQLITE_ROW;
}

std::vector<std::pair<std::string, int>> Store::entries() const {
    std::vector<std::pair<std::string, int>> out;
    std::string refused;
    const int rc =
        run(db_,
            "SELECT \"key\", value, typeof(value) = 'integer' FROM progress "
            "ORDER BY \"key\"",
            [&](sqlite3_stmt* s) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                std::string key = text ? text : "";
                if (!refused.empty()) return;
                if (std::any_of(key.begin(), key.end(), [](char c) {
                        return control_character(static_cast<unsigned char>(c));
                    }))
                    refused = "holds key " + shown_key(key) + " with a control character";
                else if (sqlite3_column_int(s, 2) == 0)
                    refused =
                        "holds a value under key " + shown_key(key) + " that is not an integer";
                else
                    out.emplace_back(std::move(key), clamp_to_int(sqlite3_column_int64(s, 1)));
            });
    if (rc != SQLITE_OK) fail("cannot be read");
    if (!refused.empty())
        throw StoreError("store " + path_.string() + " cannot be listed: it " + refused +
                         "; it was left as it is");
    return out;
}

// A refused write is remembered, and breaks the open group so none of it lands alone.
void Store::refuse_write(const std::string& message) {
    if (write_failure_.empty()) write_failure_ = message;
    if (depth_ > 0 && aborted_.empty()) aborted_ = message;
    throw StoreError(message);
}

void Store::set(std::string_view key, int value) {
    check_key(key);
    ++changes_;
    if (!aborted_.empty()) throw StoreError(aborted_);
    int rc = bind_key(set_, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(set_, 2, value);
    if (rc == SQLITE_OK) rc = sqlite3_step(set_);
    sqlite3_reset(set_);
    if (rc != SQLITE_DONE)
        refuse_write("store " + path_.string() + " cannot be written: " + sqlite3_errmsg(db_));
    if (sqlite3_changes(db_) == 0)
        refuse_write("store " + path_.string() + " cannot be written: the value under key " +
                     shown_key(key) + " is not an integer; it was left as it is");
    // Outside a group the write is committed here.
    if (depth_ == 0) persisted();
}

// The page's files live in memory: a committed write goes on to IndexedDB.
void Store::persisted() {
#ifdef __EMSCRIPTEN__
    web::persist_files();
#endif
}

void Store::exec(const char* sql, std::string_view what) {
    if (run(db_, sql) != SQLITE_OK)
        refuse_write("store " + path_.string() + " " + std::string(what) + ": " +
                     sqlite3_errmsg(db_));
}

// The outermost group is SQLite's own transaction, taken for writing at once so another
// process cannot slip in between its reads and writes; inner groups are savepoints.
Store::Transaction::Transaction(Store& store) : store_(store) {
    if (!store_.aborted_.empty()) throw StoreError(store_.aborted_);
    store_.exec(store_.depth_ == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT nested",
                "cannot start a group of writes");
    ++store_.depth_;
}

void Store::Transaction::commit() {
    if (!open_) throw StoreError("store " + store_.path_.string() + ": a group ended twice");
    if (!store_.aborted_.empty()) {
        const std::string why = store_.aborted_;
        roll_back();
        throw StoreError(why);
    }
    if (store_.depth_ > 1) {
        // An inner group lands with the outermost; only a savepoint SQLite already dropped
        // fails to release, and then the whole group is broken.
        if (run(store_.db_, "RELEASE nested") != SQLITE_OK)
            store_.aborted_ = "store " + store_.path_.string() +
                              " cannot be written: " + sqlite3_errmsg(store_.db_);
        open_ = false;
        --store_.depth_;
        return;
    }
    // The full sync at COMMIT makes the group durable before this returns.
    if (run(store_.db_, "COMMIT") != SQLITE_OK) {
        const std::string why =
            "store " + store_.path_.string() + " cannot be written: " + sqlite3_errmsg(store_.db_);
        if (store_.write_failure_.empty()) store_.write_failure_ = why;
        roll_back();
        throw StoreError(why);
    }
    open_ = false;
    store_.depth_ = 0;
    store_.persisted();
}

void Store::Transaction::roll_back() noexcept {
    open_ = false;
    ++store_.changes_;
    // SQLite may have ended the transaction itself after a failed write (a full disk).
    if (!sqlite3_get_autocommit(store_.db_)) {
        if (store_.depth_ == 1) {
            run(store_.db_, "ROLLBACK");
        } else {
            run(store_.db_, "ROLLBACK TO nested");
            run(store_.db_, "RELEASE nested");
        }
    }
    if (--store_.depth_ == 0) store_.aborted_.clear();
}

Store::Transaction::~Transaction() {
    if (open_) roll_back();
}

void Store::fill_up() {
    ++changes_;
    // SQLite never sets the limit below the pages in use, so 1 means "as it is now".
    if (run(db_, "PRAGMA max_page_count = 1") != SQLITE_OK) fail("cannot be configured");
    // Long fillers first, then ever shorter ones for the last few bytes.
    int serial = 0;
    for (const std::size_t length : {400u, 100u, 20u, 8u}) {
        for (;;) {
            std::string key = "~fill" + std::to_string(serial++);
            key.resize(std::max(length, key.size()), '.');
            int rc = bind_key(set_, key);
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(set_, 2, 0);
            if (rc == SQLITE_OK) rc = sqlite3_step(set_);
            sqlite3_reset(set_);
            if (rc == SQLITE_DONE) continue;
            if ((rc & 0xff) != SQLITE_FULL) fail("cannot be filled");
            break;
        }
    }
}

fs::path Store::default_path() {
    // Relative values are invalid by the XDG rules and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "furrow" / "progress.db";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* pw = getpwuid(getuid());
        if (pw == nullptr || pw->pw_dir == nullptr || *pw->pw_dir == '\0')
            throw StoreError("store: no home directory to keep progress in");
        home = pw->pw_dir;
    }
    return fs::path(home) / ".local" / "share" / "furrow" / "progress.db";
}

} // namespace furrow
