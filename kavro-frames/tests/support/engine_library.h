// Engine presets installed for one test: the planner reads the process-wide engine library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_qm/library.h"

namespace frames_test {

/// Installs the engine library of the given content-library items (JSON texts) while the guard lives and empties
/// it afterwards. An item that does not read fails the test and is left out.
struct EngineLibrary {
    explicit EngineLibrary(const std::vector<std::string>& items) {
        kavro_core::library::Library lib;
        for (const auto& text : items) {
            auto item = kavro_core::library::kept_item_of(*kavro_core::json::parse(text));
            EXPECT_TRUE(item) << text;
            if (item) lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
        }
        kavro_qm::library::set_library(
            std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(lib)));
    }
    ~EngineLibrary() { kavro_qm::library::set_library(nullptr); }
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;
};

}  // namespace frames_test
