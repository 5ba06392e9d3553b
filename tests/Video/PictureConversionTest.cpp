#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Math/Random.h"
#include "Video/PictureConversion.h"

namespace korvane::video::test
{
namespace
{

// Planes of a coded frame filled with random samples; chroma of half the width, and of half the
// height when yShift is 1.
struct Planes
{
	std::vector<uint8_t> bytes[3];
	th_ycbcr_buffer buffer;

	Planes(int width, int height, int yShift, Random& random)
	{
		for (int p = 0; p < 3; ++p)
		{
			buffer[p].width = p == 0 ? width : width / 2;
			buffer[p].height = p == 0 ? height : height >> yShift;
			buffer[p].stride = buffer[p].width + 7;
			bytes[p].resize(size_t(buffer[p].stride) * buffer[p].height);
			for (uint8_t& byte : bytes[p])
				byte = uint8_t(random.next());
			buffer[p].data = bytes[p].data();
		}
	}

	uint8_t at(int plane, uint32_t row, uint32_t column) const
	{
		return bytes[plane][size_t(row) * buffer[plane].stride + column];
	}
};

}

// Every pixel against the per-pixel rule: luma at its place, chroma at half the column (and half
// the row for 4:2:0), for pictures that start on odd columns and end within and after a run of
// sixteen pixels; the fourth byte and the bytes between rows keep what they held.
TEST(PictureConversionTest, RowsMatchThePixelRuleAtEveryOffsetAndWidth)
{
	struct Case
	{
		uint32_t left;
		uint32_t top;
		uint32_t width;
		uint32_t height;
		int yShift;
	};
	const Case cases[] = {
		{ 0, 0, 64, 16, 1 },
		{ 0, 0, 33, 17, 1 },
		{ 5, 9, 97, 55, 1 },
		{ 1, 0, 16, 4, 0 },
		{ 3, 2, 17, 5, 0 },
		{ 0, 0, 1, 1, 1 },
		{ 7, 1, 1, 3, 0 },
	};
	Random random(5489);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height << " yShift " << c.yShift);
		const int frameWidth = int((c.left + c.width + 15) / 16 * 16);
		const int frameHeight = int((c.top + c.height + 15) / 16 * 16);
		const Planes planes(frameWidth, frameHeight, c.yShift, random);
		th_info info;
		th_info_init(&info);
		info.pic_x = c.left;
		info.pic_y = c.top;
		info.pic_width = c.width;
		info.pic_height = c.height;

		const int32_t pitch = int32_t(c.width * 4 + 8);
		std::vector<uint8_t> destination(size_t(pitch) * c.height);
		for (uint8_t& byte : destination)
			byte = uint8_t(random.next());
		const std::vector<uint8_t> before = destination;
		ASSERT_TRUE(convertPicture(planes.buffer, info, c.yShift, destination.data(), pitch));

		for (uint32_t i = 0; i < c.height; ++i)
		{
			const uint32_t y = c.top + i;
			for (uint32_t b = 0; b < uint32_t(pitch); ++b)
			{
				const size_t at = size_t(i) * pitch + b;
				const uint32_t j = b / 4;
				const uint32_t x = c.left + j;
				uint8_t expected = before[at];
				if (j < c.width && b % 4 == 0)
					expected = planes.at(0, y, x);
				else if (j < c.width && b % 4 != 3)
					expected = planes.at(b % 4, y >> c.yShift, x / 2);
				ASSERT_EQ(int(expected), int(destination[at])) << "row " << i << " byte " << b;
			}
		}
		th_info_clear(&info);
	}
}

TEST(PictureConversionTest, APictureOutsideThePlanesWritesNothing)
{
	Random random(1);
	const Planes planes(32, 32, 1, random);
	th_info info;
	th_info_init(&info);
	info.pic_x = 8;
	info.pic_width = 32;
	info.pic_height = 8;
	std::vector<uint8_t> destination(32 * 4 * 8, 0x5A);
	EXPECT_FALSE(convertPicture(planes.buffer, info, 1, destination.data(), 32 * 4));
	EXPECT_EQ(std::vector<uint8_t>(32 * 4 * 8, 0x5A), destination);
	th_info_clear(&info);
}

}
