#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace furrow {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class StoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Names of parameterised tests contain slashes, which would turn into nested directories
        // here.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps test processes that run at the same time out of each other's
        // directories.
        dir_ = fs::temp_directory_path() / ("furrow_" + std::to_string(getpid()) + "_" + name);
        // A run that was killed never reached TearDown, and process ids are reused, so an old
        // directory may be in the way.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Stores are locals of the test bodies, so they are closed by the time this runs.
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

std::string read_bytes(const fs::path& path) {
    // A file that can't be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream truncates an existing file and closes at the end of the statement, so
    // the bytes are in place when this returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Builds a database with plain SQLite, the way another program would leave one.
void make_database(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT returns from this helper only. The failure is recorded, but the calling test carries
    // on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // SQLite leaves err null on success. The text is copied before it is freed, and the handle is
    // closed before the assertion, so a failure leaks neither.
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

TEST(StoreMemoryTest, AbsentKeyReadsZero) {
    Store store(":memory:");
    EXPECT_EQ(store.get("LevelNo"), 0);
    EXPECT_FALSE(store.has("LevelNo"));
}

// A reader that keeps a value reads it again when changes() moves: every write moves it, and
// so does a group taken back, which puts older values back; reads never do.
TEST(StoreMemoryTest, ChangesMoveWithEveryWriteAndEveryGroupTakenBack) {
    Store store(":memory:");
    std::uint64_t seen = store.changes();
    auto moved = [&] {
        const bool m = store.changes() != seen;
        seen = store.changes();
        return m;
    };
    store.get("ShowFps");
    EXPECT_FALSE(moved());
    store.set("ShowFps", 1);
    EXPECT_TRUE(moved());
    store.set("ShowFps", 1); // the same value again still counts
    EXPECT_TRUE(moved());
    {
        Store::Transaction group(store);
        store.set("ShowFps", 0);
        EXPECT_TRUE(moved());
    } // taken back: 1 again
    EXPECT_TRUE(moved());
    EXPECT_EQ(store.get("ShowFps"), 1);
    store.atomically([&] { store.set("ShowFps", 0); });
    EXPECT_TRUE(moved());
    EXPECT_FALSE(moved());
}

// Each key is its own entry: no folding of case, no prefix matching, no SQL in a key.
TEST(StoreMemoryTest, KeysAreExactAndCaseSensitive) {
    const std::vector<std::string> keys = {
        "Sound",        "sound",         "SOUND",         "",
        "LevelPlayed1", "LevelPlayed10", "3tractorwheel", "k'); DROP TABLE progress; --",
        "Straße"};
    Store store(":memory:");
    for (std::size_t i = 0; i < keys.size(); ++i)
        store.set(keys[i], static_cast<int>(i) + 100);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store.get(keys[i]), static_cast<int>(i) + 100) << "key \"" << keys[i] << "\"";
    EXPECT_EQ(store.get("LevelPlayed"), 0);
    EXPECT_EQ(store.get("sounD"), 0);
}

// Each value overwrites the one before it, across the whole 32-bit range.
TEST(StoreMemoryTest, OverwritesRoundTripEveryValue) {
    Store store(":memory:");
    // Covers both limits of int. 150 stands between the zeros so that the last 0 has to replace
    // something.
    for (const int value : {1, INT_MAX, INT_MIN, -1, 0, 150, 0}) {
        store.set("totalBalance", value);
        EXPECT_EQ(store.get("totalBalance"), value);
    }
    // A written 0 is an entry, unlike an absent key.
    EXPECT_TRUE(store.has("totalBalance"));
}

TEST(StoreMemoryTest, InMemoryStoresAreSeparate) {
    Store a(":memory:");
    Store b(":memory:");
    a.set("LevelNo", 4);
    // 0 is the reading of an absent key, so the write to the first store did not reach this one.
    EXPECT_EQ(b.get("LevelNo"), 0);
}

TEST_F(StoreFileTest, ValuesSurviveReopenAndMissingDirectoriesAreCreated) {
    const fs::path path = dir_ / "nested" / "deeper" / "progress.db";
    {
        // The inner block closes this store, so the values read further down must come from the
        // file.
        Store store(path);
        EXPECT_EQ(store.path(), path);
        store.set("LevelNo", 3);
        store.set("LevelNo", 5);
        store.set("Sound", 1);
        store.set("TotalCash", INT_MIN);
    }
    Store store(path);
    EXPECT_EQ(store.get("LevelNo"), 5);
    EXPECT_EQ(store.get("Sound"), 1);
    EXPECT_EQ(store.get("TotalCash"), INT_MIN);
    EXPECT_EQ(store.get("Control"), 0);
}

// Nothing is cached: what one store on a file writes, another on the same file reads.
TEST_F(StoreFileTest, TwoStoresOnOneFileSeeEachOthersWrites) {
    const fs::path path = dir_ / "progress.db";
    Store writer(path);
    Store reader(path);
    writer.set("LevelNoNew", 2);
    EXPECT_EQ(reader.get("LevelNoNew"), 2);
    reader.set("LevelNoNew", 7);
    EXPECT_EQ(writer.get("LevelNoNew"), 7);
}

// A file that is not our store is refused by name and left byte for byte as it was.
TEST_F(StoreFileTest, ForeignFilesAreRefusedAndLeftUntouched) {
    struct Case {
        const char* label;
        const char* sql;   // builds the file with SQLite when set
        std::string bytes; // otherwise the file's contents
        const char* reason;
    };
    // The header case passes its length of 16 to keep the closing zero byte, and 4080 more bytes
    // bring the file to 4096.
    const std::vector<Case> cases = {
        {"text file", nullptr, "LevelNo=3\nSound=1\n", "file is not a database"},
        {"header then garbage", nullptr,
         std::string("SQLite format 3\0", 16) + std::string(4080, '\xab'), ""},
        {"keys fold case",
         "CREATE TABLE progress(\"key\" TEXT PRIMARY KEY COLLATE NOCASE, value INTEGER)", "",
         "case-sensitive"},
        {"other columns", "CREATE TABLE progress(name TEXT, amount REAL)", "", "progress"},
        {"a view of that name", "CREATE TABLE t(a); CREATE VIEW progress AS SELECT a FROM t", "",
         "not a table"},
        {"another program's database", "CREATE TABLE scores(name TEXT, points INTEGER)", "",
         "another program's tables and no \"progress\" table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a file of its own, so side files from one case can't affect the next.
        const fs::path path = dir_ / (std::string(c.label) + ".db");
        if (c.sql)
            make_database(path, c.sql);
        else
            write_bytes(path, c.bytes);
        const std::string before = read_bytes(path);

        try {
            Store store(path);
            // Reached only if the constructor did not throw. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "opened";
        } catch (const StoreError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("store " + path.string() + " is not a valid database"),
                      std::string::npos)
                << msg;
            EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
        }
        EXPECT_EQ(read_bytes(path), before);
        // SQLite puts a -wal file beside a database it uses in write-ahead mode, so merely opening
        // someone else's file could leave a trace next to it.
        EXPECT_FALSE(fs::exists(path.string() + "-wal"));
    }
}

// A store cut short or scribbled over may still open; it is refused with its path and how to
// start anew, and not a byte of it (or of its journal) changes.
TEST_F(StoreFileTest, DamagedStoresAreRefusedAndLeftAsTheyAre) {
    const fs::path path = dir_ / "progress.db";
    {
        Store store(path);
        for (int i = 0; i < 400; ++i)
            store.set("LevelPlayed" + std::to_string(i), i);
    }
    // Read after the block above closed the store. When its last connection closes, SQLite folds a
    // -wal file back into the main one, so these bytes are complete.
    const std::string whole = read_bytes(path);
    // Guards the indexing below, which would run past the end of a shorter string. The 400 entries
    // are there to reach this size.
    ASSERT_GT(whole.size(), 3 * 4096u);
    struct Case {
        const char* label;
        std::string bytes;
    };
    std::string scribbled = whole;
    // Overwrites 300 bytes, offsets 8292 to 8591, well behind the file header, so the file still
    // looks like a database from its start.
    for (std::size_t i = 2 * 4096 + 100; i < 2 * 4096 + 400; ++i)
        scribbled[i] = '\x5a';
    const Case cases[] = {
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"scribbled over", scribbled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both cases use the same path, and each write replaces what the previous case left.
        write_bytes(path, c.bytes);
        try {
            Store store(path);
            ADD_FAILURE() << "opened";
        } catch (const StoreError& e) {
            const std::string msg = e.what();
            // Searching backwards from position 0 can match only at the very start, so this is a
            // test for a prefix.
            EXPECT_EQ(msg.rfind("store " + path.string() + " is damaged (", 0), 0u) << msg;
            EXPECT_NE(msg.find("it was left as it is. To start anew, move it aside with its -wal "
                               "and -shm files, if any (mv " +
                               path.string() + " " + path.string() + ".damaged-"),
                      std::string::npos)
                << msg;
        }
        EXPECT_EQ(read_bytes(path), c.bytes);
        EXPECT_FALSE(fs::exists(path.string() + "-wal"));
    }
}

// A full disk, as SQLite meets it: the write fails with its own message and is remembered;
// what was stored before still reads.
TEST_F(StoreFileTest, AWriteOnAFullDiskFailsAndIsRemembered) {
    const fs::path path = dir_ / "progress.db";
    Store store(path);
    store.set("totalBalance", 150);
    // Filling up is not a failed write, so nothing may be remembered yet. Only the set() that
    // follows causes the failure.
    store.fill_up();
    EXPECT_TRUE(store.write_failure().empty());
    try {
        store.set("LevelPlayed2", 1);
        ADD_FAILURE() << "written";
    } catch (const StoreError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "store " + path.string() + " cannot be written: database or disk is full");
    }
    // The remembered text must equal the thrown one, so a caller can still learn of the failure
    // after the exception has been handled.
    EXPECT_EQ(store.write_failure(),
              "store " + path.string() + " cannot be written: database or disk is full");
    EXPECT_EQ(store.get("totalBalance"), 150);
    EXPECT_FALSE(store.has("LevelPlayed2"));
}

TEST_F(StoreFileTest, UnusablePathIsReportedByName) {
    // A regular file stands where a directory is needed. That fails whatever the user's rights
    // are, unlike a directory with its permissions removed.
    const fs::path blocker = dir_ / "plain-file";
    write_bytes(blocker, "x");
    const fs::path path = blocker / "progress.db";
    try {
        Store store(path);
        ADD_FAILURE() << "opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
}

// Waits (bounded) for the next number the writer reports; nothing when it stops reporting.
std::optional<int> next_report(int fd, int timeout_ms) {
    int value = 0;
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so the loop gathers them until a whole int is
    // there.
    while (got < sizeof value) {
        pollfd p{fd, POLLIN, 0};
        // Covers both timeout and error. The limit applies to each wait, and 0 means taking only
        // what has already arrived.
        if (poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
        const ssize_t n = read(fd, reinterpret_cast<char*>(&value) + got, sizeof value - got);
        // A result of 0 means that the write end is closed and the pipe drained, which is how a
        // dead writer shows up.
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return value;
}

// A writer killed at an arbitrary moment loses none of the writes it had seen committed, and
// leaves a database that opens cleanly.
TEST_F(StoreFileTest, KilledWriterLosesNoCommittedWrite) {
    const fs::path path = dir_ / "progress.db";
    // The parent kills the writer after this many reports. The far higher limit on writes keeps
    // the writer busy until then, and together with its deadline ends it even if nobody kills it.
    constexpr int kWantedCommits = 300;
    constexpr int kMaxWrites = 200000;

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With its own copy of the read end open, the child could go on writing to the pipe after
        // the parent had died.
        close(fds[0]);
        try {
            Store store(path);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            for (int i = 1; i <= kMaxWrites && std::chrono::steady_clock::now() < deadline; ++i) {
                // The order carries the proof. The numbered key comes before "k", so k == i
                // implies that "k<i>" is stored, and the report comes after both, so a reported i
                // implies the two of them.
                store.set("k" + std::to_string(i), i);
                store.set("k", i);
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
            }
        } catch (...) {
            // _exit() skips exit handlers and buffered output copied from the parent. An exception
            // that got past here would leave the child running the rest of the test program.
            _exit(2);
        }
        _exit(0);
    }
    // While the parent held this end open, the pipe would never report its end, and a dead writer
    // would be noticed only by timeout.
    close(fds[1]);
    // A failing ASSERT returns from the test early. The destructor then kills and reaps the child,
    // so it neither lingers nor keeps writing into the directory being removed.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{child};

    int last = 0;
    while (last < kWantedCommits) {
        const auto report = next_report(fds[0], 30000);
        if (!report) break;
        last = *report;
    }
    ASSERT_GE(last, kWantedCommits) << "the writer stopped early";
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child has been reaped and its id may be given to another process, so the destructor must
    // not signal it.
    reaper.pid = 0;
    // kill() also succeeds on a child that has exited but not been reaped, so only the status
    // tells whether the signal ended it.
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer finished before it was killed";
    // Reports already in the pipe were sent after their writes committed.
    while (const auto report = next_report(fds[0], 0))
        last = *report;
    close(fds[0]);

    // Plain SQLite examines the file first, so the verdict doesn't depend on the store's own
    // checks.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string integrity;
    // The callback appends each row it receives. A sound database yields the single row "ok", so
    // an additional row breaks the comparison.
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] ? values[0] : "NULL";
            // A non-zero result would abort the query.
            return 0;
        },
        &integrity, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(integrity, "ok");

    Store store(path);
    for (int j = 1; j <= last; ++j)
        ASSERT_EQ(store.get("k" + std::to_string(j)), j) << "lost committed write " << j;
    // The write after the last report may have committed too, but nothing beyond it.
    const int k = store.get("k");
    // If the last report was 312, k may be 312, or 313 when the kill fell between the commit and
    // its report. Write 314 starts only once report 313 is in the pipe, where the drain above
    // would have found it.
    EXPECT_GE(k, last);
    EXPECT_LE(k, last + 1);
    if (k == last + 1) {
        EXPECT_EQ(store.get("k" + std::to_string(k)), k);
    }
    EXPECT_EQ(store.get("k" + std::to_string(last + 2)), 0);
}

// The message of the StoreError that `f` throws; a failure when it throws none.
template <class F> std::string refusal(F&& f) {
    try {
        f();
    } catch (const StoreError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no StoreError";
    return "";
}

// A group lands whole when committed and not at all when left any other way; a second store
// on the file sees none of it before the commit.
TEST_F(StoreFileTest, AGroupLandsWholeOrNotAtAll) {
    const fs::path path = dir_ / "progress.db";
    Store store(path);
    Store other(path);
    store.set("totalBalance", 100);
    {
        Store::Transaction group(store);
        store.set("permission", 1);
        store.set("totalBalance", 600);
        EXPECT_EQ(store.get("totalBalance"), 600); // the group reads its own writes
        EXPECT_EQ(other.get("totalBalance"), 100);
        EXPECT_FALSE(other.has("permission"));
        group.commit();
    }
    EXPECT_EQ(other.get("totalBalance"), 600);
    EXPECT_EQ(other.get("permission"), 1);

    // Left by an exception.
    EXPECT_THROW(store.atomically([&] {
        store.set("3tractorwheel", 1);
        throw std::runtime_error("the button's handler failed");
    }),
                 std::runtime_error);
    // Left without a commit; an inner group lands only with the outer one.
    {
        Store::Transaction outer(store);
        store.atomically([&] { store.set("1flag", 1); });
        store.set("totalBalance", 400);
    }
    for (const Store* s : {&store, &other}) {
        EXPECT_FALSE(s->has("3tractorwheel"));
        EXPECT_FALSE(s->has("1flag"));
        EXPECT_EQ(s->get("totalBalance"), 600);
    }
    // The store takes single writes again after a group that did not land.
    store.set("totalBalance", 700);
    EXPECT_EQ(other.get("totalBalance"), 700);
}

// On a full disk the write that fails breaks its group: the writes before it are taken back and
// the rest of the group is refused, so nothing of it lands alone.
TEST_F(StoreFileTest, AFailedWriteBreaksItsGroup) {
    const fs::path path = dir_ / "progress.db";
    Store store(path);
    store.set("totalBalance", 800);
    store.fill_up();
    Store::Transaction group(store);
    // Small enough to fit on the page that holds it, so only a later write meets the limit.
    store.set("totalBalance", 600);
    std::string first;
    for (int i = 0; first.empty() && i < 1000; ++i) {
        try {
            store.set("2tractor1" + std::string(200, 'x') + std::to_string(i), 1);
        } catch (const StoreError& e) {
            first = e.what();
        }
    }
    ASSERT_FALSE(first.empty()) << "the disk never filled";
    EXPECT_EQ(first, "store " + path.string() + " cannot be written: database or disk is full");
    EXPECT_EQ(refusal([&] { store.set("Sound", 1); }), first);
    EXPECT_EQ(refusal([&] { group.commit(); }), first);
    EXPECT_EQ(store.write_failure(), first);
    Store other(path);
    EXPECT_EQ(other.get("totalBalance"), 800);
    EXPECT_FALSE(other.has("Sound"));
}

// A process that dies inside a group leaves none of the group's writes behind.
TEST_F(StoreFileTest, AKillInsideAGroupLeavesNoneOfIt) {
    const fs::path path = dir_ / "progress.db";
    { Store(path).set("totalBalance", 500); }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            Store store(path);
            Store::Transaction group(store);
            store.set("2tractor1", 1);
            store.set("totalBalance", 100);
            _exit(0); // before the commit
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Store store(path);
    EXPECT_EQ(store.get("totalBalance"), 500);
    EXPECT_FALSE(store.has("2tractor1"));
}

int user_version(const fs::path& path) {
    sqlite3* db = nullptr;
    int version = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK)
        sqlite3_exec(
            db, "PRAGMA user_version",
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::atoi(values[0]);
                return 0;
            },
            &version, nullptr);
    sqlite3_close(db);
    return version;
}

// Every store carries the layout it was written in. An older one is stamped as it opens; one
// written by a newer game is refused and left as it is.
TEST_F(StoreFileTest, TheLayoutIsStampedAndANewerOneRefused) {
    const fs::path path = dir_ / "progress.db";
    { Store(path).set("LevelNo", 4); }
    EXPECT_EQ(user_version(path), Store::schema_version);

    make_database(path, "PRAGMA user_version = 0");
    { Store store(path); }
    EXPECT_EQ(user_version(path), Store::schema_version);

    make_database(path, ("PRAGMA user_version = " + std::to_string(Store::schema_version + 1) +
                         "; REPLACE INTO progress VALUES('LevelNo', 9)")
                            .c_str());
    const std::string before = read_bytes(path);
    EXPECT_EQ(refusal([&] { Store store(path); }),
              "store " + path.string() + " was written by a newer version of the game (layout " +
                  std::to_string(Store::schema_version + 1) + ", this game knows up to " +
                  std::to_string(Store::schema_version) + "); it was left as it is");
    EXPECT_EQ(read_bytes(path), before);
}

// A store that cannot take a write is refused as it opens, with its path and the reason, not
// at the first save of the run.
TEST_F(StoreFileTest, AStoreThatCannotBeWrittenIsRefusedAtOpen) {
    const fs::path path = dir_ / "progress.db";
    { Store(path).set("totalBalance", 150); }

    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(refusal([&] { Store store(path); }),
              "store " + path.string() + " cannot be written: the file is read-only (mode 0444)");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);

    // The header's write version above 2: SQLite would read it and refuse every write.
    std::string bytes = read_bytes(path);
    ASSERT_GT(bytes.size(), 20u);
    const std::string good = bytes;
    bytes[18] = 3;
    write_bytes(path, bytes);
    EXPECT_EQ(refusal([&] { Store store(path); }),
              "store " + path.string() +
                  " cannot be written: its header allows only reading (write version 3)");
    EXPECT_EQ(read_bytes(path), bytes);

    write_bytes(path, good);
    EXPECT_EQ(Store(path).get("totalBalance"), 150);
}

// A folder that refuses new files: the store's -wal and -shm files cannot be made beside it.
// Checked as an unprivileged user, since root may write anywhere.
TEST_F(StoreFileTest, AStoreInAFolderThatRefusesFilesIsRefusedAtOpen) {
    const fs::path folder = dir_ / "locked";
    const fs::path path = folder / "progress.db";
    { Store(path).set("totalBalance", 150); }
    // The file itself may be written by anyone; only the folder refuses.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read |
                              fs::perms::others_write);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        std::string message = "opened";
        try {
            Store store(path);
        } catch (const StoreError& e) {
            message = e.what();
        }
        const bool sent =
            write(fds[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        _exit(sent ? 0 : 4);
    }
    close(fds[1]);
    std::string message;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        message.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(message, "store " + path.string() +
                           " cannot be written: attempt to write a readonly database (its folder " +
                           folder.string() +
                           " must let the game keep its -wal and -shm files there)");
    EXPECT_EQ(Store(path).get("totalBalance"), 150);
}

// A key with a control character could break a line of anything that lists the keys (a
// recording, `inspect`); it is refused on every path, and shown escaped.
TEST(StoreMemoryTest, KeysWithControlCharactersAreRefused) {
    struct Case {
        std::string key;
        const char* shown;
    };
    const Case cases[] = {
        {"totalBalance\nLevelNo 19", "\"totalBalance\\nLevelNo 19\""},
        {std::string("nul\0inside", 10), "\"nul\\x00inside\""},
        {"tab\there", "\"tab\\there\""},
        {"\x1b[31mred", "\"\\x1b[31mred\""},
        {"del\x7f", "\"del\\x7f\""},
        {"cr\r", "\"cr\\r\""},
    };
    Store store(":memory:");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string expected =
            std::string("store :memory: refuses key ") + c.shown + ": it holds a control character";
        EXPECT_EQ(refusal([&] { store.set(c.key, 1); }), expected);
        EXPECT_EQ(refusal([&] { (void)store.get(c.key); }), expected);
        EXPECT_EQ(refusal([&] { (void)store.has(c.key); }), expected);
    }
    EXPECT_TRUE(store.entries().empty());
    // Bytes of other scripts are no control characters.
    store.set("Straße\xc2\x85", 1);
    EXPECT_EQ(store.get("Straße\xc2\x85"), 1);
}

// What another tool left in the file: a value that is not an integer is never read as 0 and
// never overwritten, and a key with a control character is not listed.
TEST_F(StoreFileTest, WhatAnotherToolLeftIsRefusedByKey) {
    const fs::path path = dir_ / "progress.db";
    { Store(path).set("LevelNo", 2); }
    struct Case {
        const char* value;
        const char* kind;
    };
    const Case cases[] = {{"'lots'", "text"}, {"2.5", "a fraction"}, {"x'00ff'", "bytes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        make_database(
            path,
            (std::string("REPLACE INTO progress VALUES('totalBalance', ") + c.value + ")").c_str());
        Store store(path);
        EXPECT_EQ(refusal([&] { (void)store.get("totalBalance"); }),
                  "store " + path.string() + " cannot be read: the value under key " +
                      "\"totalBalance\" is " + c.kind + ", not an integer; it was left as it is");
        EXPECT_EQ(refusal([&] { store.set("totalBalance", 0); }),
                  "store " + path.string() + " cannot be written: the value under key " +
                      "\"totalBalance\" is not an integer; it was left as it is");
        EXPECT_EQ(refusal([&] { (void)store.entries(); }),
                  "store " + path.string() + " cannot be listed: it holds a value under key " +
                      "\"totalBalance\" that is not an integer; it was left as it is");
        EXPECT_TRUE(store.has("totalBalance"));
        EXPECT_EQ(store.get("LevelNo"), 2); // other keys read as before
    }
    make_database(path, "REPLACE INTO progress VALUES('totalBalance', 7); "
                        "INSERT INTO progress VALUES('a' || char(10) || 'b', 1)");
    Store store(path);
    EXPECT_EQ(refusal([&] { (void)store.entries(); }),
              "store " + path.string() + " cannot be listed: it holds key \"a\\nb\" with a " +
                  "control character; it was left as it is");
    EXPECT_EQ(store.get("totalBalance"), 7);
}

// Sets or unsets an environment variable and puts it back afterwards.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        // The old value is copied, because the pointer from getenv() may not survive the setenv()
        // below.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvOverride() {
        // An empty optional means that the variable was not set, which differs from being set to
        // an empty string.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object. The literals passed below
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(StoreDefaultPathTest, PrefersXdgDataHomeThenHome) {
    struct Case {
        const char* xdg; // nullptr = unset
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/data/xdg/furrow/progress.db"},
        {nullptr, "/home/tester/.local/share/furrow/progress.db"},
        {"", "/home/tester/.local/share/furrow/progress.db"},
        // Relative values are not valid XDG directories.
        {"relative/data", "/home/tester/.local/share/furrow/progress.db"},
    };
    // Named, because an unnamed temporary would restore HOME at the end of this statement.
    const EnvOverride home("HOME", "/home/tester");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        // Put back at the end of each round, before the next case sets its own value.
        const EnvOverride xdg("XDG_DATA_HOME", c.xdg);
        // The expected path changes from case to case within one process, so the environment has
        // to be read at each call.
        EXPECT_EQ(Store::default_path(), fs::path(c.expected));
    }
}

} // namespace
} // namespace furrow
