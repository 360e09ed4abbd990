// The store against the same statements driven through raw SQLite, both in memory so that
// disk syncs do not drown the difference.
#include "bench/bench_table.h"
#include "platform/store/store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Times one-key writes and reads through the store against RawStore, which runs prepared SQLite
// statements with nothing in between. The two loop templates take either class, so both sides of a
// pair go through the same keys in the same order and only what lies behind set and get differs.
// Each benchmark opens its own in-memory database, so no rows carry over from one to the next;
// only the key list is shared.
FURROW_BENCH_GOAL("store write", 1.2);
FURROW_BENCH_GOAL("store read", 1.2);

constexpr int kKeys = 1000;

// Built on the first call, which the loops make before their clock starts, so no key string is put
// together inside a timed iteration.
const std::vector<std::string>& bench_keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < kKeys; ++i)
            k.push_back("LevelPlayed" + std::to_string(i));
        return k;
    }();
    return keys;
}

// Raw SQLite with the store's pragmas, table and statements.
class RawStore {
public:
    // The table has to exist before the two statements are prepared, because SQLite looks up table
    // names while preparing.
    RawStore() {
        check(sqlite3_open_v2(":memory:", &db_,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr));
        sqlite3_busy_timeout(db_, 2000);
        // An in-memory database keeps its own journal mode and still answers SQLITE_OK, so the
        // check passes.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec(
            "CREATE TABLE IF NOT EXISTS progress(\"key\" TEXT PRIMARY KEY COLLATE BINARY NOT NULL, "
            "value INTEGER NOT NULL) WITHOUT ROWID");
        check(sqlite3_prepare_v3(db_, "SELECT value FROM progress WHERE \"key\" = ?1", -1,
                                 SQLITE_PREPARE_PERSISTENT, &get_, nullptr));
        check(sqlite3_prepare_v3(db_,
                                 "INSERT INTO progress(\"key\", value) VALUES(?1, ?2) "
                                 "ON CONFLICT(\"key\") DO UPDATE SET value = excluded.value",
                                 -1, SQLITE_PREPARE_PERSISTENT, &set_, nullptr));
    }
    // Statements go before the connection: sqlite3_close refuses to close while one is still open.
    ~RawStore() {
        sqlite3_finalize(get_);
        sqlite3_finalize(set_);
        sqlite3_close(db_);
    }

    void set(const std::string& key, int value) {
        // SQLITE_STATIC makes SQLite read the caller's bytes without copying them, so the key must
        // stay alive until the step is done.
        sqlite3_bind_text64(set_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(set_, 2, value);
        if (sqlite3_step(set_) != SQLITE_DONE) std::abort();
        // A statement must be reset before it can be bound again for the next call.
        sqlite3_reset(set_);
    }
    // A key with no row reads as 0; a result other than a row or the end aborts.
    int get(const std::string& key) {
        sqlite3_bind_text64(get_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        int value = 0;
        const int rc = sqlite3_step(get_);
        if (rc == SQLITE_ROW)
            value = static_cast<int>(sqlite3_column_int64(get_, 0));
        else if (rc != SQLITE_DONE)
            std::abort();
        sqlite3_reset(get_);
        return value;
    }

private:
    static void check(int rc) {
        if (rc != SQLITE_OK) std::abort();
    }
    void exec(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
};

template <class S> void write_loop(benchmark::State& state, S& store) {
    const auto& keys = bench_keys();
    int i = 0;
    for (auto _ : state) {
        // The key wraps and the value does not: at i = 1000 LevelPlayed0 is written again, now
        // with 1000, so after the first round each write takes the update branch.
        store.set(keys[static_cast<std::size_t>(i % kKeys)], i);
        ++i;
    }
}

template <class S> void read_loop(benchmark::State& state, S& store) {
    const auto& keys = bench_keys();
    // Filled before the clock starts, so each timed read finds a row.
    for (int i = 0; i < kKeys; ++i)
        store.set(keys[static_cast<std::size_t>(i)], i);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.get(keys[static_cast<std::size_t>(i % kKeys)]));
        ++i;
    }
}

void store_write_ours(benchmark::State& state) {
    furrow::Store store(":memory:");
    write_loop(state, store);
}

void store_write_baseline(benchmark::State& state) {
    RawStore store;
    write_loop(state, store);
}

void store_read_ours(benchmark::State& state) {
    furrow::Store store(":memory:");
    read_loop(state, store);
}

void store_read_baseline(benchmark::State& state) {
    RawStore store;
    read_loop(state, store);
}

BENCHMARK(store_write_ours)->Name("store write/ours");
BENCHMARK(store_write_baseline)->Name("store write/baseline");
BENCHMARK(store_read_ours)->Name("store read/ours");
BENCHMARK(store_read_baseline)->Name("store read/baseline");

} // namespace
