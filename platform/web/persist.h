// The page's lasting files: a folder kept in the browser's IndexedDB, loaded before the game
// starts and written back after every committed change.
#pragma once

namespace furrow::web {

// Mounts IndexedDB at `dir` and starts reading what it holds; loaded() says when it is in.
void mount_persistent(const char* dir);
bool persistent_loaded();
// Starts writing the folder back; a write asked for during one runs after it.
void persist_files();
// Writes finished so far (for the page's tests).
int persisted_count();

} // namespace furrow::web
