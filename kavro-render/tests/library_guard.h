// A content library installed for one test: the planner reads the process-wide library slot.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_render/lab/library.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kavro_render::test {

/// Installs the library of the given items (JSON texts) while the guard lives and empties the slot after it. An
/// item that does not read fails the test and is left out.
struct LibraryGuard {
    explicit LibraryGuard(const std::vector<std::string>& item_texts) {
        kavro_core::library::Library lib;
        for (const auto& text : item_texts) {
            auto item = kavro_core::library::kept_item_of(kavro_core::json::parse(text).value());
            EXPECT_TRUE(item) << text;
            if (item) lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
        }
        lab::set_library(std::make_shared<const lab::LabLibrary>(lab::LabLibrary::of(lib)));
    }
    ~LibraryGuard() { lab::set_library(nullptr); }
    LibraryGuard(const LibraryGuard&) = delete;
    LibraryGuard& operator=(const LibraryGuard&) = delete;
};

}  // namespace kavro_render::test
