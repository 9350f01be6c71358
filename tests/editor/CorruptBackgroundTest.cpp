// Built into its own program with picture bytes that no image reader recognises,
// standing in for the embedded picture.

#include "EditorHarness.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
struct Garbage
{
    Garbage()
    {
        for (auto& b : bytes)
            b = 0x5a;
    }

    char bytes[BinaryData::bg3_pngSize];
};

Garbage garbage;
} // namespace

namespace BinaryData
{
const char* bg3_png = garbage.bytes;
}

using namespace vesmire::test;

TEST (EditorWithUndecodablePicture, DrawsBlackAndAllControls)
{
    ASSERT_FALSE (juce::ImageCache::getFromMemory (BinaryData::bg3_png, BinaryData::bg3_pngSize).isValid());

    OpenEditor window;
    window.open();
    const auto image = window.snapshot();

    // The picture's area is black where no control draws...
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 450; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0xff000000u) << x << "," << y;

    // ...and every control still draws something over it.
    for (int i = 0; i < child::count; ++i)
    {
        const auto area = window.child (i).getBounds();
        bool drew = false;

        for (int y = area.getY(); y < area.getBottom() && ! drew; ++y)
            for (int x = area.getX(); x < area.getRight() && ! drew; ++x)
                drew = image.getPixelAt (x, y).getARGB() != 0xff000000u;

        EXPECT_TRUE (drew) << "child " << i;
    }
}
