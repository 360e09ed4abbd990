#include "platform/store/store.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/persist.h"
#endif

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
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
constexpr const char* kUpsert = "INSERT INTO progress(\"key\", value) VALUES(?1, ?2) "
                                "ON CONFLICT(\"key\") DO UPDATE SET value = excluded.value";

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
        fail(primary == SQLITE_NOTADB ? "is not a valid database" : "cannot be read");
    }
    if (!problem.empty())
        throw StoreError("store " + path_.string() + " is not a valid database: " + problem);
    if (path_.string() != kMemory) check_file();

    // WAL lets a reader in while we write. It may be refused (in-memory stores, file systems
    // without shared memory); the full sync below keeps every write durable either way.
    if (run(db_, "PRAGMA journal_mode=WAL") != SQLITE_OK) fail("cannot be configured");
    if (run(db_, "PRAGMA synchronous=FULL") != SQLITE_OK) fail("cannot be configured");
    if (run(db_, kCreateTable) != SQLITE_OK) fail("cannot be created");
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

int Store::get(std::string_view key) const {
    int rc = bind_key(get_, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(get_);
    int value = 0;
    if (rc == SQLITE_ROW) {
        value = clamp_to_int(sqlite3_column_int64(get_, 0));
    } else if (rc != SQLITE_DONE) {
        sqlite3_reset(get_);
        fail("cannot be read");
    }
    sqlite3_reset(get_);
    return value;
}

bool Store::has(std::string_view key) const {
    int rc = bind_key(get_, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(get_);
    sqlite3_reset(get_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail("cannot be read");
    return rc == SQLITE_ROW;
}

std::vector<std::pair<std::string, int>> Store::entries() const {
    std::vector<std::pair<std::string, int>> out;
    const int rc =
        run(db_, "SELECT \"key\", value FROM progress ORDER BY \"key\"", [&](sqlite3_stmt* s) {
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            out.emplace_back(key ? key : "", sqlite3_column_int(s, 1));
        });
    if (rc != SQLITE_OK) fail("cannot be read");
    return out;
}

void Store::set(std::string_view key, int value) {
    int rc = bind_key(set_, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(set_, 2, value);
    if (rc == SQLITE_OK) rc = sqlite3_step(set_);
    sqlite3_reset(set_);
    if (rc != SQLITE_DONE) {
        try {
            fail("cannot be written");
        } catch (const StoreError& e) {
            if (write_failure_.empty()) write_failure_ = e.what();
            throw;
        }
    }
#ifdef __EMSCRIPTEN__
    // The page's files live in memory: the committed write goes on to IndexedDB.
    web::persist_files();
#endif
}

void Store::fill_up() {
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
