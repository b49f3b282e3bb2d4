#pragma once
// Skins for every window of the application: ten stored looks, of which one
// is loaded and, while the engine is active, applied. Inactive means the
// plain look of the platform.
#include <QPalette>
#include <QString>

namespace morvane {

class SkinEngine {
public:
    static constexpr int kSkinCount = 10;

    static QString SkinName(int index);

    // Loading while active restyles at once.
    void Load(int index);
    void Activate();
    void Deactivate();

    bool IsActive() const { return active_; }
    int LoadedSkin() const { return loaded_; }

private:
    void Apply();

    int loaded_ = 0;
    bool active_ = false;
};

}  // namespace morvane
