/*
 * Renders the icons and the welcome picture at fixed sizes and probes their alpha values, so that
 * a missing resource or a blank drawing fails.
 */
#include "platform/ui/icons.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

namespace morvane {
namespace {

// Pixels that are not fully transparent: the picture was drawn.
int Opaque(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST(Icons, EveryButtonHasItsOwnPictureAndAnIcon) {
    // The loop relies on the kinds being numbered from 0 without gaps and on OtherPictures being
    // the last; a kind placed after it would not be tested.
    for (int k = 0; k <= static_cast<int>(IconKind::OtherPictures); ++k) {
        const auto kind = static_cast<IconKind>(k);
        EXPECT_TRUE(QFile::exists(IconResource(kind))) << IconResource(kind).toStdString();
        const QImage ours = QIcon(IconResource(kind)).pixmap(24, 24).toImage();
        ASSERT_EQ(ours.size(), QSize(24, 24)) << IconResource(kind).toStdString();
        // More than 57 of the 576 pixels must be drawn, a low bar that thin line drawings can
        // pass.
        EXPECT_GT(Opaque(ours), 24 * 24 / 10) << IconResource(kind).toStdString();
        EXPECT_FALSE(MakeIcon(kind).pixmap(24, 24).isNull()) << k;
    }
}

TEST(Icons, ApplicationIconAndWelcomePictureAreDrawn) {
    for (int size : {16, 48, 256}) {
        const QImage icon = ApplicationIcon().pixmap(size, size).toImage();
        ASSERT_EQ(icon.width(), size);
        // At size 16 this asks for more than 128 of 256 pixels.
        EXPECT_GT(Opaque(icon), size * size / 2);
    }
    const QImage welcome = MakeWelcomePicture(257, 200).toImage();
    ASSERT_EQ(welcome.size(), QSize(257, 200));
    // The card fills the picture but for its rounded corners.
    EXPECT_EQ(qAlpha(welcome.pixel(128, 100)), 255);
    EXPECT_EQ(qAlpha(welcome.pixel(0, 0)), 0);
}

}  // namespace
}  // namespace morvane
