/*
 * Holds one GraphicReader for the whole process behind a shared mutex; graphic_reader hands out a
 * shared_ptr copy, so a reader in use stays alive even after set_graphic_reader replaces it.
 */
#include "kavro_render/live.h"

#include <mutex>
#include <shared_mutex>

namespace kavro_render::live {

namespace {

std::shared_mutex& reader_lock() {
    static std::shared_mutex lock;
    return lock;
}

std::shared_ptr<const GraphicReader>& reader_slot() {
    static std::shared_ptr<const GraphicReader> reader;
    return reader;
}

}  // namespace

void set_graphic_reader(std::shared_ptr<const GraphicReader> reader) {
    std::unique_lock lock(reader_lock());
    reader_slot() = std::move(reader);
}

std::shared_ptr<const GraphicReader> graphic_reader() {
    std::shared_lock lock(reader_lock());
    return reader_slot();
}

}  // namespace kavro_render::live
