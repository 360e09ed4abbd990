// A folder of its own for a test that writes files.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace furrow::testing {

// Made empty under the system's temporary folder, named by the process, the running test and a
// count within it, so tests that ctest runs side by side (each in its own process) never meet
// in one file; removed with everything in it when it goes.
class ScratchDir {
public:
    ScratchDir() {
        static int made = 0;
        std::string test = "none";
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            test = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : test)
            if (c == '/') c = '_';
        path_ =
            std::filesystem::temp_directory_path() /
            ("furrow-" + std::to_string(::getpid()) + "-" + test + "-" + std::to_string(++made));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored; // a test that failed half-way may leave it in use
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

} // namespace furrow::testing
