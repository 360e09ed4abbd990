// The files a run writes besides the store (log, recording, sound, screenshots): opened so
// that a failed write is found and reported, and never the store's own file.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace furrow {

// A text file written through its descriptor, so the reason a write failed (a full disk, a
// file size limit) is kept; the stream goes bad at the first failed write.
class OutputFile {
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or empties the file. `no_symlink` refuses a symbolic link in its place and
    // makes a new file readable by this user alone. False with error() set when it cannot be
    // opened.
    bool open(const std::filesystem::path& path, bool no_symlink = false);
    bool is_open() const;
    std::ostream& stream() { return stream_; }
    // Writes what is buffered and closes; false with error() set when a write failed.
    bool close();
    // "cannot write PATH (reason)" once a write failed; empty until then.
    const std::string& error() const;

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
};

// The folder of this user's session logs: $XDG_STATE_HOME/furrow when set, else a folder of
// this user's own in the temporary directory. Made (mode 0700) when missing; empty with
// `error` set when it cannot be made or is not this user's own private folder.
std::filesystem::path user_log_dir(std::string& error);

// The first of `outputs` that is the store's file (or one of its side files), or nothing.
// Paths are compared as the file system resolves them, so a second name for the store (a
// link, "./", "..") is found too.
std::optional<std::filesystem::path>
names_store_file(const std::filesystem::path& store,
                 const std::vector<std::filesystem::path>& outputs);

} // namespace furrow
