/*
 * Puts an 8 KB buffer in front of a raw file descriptor and keeps the first error with its path
 * and reason, which a standard file stream would lose. Text written to the stream collects in
 * Buffer, overflow and sync pass it to drain, and close flushes, closes the descriptor and gives
 * the verdict. The rest guards paths: one function finds or makes a private log folder, the other
 * compares planned outputs with the store's files before anything is opened.
 */
#include "app/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace furrow {

class OutputFile::Buffer : public std::streambuf {
public:
    // The result is dropped here, so a caller that needs to know whether the last bytes arrived
    // must call close() first.
    ~Buffer() override { finish(); }

    bool open(const std::filesystem::path& path, bool no_symlink) {
        path_ = path;
        error_.clear();
        int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        if (no_symlink) flags |= O_NOFOLLOW;
        // The private kind (the default session log) is this user's alone.
        fd_ = ::open(path.c_str(), flags, no_symlink ? 0600 : 0666);
        if (fd_ < 0) {
            note(errno);
            return false;
        }
        setp(data_.data(), data_.data() + data_.size());
        return true;
    }
    bool is_open() const { return fd_ >= 0; }
    // Can be called again: once the descriptor is gone it repeats the verdict from error_. An
    // error from close counts too, since some file systems report a failed write only then.
    bool finish() {
        if (fd_ < 0) return error_.empty();
        drain();
        if (::close(fd_) != 0 && error_.empty()) note(errno);
        fd_ = -1;
        return error_.empty();
    }
    const std::string& error() const { return error_; }

protected:
    // A successful drain leaves the whole array free, so there is room for the character that did
    // not fit.
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    // After the first error, pending text is thrown away and each later call fails, so nothing is
    // written after a gap.
    bool drain() {
        if (fd_ < 0 || !error_.empty()) {
            setp(data_.data(), data_.data() + data_.size());
            return false;
        }
        const char* p = pbase();
        // write may take only part: if 5000 of 8192 bytes go out, the next round asks for the
        // other 3192.
        while (p < pptr()) {
            const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A return of zero sets no errno, so it is reported as a full disk.
                note(n < 0 ? errno : ENOSPC);
                setp(data_.data(), data_.data() + data_.size());
                return false;
            }
            p += n;
        }
        setp(data_.data(), data_.data() + data_.size());
        return true;
    }
    void note(int code) {
        if (error_.empty())
            error_ = "cannot write " + path_.string() + " (" + std::strerror(code) + ")";
    }

    std::filesystem::path path_;
    int fd_ = -1;
    std::string error_;
    std::array<char, 8192> data_{};
};

// buffer_ must stay declared before stream_, which takes its pointer during construction.
OutputFile::OutputFile() : buffer_(std::make_unique<Buffer>()), stream_(buffer_.get()) {}

OutputFile::~OutputFile() = default;

bool OutputFile::open(const std::filesystem::path& path, bool no_symlink) {
    // A stream that went bad on an earlier file would otherwise refuse all output to the new one.
    stream_.clear();
    return buffer_->open(path, no_symlink);
}

bool OutputFile::is_open() const {
    return buffer_->is_open();
}

bool OutputFile::close() {
    stream_.flush();
    return buffer_->finish();
}

const std::string& OutputFile::error() const {
    return buffer_->error();
}

std::filesystem::path user_log_dir(std::string& error) {
    std::filesystem::path dir;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        dir = std::filesystem::path(state) / "furrow";
        std::error_code ec;
        // Only the parent is made here, so that mkdir below creates the last folder with mode
        // 0700. An error is ignored because mkdir then fails and reports it.
        std::filesystem::create_directories(dir.parent_path(), ec);
    } else {
        std::error_code ec;
        std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        dir = tmp / ("furrow-" + std::to_string(::getuid()));
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + dir.string() + " (" + std::strerror(errno) + ")";
        return {};
    }
    // In a shared folder another user may have made it first, or left a link in its place.
    struct stat st {};
    // lstat looks at a link itself, so a link fails the folder test. Mode 0755 passes, while 0775
    // is refused for its group write bit.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = dir.string() + " is not a folder of this user's own";
        return {};
    }
    return dir;
}

namespace {

// The path as the file system resolves it: the folder's real path and the file's own name,
// or the file's real path when it is a link. A link left dangling compares by its target.
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    // The weak form accepts a path whose last parts do not exist yet, as with an output still to
    // be created.
    std::filesystem::path real = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : real;
}

} // namespace

std::optional<std::filesystem::path>
names_store_file(const std::filesystem::path& store,
                 const std::vector<std::filesystem::path>& outputs) {
    const std::filesystem::path base = resolved(store);
    for (const std::filesystem::path& output : outputs) {
        if (output.empty()) continue;
        const std::filesystem::path p = resolved(output);
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            if (p == std::filesystem::path(base.string() + suffix)) return output;
        // A hard link or a bind mount: the same file under another name.
        std::error_code ec;
        // When either file is missing the call sets ec, which counts as no match.
        if (std::filesystem::equivalent(store, output, ec) && !ec) return output;
    }
    return std::nullopt;
}

} // namespace furrow
