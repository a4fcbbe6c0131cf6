#pragma once
// A fresh store in a temporary folder and a fresh director for every test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/scene/Director.h"
#include "engine/storage/UserDefault.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("shell-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        eng::UserDefault::setStorePath((dir_ / "store.sqlite").string());
        eng::UserDefault::destroyInstance();
    }
    void TearDown() override {
        eng::Director::reset();
        eng::UserDefault::destroyInstance();
        eng::UserDefault::setStorePath("");
        std::filesystem::remove_all(dir_);
    }
    // Closes and reopens the store, as a new launch would.
    void restart() { eng::UserDefault::destroyInstance(); }
    std::filesystem::path dir_;
};
