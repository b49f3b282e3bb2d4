/*
 * Gives the whole application a colour scheme by setting the Fusion style and a palette built from
 * one row of a table. Load only remembers the choice while the engine is inactive, Activate
 * applies it, and Deactivate brings back the style and palette saved before the first skin. That
 * saved look is shared by all engines, and a QApplication must exist before one is activated.
 */
#include "platform/ui/skin_engine.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <array>
#include <stdexcept>

namespace morvane {
namespace {

// Colours are written 0xRRGGBB; QColor ignores the missing alpha byte and makes them opaque.
struct Skin {
    const char* Name;
    QRgb Window;
    QRgb Button;
    QRgb Base;
    QRgb AlternateBase;
    QRgb Text;
    QRgb Highlight;
    QRgb HighlightedText;
    QRgb ToolTip;
};

// Each is a quiet window colour, a slightly deeper button colour and one
// accent for selections, so that the cyan and orange field editors still read.
constexpr std::array<Skin, SkinEngine::kSkinCount> kSkins = {{
    {"Ardoise", 0xD9DEE4, 0xC8D0DA, 0xFFFFFF, 0xEEF1F5, 0x1E2630, 0x4A6785, 0xFFFFFF, 0xF5F7FA},
    {"Lavande", 0xE7E2F1, 0xD5CCE8, 0xFFFFFF, 0xF3F0F9, 0x2A2238, 0x7A66A8, 0xFFFFFF, 0xF8F6FC},
    {"Sable", 0xEFE6D4, 0xE1D2B3, 0xFFFEFA, 0xF7F1E6, 0x3A2F1E, 0xB08840, 0xFFFFFF, 0xFBF7EE},
    {"Océan", 0xD5E8F1, 0xBAD7E7, 0xFFFFFF, 0xEAF4F9, 0x0F2A38, 0x1F7BA8, 0xFFFFFF, 0xF1F8FB},
    {"Forêt", 0xDCE7D8, 0xC3D7BD, 0xFFFFFF, 0xEEF4EC, 0x1C2B1A, 0x3F7A3A, 0xFFFFFF, 0xF4F8F2},
    {"Nuit", 0xD2D8E8, 0xB3BFD9, 0xFFFFFF, 0xE8ECF5, 0x141C33, 0x2C3E75, 0xFFFFFF, 0xEEF1F8},
    {"Brique", 0xF0DED7, 0xE3C3B7, 0xFFFFFF, 0xF8EEEA, 0x3A1E16, 0xA6472D, 0xFFFFFF, 0xFBF3F0},
    {"Menthe", 0xDCF1E9, 0xC1E5D7, 0xFFFFFF, 0xEDF8F4, 0x16332A, 0x2E9C7A, 0xFFFFFF, 0xF3FBF8},
    {"Acier", 0xD4D7DB, 0xBDC2C8, 0xFFFFFF, 0xE9EBEE, 0x1B1F24, 0x55606E, 0xFFFFFF, 0xF0F1F3},
    {"Miel", 0xF5EACB, 0xEDD89F, 0xFFFDF6, 0xFAF3E0, 0x3B2C08, 0xC88A12, 0xFFFFFF, 0xFCF6E4},
}};

// Spreads the row's eight colours over Qt's palette roles. Setting a role without a group fills
// the disabled group too, so the disabled text colours must be set last.
QPalette PaletteOf(const Skin& skin) {
    const QColor window(skin.Window), button(skin.Button), text(skin.Text);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(skin.Base));
    p.setColor(QPalette::AlternateBase, QColor(skin.AlternateBase));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(skin.Highlight));
    p.setColor(QPalette::HighlightedText, QColor(skin.HighlightedText));
    p.setColor(QPalette::ToolTipBase, QColor(skin.ToolTip));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(skin.Highlight).lighter(130));
    // The bevel shades follow the button colour, with factors in percent: darker(160) divides the
    // brightness by 1.6, taking Ardoise's 218 to about 136.
    p.setColor(QPalette::Light, button.lighter(130));
    p.setColor(QPalette::Midlight, button.lighter(112));
    p.setColor(QPalette::Mid, button.darker(125));
    p.setColor(QPalette::Dark, button.darker(160));
    p.setColor(QPalette::Shadow, button.darker(260));
    p.setColor(QPalette::Link, QColor(skin.Highlight));
    // Ardoise's window colour has a lightness near 222, so its disabled text is a darker shade of
    // it; a dark window would get a lighter one.
    const QColor disabledText = window.lightness() > 128 ? window.darker(170) : window.lighter(190);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

// The look before any skin, shared by every engine since a skin is application-wide.
struct PlainLook {
    bool Saved = false;
    QString Style;
    QPalette Palette;
};

// Created on the first call, so that no palette is built here before the application exists.
PlainLook& Plain() {
    static PlainLook look;
    return look;
}

}  // namespace

QString SkinEngine::SkinName(int index) {
    if (index < 0 || index >= kSkinCount) throw std::out_of_range("no such skin");
    return QString::fromUtf8(kSkins[static_cast<std::size_t>(index)].Name);
}

void SkinEngine::Load(int index) {
    // Throws before loaded_ changes, so the previous skin stays and Apply can index the table
    // without a check of its own.
    if (index < 0 || index >= kSkinCount) throw std::out_of_range("no such skin");
    loaded_ = index;
    if (active_) Apply();
}

void SkinEngine::Activate() {
    active_ = true;
    Apply();
}

void SkinEngine::Deactivate() {
    // A second call in a row does nothing, so a look set in the meantime is not overwritten.
    if (active_ && Plain().Saved) {
        // The palette follows the style, so that it has the last word whatever the change of style
        // does to the colours.
        QApplication::setStyle(QStyleFactory::create(Plain().Style));
        QApplication::setPalette(Plain().Palette);
    }
    active_ = false;
}

void SkinEngine::Apply() {
    // Saved only once: after the first skin the current look is a skin's own, and saving that
    // would lose the plain one.
    if (!Plain().Saved) {
        Plain().Style = QApplication::style()->name();
        Plain().Palette = QApplication::palette();
        Plain().Saved = true;
    }
    // Fusion draws every control from the palette, so a skin looks the same everywhere.
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Set even when Fusion is already in use, since two skins differ only in their colours.
    QApplication::setPalette(PaletteOf(kSkins[static_cast<std::size_t>(loaded_)]));
}

}  // namespace morvane
