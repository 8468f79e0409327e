// Handles owned by one record and aliased by its copies: only the owner
// releases, through the table of the handle's kind.
#include "platform/graphics.h"
#include "platform/owned_handle.h"
#include "tests/support/graphics_context.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class OwnedHandles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::SetUpGraphics(16, 12)) GTEST_SKIP() << "no OpenGL ES 3 context";
    }

    static bool ImageAlive(int handle)
    {
        int w = 0, h = 0;
        return platform::GetImageSize(handle, &w, &h) == 0;
    }
};

TEST_F(OwnedHandles, CopiesAliasAndOnlyTheOwnerReleases)
{
    const int images = platform::CountImageHandles();
    {
        platform::OwnedImage owner;
        owner = platform::CreateEmptyImage(4, 4);
        ASSERT_TRUE(ImageAlive(owner));
        EXPECT_TRUE(owner.Owns());
        {
            platform::OwnedImage alias = owner;
            platform::OwnedImage assigned;
            assigned = owner;
            EXPECT_EQ(alias.Get(), owner.Get());
            EXPECT_FALSE(alias.Owns());
            EXPECT_FALSE(assigned.Owns());
        }
        EXPECT_TRUE(ImageAlive(owner)) << "aliases release nothing";

        // Assigning the same handle back keeps the ownership.
        platform::OwnedImage alias = owner;
        owner = alias;
        EXPECT_TRUE(owner.Owns());

        // A move hands the ownership over.
        platform::OwnedImage moved = std::move(owner);
        EXPECT_TRUE(moved.Owns());
        EXPECT_FALSE(owner.Owns());
        EXPECT_TRUE(ImageAlive(moved));
    }
    EXPECT_EQ(platform::CountImageHandles(), images) << "the owner released its image";
}

TEST_F(OwnedHandles, ReplacingReleasesWhatWasOwned)
{
    platform::OwnedImage owner;
    owner = platform::CreateEmptyImage(4, 4);
    const int first = owner;
    owner = platform::CreateEmptyImage(4, 4);
    EXPECT_FALSE(ImageAlive(first)) << "adopting a new handle releases the old one";

    // Copying a state without the handle over the owner (a fresh record
    // over the live one) releases it too.
    const int second = owner;
    owner = platform::OwnedImage();
    EXPECT_FALSE(ImageAlive(second));
    EXPECT_EQ(owner, -1);

    // Forget drops a handle whose object is already gone, without a call.
    owner = platform::CreateEmptyImage(2, 2);
    const int third = owner;
    platform::ReleaseHandle(third, 0);
    owner.Forget();
    EXPECT_FALSE(owner.Owns());
}

TEST_F(OwnedHandles, EachKindReleasesThroughItsOwnTable)
{
    const int buffers = platform::CountPixelBuffers();
    const int image = platform::CreateEmptyImage(4, 4);
    {
        platform::OwnedPixelBuffer buffer;
        buffer = platform::CreatePixelBuffer(4, 4);
        ASSERT_NE(buffer, -1);
        EXPECT_EQ(platform::CountPixelBuffers(), buffers + 1);
    }
    EXPECT_EQ(platform::CountPixelBuffers(), buffers);
    EXPECT_TRUE(ImageAlive(image)) << "a pixel buffer's release never reaches the image table";
    platform::ReleaseHandle(image, 0);
}

} // namespace
