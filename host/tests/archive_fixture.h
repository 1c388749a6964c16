// A fresh folder per test for an archive file, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../core/post_archive.h"

namespace vantrell {

class ArchiveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("vantrell-archive-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string path() const { return (m_dir / "archive.db").string(); }

    std::unique_ptr<PostArchive> openArchive() {
        auto archive = PostArchive::open(path());
        EXPECT_TRUE(archive.ok()) << archive.error().message;
        return archive ? std::move(archive.value()) : nullptr;
    }

    std::filesystem::path m_dir;
};

}  // namespace vantrell
