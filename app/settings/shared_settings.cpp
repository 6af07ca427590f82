// The process-wide settings record, shared word by word.
#include "shared_settings.h"

#include <cstring>
#include <utility>

#include "settings_store.h"

namespace qav::settings {

using Words = std::array<uint32_t, sizeof(_tagSTRUCT_SETTINGS) / sizeof(uint32_t)>;

SharedSettings::SharedSettings(std::filesystem::path profile) : profile_(std::move(profile)) {
    // The defaults go through a plain word array because the atomics cannot be filled by memcpy.
    Words defaults;
    const _tagSTRUCT_SETTINGS settings = DefaultSettings();
    std::memcpy(defaults.data(), &settings, sizeof settings);
    for (std::size_t i = 0; i < kWords; ++i) {
        words_[i].store(defaults[i]);
    }
}

_tagSTRUCT_SETTINGS SharedSettings::Snapshot() const {
    // The words are gathered into a plain array and then copied into the record by memcpy, not
    // read through a cast.
    Words words;
    for (std::size_t i = 0; i < kWords; ++i) {
        words[i] = words_[i].load();
    }
    _tagSTRUCT_SETTINGS settings;
    std::memcpy(&settings, words.data(), sizeof settings);
    return settings;
}

// Callers hold updateMutex_.
void SharedSettings::Store(const _tagSTRUCT_SETTINGS& settings) {
    Words words;
    std::memcpy(words.data(), &settings, sizeof settings);
    for (std::size_t i = 0; i < kWords; ++i) {
        words_[i].store(words[i]);
    }
}

void SharedSettings::Update(const std::function<void(_tagSTRUCT_SETTINGS&)>& change) {
    // The whole read, change and store happens under updateMutex_, so each updater starts from the
    // previous one's result.
    const std::lock_guard lock(updateMutex_);
    _tagSTRUCT_SETTINGS settings = Snapshot();
    change(settings);
    Store(settings);
}

StoredRecord SharedSettings::Load() {
    const StoredSettings stored = ReadStoredSettings(profile_);
    if (stored.record) {
        // The record is replaced only when one was decoded; an absent or damaged record leaves
        // memory as it is.
        Update([&](_tagSTRUCT_SETTINGS& settings) { settings = *stored.record; });
    }
    return stored.state;
}

bool SharedSettings::Save() {
    // A separate mutex lets a slow file write run without holding up Update, and the snapshot is
    // taken only once the lock is held.
    const std::lock_guard lock(saveMutex_);
    return SaveSettings(profile_, Snapshot());
}

void SharedSettings::ResetToDefaults() {
    Update([](_tagSTRUCT_SETTINGS& settings) { settings = DefaultSettings(); });
}

}  // namespace qav::settings
