// Progress survives a kill at any moment. A shim under SQLite counts every write the store
// makes to its files and ends the process at the k-th; for every k of a whole session and of a
// run of purchases, the store must then open, and what it holds must be a state the game could
// have stopped in: no coins or purchases gone backwards, no key written without the key that
// must agree with it (an acceptance without its reward, a level played and not paid, an item
// owned and not paid for).
#include "app/session.h"
#include "menu/customisation_shop.h"
#include "menu/customisation_shop_tractor.h"
#include "menu/garage.h"
#include "platform/core/engine.h"
#include "platform/core/shared_state.h"
#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace furrow {
namespace {

namespace fs = std::filesystem;

// ---- The shim: SQLite's own file layer with a write counter in front of it.

constexpr int kKilled = 42; // the exit status of a process the shim ended

sqlite3_vfs* real_vfs = nullptr;
long writes_seen = 0;
long kill_at = 0; // 0: never

struct ShimFile {
    sqlite3_file base; // what SQLite sees; the real file follows it
    sqlite3_file* real;
};

sqlite3_file* real_of(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f)->real;
}

int shim_write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    if (++writes_seen == kill_at) _exit(kKilled); // the k-th write never reaches the file
    return real_of(f)->pMethods->xWrite(real_of(f), data, amount, offset);
}

int shim_close(sqlite3_file* f) {
    return real_of(f)->pMethods->xClose(real_of(f));
}
int shim_read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return real_of(f)->pMethods->xRead(real_of(f), data, amount, offset);
}
int shim_truncate(sqlite3_file* f, sqlite3_int64 size) {
    return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int shim_sync(sqlite3_file* f, int flags) {
    return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int shim_file_size(sqlite3_file* f, sqlite3_int64* size) {
    return real_of(f)->pMethods->xFileSize(real_of(f), size);
}
int shim_lock(sqlite3_file* f, int level) {
    return real_of(f)->pMethods->xLock(real_of(f), level);
}
int shim_unlock(sqlite3_file* f, int level) {
    return real_of(f)->pMethods->xUnlock(real_of(f), level);
}
int shim_check_lock(sqlite3_file* f, int* out) {
    return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int shim_control(sqlite3_file* f, int op, void* arg) {
    return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int shim_sector_size(sqlite3_file* f) {
    return real_of(f)->pMethods->xSectorSize(real_of(f));
}
int shim_device(sqlite3_file* f) {
    return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
}
int shim_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real_of(f)->pMethods->xShmMap(real_of(f), page, size, extend, out);
}
int shim_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void shim_shm_barrier(sqlite3_file* f) {
    real_of(f)->pMethods->xShmBarrier(real_of(f));
}
int shim_shm_unmap(sqlite3_file* f, int delete_flag) {
    return real_of(f)->pMethods->xShmUnmap(real_of(f), delete_flag);
}
// No memory-mapped reads or writes: every write goes through shim_write.
int shim_fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}
int shim_unfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

const sqlite3_io_methods shim_methods = {
    3,
    shim_close,
    shim_read,
    shim_write,
    shim_truncate,
    shim_sync,
    shim_file_size,
    shim_lock,
    shim_unlock,
    shim_check_lock,
    shim_control,
    shim_sector_size,
    shim_device,
    shim_shm_map,
    shim_shm_lock,
    shim_shm_barrier,
    shim_shm_unmap,
    shim_fetch,
    shim_unfetch,
};

int shim_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    auto* file = reinterpret_cast<ShimFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->base.pMethods = nullptr;
    const int rc = real_vfs->xOpen(real_vfs, name, file->real, flags, out_flags);
    if (file->real->pMethods != nullptr) file->base.pMethods = &shim_methods;
    return rc;
}
int shim_delete(sqlite3_vfs*, const char* name, int sync) {
    return real_vfs->xDelete(real_vfs, name, sync);
}
int shim_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return real_vfs->xAccess(real_vfs, name, flags, out);
}
int shim_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return real_vfs->xFullPathname(real_vfs, name, size, out);
}
int shim_randomness(sqlite3_vfs*, int size, char* out) {
    return real_vfs->xRandomness(real_vfs, size, out);
}
int shim_sleep(sqlite3_vfs*, int micros) {
    return real_vfs->xSleep(real_vfs, micros);
}
int shim_current_time(sqlite3_vfs*, double* out) {
    return real_vfs->xCurrentTime(real_vfs, out);
}
int shim_last_error(sqlite3_vfs*, int size, char* out) {
    return real_vfs->xGetLastError(real_vfs, size, out);
}
int shim_current_time_64(sqlite3_vfs*, sqlite3_int64* out) {
    return real_vfs->xCurrentTimeInt64(real_vfs, out);
}

// Makes the shim SQLite's default file layer in this process; `k` > 0 ends it at write k.
void install_shim(long k) {
    static sqlite3_vfs shim{};
    real_vfs = sqlite3_vfs_find(nullptr);
    shim.iVersion = 2;
    shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + real_vfs->szOsFile;
    shim.mxPathname = real_vfs->mxPathname;
    shim.zName = "killpoint";
    shim.xOpen = shim_open;
    shim.xDelete = shim_delete;
    shim.xAccess = shim_access;
    shim.xFullPathname = shim_full_pathname;
    shim.xRandomness = shim_randomness;
    shim.xSleep = shim_sleep;
    shim.xCurrentTime = shim_current_time;
    shim.xGetLastError = shim_last_error;
    shim.xCurrentTimeInt64 = shim_current_time_64;
    sqlite3_vfs_register(&shim, 1);
    writes_seen = 0;
    kill_at = k;
}

// ---- The runs, each in a child process of its own.

fs::path game_scenes() {
    return fs::path(FURROW_SOURCE_DIR) / "scenes";
}

// Runs `play` on a fresh engine over the store at `store` with the shim ending the process at
// write `k`. Returns the exit status; a run that ends by itself writes its count of writes and
// what `play` returned into `report`.
int run_child(const fs::path& store, long k, const fs::path& report,
              const std::function<std::string(Engine&)>& play) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // The game's own lines are not this test's output.
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        int code = 0;
        try {
            install_shim(k);
            reset_shared_state();
            EngineOptions options;
            options.scene_dir = game_scenes();
            Engine engine(options);
            engine.set_store(std::make_unique<Store>(store));
            const std::string result = play(engine);
            std::ofstream(report) << writes_seen << "\n" << result;
        } catch (...) {
            code = 3;
        }
        _exit(code);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

using Entries = std::map<std::string, int>;

// What a store holds, as the game opens it after a kill.
Entries open_after_kill(const fs::path& path) {
    Store store(path);
    const auto all = store.entries();
    return Entries(all.begin(), all.end());
}

int value(const Entries& e, const std::string& key) {
    const auto it = e.find(key);
    return it == e.end() ? 0 : it->second;
}

struct KillPoints {
    long writes = 0;            // in the whole run, unkilled
    std::string result;         // what the run's play() returned
    std::vector<Entries> after; // after the kill at write 1, 2, ...; last the whole run
};

std::string where(const KillPoints& points, std::size_t i) {
    if (i + 1 == points.after.size()) return "after the whole run";
    return "after the kill at write " + std::to_string(i + 1) + " of " +
           std::to_string(points.writes);
}

// The whole run once to count its writes, then a kill at each. `prepare` sets up the store
// file beforehand, without the shim.
KillPoints kill_at_every_write(const fs::path& dir, const std::function<void(Store&)>& prepare,
                               const std::function<std::string(Engine&)>& play) {
    KillPoints points;
    const fs::path report = dir / "report";
    const auto fresh_store = [&] {
        const fs::path path = dir / "progress.db";
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(path.string() + suffix);
        if (prepare) {
            Store store(path);
            prepare(store);
        }
        return path;
    };
    const fs::path path = fresh_store();
    const int whole = run_child(path, 0, report, play);
    if (whole != 0) {
        ADD_FAILURE() << "the unkilled run ended with status " << whole;
        return points;
    }
    std::ifstream in(report);
    in >> points.writes;
    in.ignore();
    points.result.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const Entries whole_run = open_after_kill(path);

    for (long k = 1; k <= points.writes; ++k) {
        const fs::path store = fresh_store();
        const int status = run_child(store, k, report, play);
        if (status != kKilled) {
            ADD_FAILURE() << "the run killed at write " << k << " ended with status " << status;
            return points;
        }
        try {
            points.after.push_back(open_after_kill(store));
        } catch (const StoreError& e) {
            ADD_FAILURE() << "after the kill at write " << k << ": " << e.what();
            return points;
        }
    }
    points.after.push_back(whole_run);
    return points;
}

// A fresh directory per test, removed afterwards.
class KillPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("furrow_kill_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

// The session from a fresh store: the first-run reward, two story levels paid, back to the
// menu. Every state after a kill is the reward with its coins or neither, and every played
// level with its payout or neither; the balance and the marks only grow from kill to kill.
TEST_F(KillPointTest, ASessionKilledAtEveryWrite) {
    const KillPoints points = kill_at_every_write(dir_, {}, [](Engine& engine) {
        std::ostringstream out, err;
        if (run_session(engine, SessionTimings{}, out, err) != 0)
            throw std::runtime_error(err.str());
        return out.str();
    });
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(points.writes, 10);

    // What each level paid, from the session's own lines, in the order it played them.
    std::vector<int> paid;
    const std::regex line("completed in [0-9.]+ s of game time, ([0-9]+) coins paid");
    for (auto it = std::sregex_iterator(points.result.begin(), points.result.end(), line);
         it != std::sregex_iterator(); ++it)
        paid.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(paid.size(), 2u) << points.result;
    const Entries& last = points.after.back();
    ASSERT_EQ(value(last, "permission"), 1);
    ASSERT_EQ(value(last, "LevelPlayed0"), 1);
    ASSERT_EQ(value(last, "LevelPlayed1"), 1);
    ASSERT_EQ(value(last, "totalBalance"), 500 + paid[0] + paid[1]);

    const Entries* before = nullptr;
    for (std::size_t i = 0; i < points.after.size(); ++i) {
        const Entries& now = points.after[i];
        SCOPED_TRACE(where(points, i));
        const int owed = 500 * value(now, "permission") + paid[0] * value(now, "LevelPlayed0") +
                         paid[1] * value(now, "LevelPlayed1");
        EXPECT_EQ(value(now, "totalBalance"), owed);
        if (before) {
            for (const char* key : {"totalBalance", "permission", "LevelPlayed0", "LevelPlayed1"})
                EXPECT_GE(value(now, key), value(*before, key)) << key;
        }
        before = &now;
    }
}

// A run of purchases from 10000 coins: paint from the menu's quick paint, every item of the
// shop's four priced rows, two vehicles in the garage. After every kill each owned item is paid
// for and each paid coin bought an item; nothing owned is lost from kill to kill.
TEST_F(KillPointTest, PurchasesKilledAtEveryWrite) {
    constexpr int start = 10000;
    const KillPoints points = kill_at_every_write(
        dir_, [](Store& store) { store.set("totalBalance", start); },
        [](Engine& engine) {
            std::ostringstream prices; // "key price" for each item bought
            const auto bought = [&](const std::string& key, int price) {
                if (engine.store().get(key) != 1) throw std::runtime_error(key + " not bought");
                prices << key << " " << price << "\n";
            };
            const auto open = [&](const char* scene) {
                engine.load_scene(scene);
                engine.run_frames(2);
            };

            open("MySelection");
            auto* quick = engine.find_component<Texturechange1>();
            if (!quick) throw std::runtime_error("no quick paint");
            for (int n : {1, 2}) {
                quick->tectot1Texture(n);
                quick->buytexture();
                bought(std::to_string(n) + "tractor1", n * 100);
            }

            open("Shop");
            auto* shop = engine.find_component<Texturechange>();
            if (!shop) throw std::runtime_error("no shop");
            struct Row {
                const char* word;
                void (Texturechange::*preview)(int);
                void (Texturechange::*buy)();
            };
            const Row rows[] = {
                {"tractorwheel", &Texturechange::tectotwheel, &Texturechange::buytexturewheel},
                {"flag", &Texturechange::Flagstexs, &Texturechange::buyflagss},
                {"stering", &Texturechange::APPLYSTERING, &Texturechange::buystrngs},
                {"tractor1", &Texturechange::tectot1Texture, &Texturechange::buytexture},
            };
            for (const Row& row : rows)
                for (int n = row.word == std::string("tractor1") ? 3 : 1; n <= 3; ++n) {
                    (shop->*row.preview)(n);
                    (shop->*row.buy)();
                    bought(std::to_string(n) + row.word, n * 200);
                }

            open("Garage");
            auto* garage = engine.find_component<VehicleSelectionN>();
            if (!garage) throw std::runtime_error("no garage");
            for (int n : {1, 2}) {
                VehicleSelectionN::_index = n;
                garage->Buy();
                bought("Vehicle" + std::to_string(n), garage->VehiclePrice.at(n));
            }
            return prices.str();
        });
    ASSERT_FALSE(HasFailure());

    std::map<std::string, int> price;
    std::istringstream in(points.result);
    for (std::string key; in >> key;)
        in >> price[key];
    ASSERT_EQ(price.size(), 14u) << points.result;
    ASSERT_GT(points.writes, static_cast<long>(price.size()));

    const Entries* before = nullptr;
    for (std::size_t i = 0; i < points.after.size(); ++i) {
        const Entries& now = points.after[i];
        SCOPED_TRACE(where(points, i));
        int spent = 0;
        for (const auto& [key, cost] : price)
            spent += value(now, key) * cost;
        EXPECT_EQ(value(now, "totalBalance") + spent, start);
        if (before) {
            for (const auto& [key, cost] : price)
                EXPECT_GE(value(now, key), value(*before, key)) << key;
        }
        before = &now;
    }
    EXPECT_EQ(value(points.after.back(), "totalBalance"),
              start - std::accumulate(price.begin(), price.end(), 0,
                                      [](int sum, const auto& p) { return sum + p.second; }));
}

} // namespace
} // namespace furrow
