/*
 * Checks how the JPEG reader keeps state between calls when tables and image data arrive
 * separately or together. setStream takes in tables, or the start of a complete file, and
 * readJpegImage then decodes the image, while read handles a complete file in one call. The
 * expected pixels come from a new decoder given the complete file, so the two ways must agree
 * exactly. Other tests pin down where the stream stops and which failures leave the decoder
 * usable.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Common/JpegCompressor.h"
#include "Drawing/ImageFormatJpeg.h"
#include "DrawingTestSupport.h"

using namespace korvane;
using namespace korvane::drawing;
using namespace korvane::drawing::test;
using namespace korvane::test;

namespace
{

struct SplitJpeg
{
	std::vector<uint8_t> tables;       // SOI, the quantization and Huffman tables, EOI
	std::vector<uint8_t> abbreviated;  // SOI, everything else up to and including EOI
};

//! Moves the tables of a complete JPEG file into a stream of their own.
SplitJpeg split(const std::vector<uint8_t>& jpeg)
{
	// Both parts begin with their own start marker, because each has to be a datastream in its own
	// right. The input must be a well-formed file whose segments follow each other directly.
	SplitJpeg parts;
	parts.tables = { 0xFF, 0xD8 };
	parts.abbreviated = { 0xFF, 0xD8 };
	size_t position = 2;
	// Four bytes are needed to read a marker and its length.
	while (position + 4 <= jpeg.size())
	{
		const uint8_t marker = jpeg[position + 1];
		if (marker == 0xDA)
		{
			// Start of scan: the entropy-coded data up to EOI follows.
			parts.abbreviated.insert(parts.abbreviated.end(), jpeg.begin() + position, jpeg.end());
			break;
		}
		// The stored length counts its own two bytes but not the marker's two: a field of 0x0043
		// is 67, so the segment takes 69 bytes.
		const size_t length = 2 + ((jpeg[position + 2] << 8) | jpeg[position + 3]);
		// 0xDB marks quantization tables and 0xC4 Huffman tables; other segments stay with the
		// image in their old order.
		std::vector<uint8_t>& target = marker == 0xDB || marker == 0xC4 ? parts.tables : parts.abbreviated;
		target.insert(target.end(), jpeg.begin() + position, jpeg.begin() + position + length);
		position += length;
	}
	// The other part got its end marker along with the scan data.
	parts.tables.insert(parts.tables.end(), { 0xFF, 0xD9 });
	return parts;
}

//! A little RGB picture that differs with `seed`.
std::vector<uint8_t> picture(int32_t width, int32_t height, int32_t seed)
{
	std::vector<uint8_t> rgb(size_t(width * height * 3));
	for (int32_t y = 0; y < height; ++y)
		for (int32_t x = 0; x < width; ++x)
		{
			uint8_t* p = &rgb[size_t((y * width + x) * 3)];
			// Red runs from 0 to 255 across the row, so the width must be at least 2. It does not
			// depend on the seed; green and blue do.
			p[0] = uint8_t(x * 255 / (width - 1));
			p[1] = uint8_t((y * 37 + seed * 90) & 0xFF);
			p[2] = uint8_t(((x ^ y) * 16 + seed * 50) & 0xFF);
		}
	return rgb;
}

// Gives the reference pixels from a decoder that has seen nothing else. A failed read is reported
// here and yields an empty vector instead of a null access.
std::vector<uint8_t> decodeFresh(std::vector<uint8_t> bytes)
{
	ImageFormatJpeg format;
	Ref<Image> image = format.read(streamOver(bytes));
	EXPECT_TRUE(image);
	return image ? std::vector<uint8_t>(image->getData(), image->getData() + image->getDataSize()) : std::vector<uint8_t>();
}

std::vector<uint8_t> pixelsOf(const Ref<Image>& image)
{
	return image ? std::vector<uint8_t>(image->getData(), image->getData() + image->getDataSize()) : std::vector<uint8_t>();
}

}

TEST(ImageFormatJpegTest, TablesStreamThenAbbreviatedImageDecodes)
{
	std::vector<uint8_t> whole = fixture("jpeg-color.jpg");
	SplitJpeg parts = split(whole);
	// Makes sure that the split really moved tables; an almost empty stream would prove nothing.
	ASSERT_GT(parts.tables.size(), 100u);

	ImageFormatJpeg format;
	Ref<MemoryStream> tables = streamOver(parts.tables);
	EXPECT_TRUE(format.setStream(tables));
	// The tables stream must be consumed to its end and no further.
	EXPECT_EQ(tables->tell(), int32_t(parts.tables.size()));

	LogCapture errors(log::error);
	Ref<Image> image = format.readJpegImage(streamOver(parts.abbreviated));
	ASSERT_TRUE(image);
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_EQ(image->getPixelFormat(), PixelFormat::getRgb24());
	EXPECT_EQ(pixelsOf(image), decodeFresh(whole));
}

TEST(ImageFormatJpegTest, AbbreviatedImageWithoutTablesFailsAndSpoilsTheDecoder)
{
	std::vector<uint8_t> whole = fixture("jpeg-color.jpg");
	SplitJpeg parts = split(whole);

	ImageFormatJpeg format;
	{
		// This capture ends with the block, so the one below sees just the messages of the later
		// calls.
		LogCapture errors(log::error);
		EXPECT_FALSE(format.readJpegImage(streamOver(parts.abbreviated)));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"JPEG decompress error" });
	}

	// Once libjpeg has failed, the object reads nothing more, not even complete files.
	LogCapture errors(log::error);
	EXPECT_FALSE(format.read(streamOver(whole)));
	// Supplying the missing tables afterwards does not revive the decoder. Both calls fail without
	// a further message.
	EXPECT_FALSE(format.setStream(streamOver(parts.tables)));
	EXPECT_TRUE(errors.lines().empty());
}

TEST(ImageFormatJpegTest, SeveralAbbreviatedImagesShareOneTablesStream)
{
	const int32_t width = 24, height = 17;
	// These have to be the tables that jpegImage encodes with, or the pixel comparison below
	// fails.
	std::vector<uint8_t> tables = jpegTables();

	ImageFormatJpeg format;
	// Set once before the loop: the tables must survive each image decoded with them.
	ASSERT_TRUE(format.setStream(streamOver(tables)));

	for (int32_t seed = 0; seed < 3; ++seed)
	{
		SCOPED_TRACE(seed);
		const std::vector<uint8_t> rgb = picture(width, height, seed);
		std::vector<uint8_t> abbreviated = jpegImage(rgb, width, height, false);
		const std::vector<uint8_t> complete = jpegImage(rgb, width, height, true);
		// Confirms that the short form leaves its tables out, so the decoder must be using the
		// shared ones.
		ASSERT_LT(abbreviated.size() + 100, complete.size());

		Ref<Image> image = format.readJpegImage(streamOver(abbreviated));
		ASSERT_TRUE(image);
		EXPECT_EQ(image->getWidth(), width);
		EXPECT_EQ(image->getHeight(), height);
		EXPECT_EQ(pixelsOf(image), decodeFresh(complete));
	}
}

TEST(ImageFormatJpegTest, StreamStopsJustBehindTheImage)
{
	std::vector<uint8_t> whole = fixture("jpeg-color.jpg");
	std::vector<uint8_t> bytes = whole;
	// Two images back to back and a tail give a decoder that reads ahead something to swallow by
	// mistake.
	bytes.insert(bytes.end(), whole.begin(), whole.end());
	bytes.insert(bytes.end(), { 'T', 'A', 'I', 'L' });

	ImageFormatJpeg format;
	Ref<MemoryStream> stream = streamOver(bytes);
	Ref<Image> first = format.read(stream);
	ASSERT_TRUE(first);
	// Bytes fetched beyond the end marker must be given back, or the second read would start
	// inside the next file.
	EXPECT_EQ(stream->tell(), int32_t(whole.size()));

	Ref<Image> second = format.read(stream);
	ASSERT_TRUE(second);
	EXPECT_EQ(stream->tell(), int32_t(2 * whole.size()));
	EXPECT_EQ(pixelsOf(first), pixelsOf(second));

	uint8_t next = 0;
	EXPECT_EQ(stream->read(&next, 1), 1);
	EXPECT_EQ(next, 'T');
}

TEST(ImageFormatJpegTest, SetStreamOnACompleteFileLeavesItsImageReady)
{
	// As the movie player does with a bitmap that carries its own tables.
	std::vector<uint8_t> whole = fixture("jpeg-color.jpg");
	ImageFormatJpeg format;
	Ref<MemoryStream> stream = streamOver(whole);
	ASSERT_TRUE(format.setStream(stream));
	// setStream stops before the image data, so the same stream has to be passed to readJpegImage
	// to finish.
	EXPECT_GT(stream->available(), 0);

	Ref<Image> image = format.readJpegImage(stream);
	ASSERT_TRUE(image);
	EXPECT_EQ(pixelsOf(image), decodeFresh(whole));
	EXPECT_EQ(stream->available(), 0);
}

TEST(ImageFormatJpegTest, TruncatedImageFails)
{
	std::vector<uint8_t> whole = fixture("jpeg-color.jpg");
	// Cut inside the entropy-coded data, which libjpeg would finish with grey.
	std::vector<uint8_t> cut(whole.begin(), whole.end() - 12);

	// One decoder serves both reads, to show that this failure is not lasting, unlike missing
	// tables.
	ImageFormatJpeg format;
	LogCapture errors(log::error);
	LogCapture warnings(log::warning);
	EXPECT_FALSE(format.read(streamOver(cut)));
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"JPEG read failed; unexpected end of stream" });

	// Running out of data is no fault of the decoder: it goes on reading.
	EXPECT_TRUE(format.read(streamOver(whole)));
}

TEST(ImageFormatJpegTest, TablesAndImageInOneStream)
{
	// As a movie bitmap may carry them: a tables-only datastream, then the abbreviated image.
	std::vector<uint8_t> whole = fixture("jpeg-color.jpg");
	SplitJpeg parts = split(whole);
	std::vector<uint8_t> bytes = parts.tables;
	bytes.insert(bytes.end(), parts.abbreviated.begin(), parts.abbreviated.end());

	ImageFormatJpeg format;
	Ref<MemoryStream> stream = streamOver(bytes);
	ASSERT_TRUE(format.setStream(stream));
	// The position must be exactly at the second start marker, where readJpegImage goes on.
	EXPECT_EQ(stream->tell(), int32_t(parts.tables.size()));
	EXPECT_EQ(pixelsOf(format.readJpegImage(stream)), decodeFresh(whole));
}

TEST(ImageFormatJpegTest, NewTablesReplaceAnImageNeverDecoded)
{
	std::vector<uint8_t> whole = fixture("jpeg-color.jpg");
	SplitJpeg parts = split(whole);

	ImageFormatJpeg format;
	// Leaves an image begun but not decoded. The next setStream has to drop it and still accept
	// the new tables without an error.
	ASSERT_TRUE(format.setStream(streamOver(whole)));
	LogCapture errors(log::error);
	ASSERT_TRUE(format.setStream(streamOver(parts.tables)));
	EXPECT_EQ(pixelsOf(format.readJpegImage(streamOver(parts.abbreviated))), decodeFresh(whole));
	EXPECT_TRUE(errors.lines().empty());
}
