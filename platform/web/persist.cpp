/*
 * Keeps a folder in the browser's IndexedDB through Emscripten's IDBFS. Mounting starts an
 * asynchronous read, and write-backs are accepted once it has ended; Module.furrowFiles holds the
 * state that both steps and the two queries share.
 */
#include "platform/web/persist.h"

#include <emscripten.h>

namespace furrow::web {
namespace {

// clang-format off
EM_JS(void, furrow_mount, (const char* dir), {
    var path = UTF8ToString(dir);
    Module.furrowFiles = {loaded: false, busy: false, again: false, written: 0};
    FS.mkdirTree(path);
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, function(err) {
        if (err) console.error("furrow: the saved progress could not be read: " + err);
        // Set after a failed read too, so a caller polling persistent_loaded() is not left
        // waiting.
        Module.furrowFiles.loaded = true;
    });
});

EM_JS(int, furrow_loaded, (), {
    return Module.furrowFiles && Module.furrowFiles.loaded ? 1 : 0;
});

EM_JS(int, furrow_written, (), {
    return Module.furrowFiles ? Module.furrowFiles.written : 0;
});

// A call before the read ends is dropped: syncing then could replace the saved files with a folder
// not yet filled.
EM_JS(void, furrow_persist, (), {
    var files = Module.furrowFiles;
    if (!files || !files.loaded) return;
    if (files.busy) {
        files.again = true;
        return;
    }
    files.busy = true;
    var write = function() {
        FS.syncfs(false, function(err) {
            if (err) console.error("furrow: the progress could not be saved: " + err);
            // However many calls came during this pass, one more pass serves them all, and written
            // goes up once at the end.
            if (files.again) {
                files.again = false;
                write();
                return;
            }
            files.busy = false;
            files.written++;
        });
    };
    write();
});
// clang-format on

} // namespace

void mount_persistent(const char* dir) {
    furrow_mount(dir);
}

bool persistent_loaded() {
    return furrow_loaded() != 0;
}

void persist_files() {
    furrow_persist();
}

int persisted_count() {
    return furrow_written();
}

} // namespace furrow::web
