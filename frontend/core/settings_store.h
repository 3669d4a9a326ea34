// The per-user store of the folder settings: keys holding named values,
// key and value names compared without regard to case.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace kelvora {

// A setting that cannot be read or written; the message says which and why.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One open key.
class SettingsKey {
public:
    virtual ~SettingsKey() = default;

    // A text or expandable text value; a missing value reads as empty text.
    // Throws SettingsError when the value is stored as anything else.
    virtual std::string readText(const std::string& name) = 0;

    // Stores value as a text value. Throws SettingsError when it cannot be
    // stored.
    virtual void writeText(const std::string& name, const std::string& value) = 0;
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Opens the key of the current user, creating it when it is missing.
    // Returns nothing when the store cannot be read or the key not created.
    // Throws SettingsError when the store is no regular file or too large.
    virtual std::unique_ptr<SettingsKey> openKey(const std::string& path) = 0;
};

}  // namespace kelvora
