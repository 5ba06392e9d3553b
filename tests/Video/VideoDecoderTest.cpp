#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/TypeRecords.h"
#include "Video/VideoTestSupport.h"
#include "Video/Video.h"
#include "Video/VideoDecoderTheora.h"
#include "Video/VideoFactory.h"

namespace korvane::video::test
{
namespace
{

class VideoDecoderTest : public ::testing::Test
{
protected:
	//! A created decoder over the bytes, or null.
	Ref<VideoDecoderTheora> open(std::vector<uint8_t>& bytes)
	{
		Ref<VideoDecoderTheora> decoder = new VideoDecoderTheora();
		return decoder->create(streamOver(bytes)) ? decoder : nullptr;
	}

	korvane::test::TempFolder m_folder;
};

TEST(VideoTypeRecordTest, Records)
{
	korvane::test::expectTypeRecords({
		{ IVideoDecoder::getClassTypeInfo(), L"korvane.video.IVideoDecoder", &Object::getClassTypeInfo(), 0, false },
		{ VideoDecoderTheora::getClassTypeInfo(), L"korvane.video.VideoDecoderTheora", &IVideoDecoder::getClassTypeInfo(), 0, false },
		{ Video::getClassTypeInfo(), L"korvane.video.Video", &Object::getClassTypeInfo(), 0, false },
		{ VideoFactory::getClassTypeInfo(), L"korvane.video.VideoFactory", &resource::IResourceFactory::getClassTypeInfo(), 0, false },
	});
}

// Every picture against ffmpeg's decode of the same file: libtheora post-processes at its
// highest level, which ffmpeg does not, so the pictures are close rather than equal.
TEST_F(VideoDecoderTest, PicturesMatchFfmpegsDecode)
{
	struct Case
	{
		uint32_t width;
		uint32_t height;
		const char* pixelFormat;
		const char* rate;
		float expectedRate;
	};
	const Case cases[] = {
		{ 64, 48, "yuv420p", "25", 25.0f },
		{ 97, 55, "yuv420p", "30000/1001", 29.97003f },
		{ 33, 17, "yuv420p", "24", 24.0f },
		{ 97, 55, "yuv422p", "25", 25.0f },
		{ 50, 31, "yuv422p", "15", 15.0f },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.pixelFormat + " at " + c.rate);
		VideoFile file = encodeVideo(m_folder, "fixture", c.width, c.height, c.pixelFormat, c.rate, 0.6, "9");
		Ref<VideoDecoderTheora> decoder = open(file.ogv);
		ASSERT_TRUE(decoder);
		VideoDecoderInfo info;
		ASSERT_TRUE(decoder->getInformation(info));
		EXPECT_EQ(c.width, info.width);
		EXPECT_EQ(c.height, info.height);
		EXPECT_NEAR(c.expectedRate, info.rate, 1e-4f);

		const std::vector<Picture> pictures = decodeAll(decoder);
		ASSERT_GT(file.frameCount(), 5u);
		ASSERT_EQ(file.frameCount(), pictures.size());
		const double db = psnr(pictures, file);
		EXPECT_GE(db, 40.0);
		RecordProperty(std::to_string(c.width) + "x" + std::to_string(c.height) + "_" + c.pixelFormat, std::to_string(db));
	}
}

// A 4:4:4 picture has no layout in the destination: every frame decodes, in step with the
// stream, and the destination keeps what it held.
TEST_F(VideoDecoderTest, FullChromaPicturesDecodeAndLeaveTheDestinationAlone)
{
	for (uint32_t width : { 97u, 31u })
	{
		SCOPED_TRACE(width);
		const uint32_t height = width == 97u ? 55u : 47u;
		VideoFile file = encodeVideo(m_folder, "full", width, height, "yuv444p", "25", 0.6);
		ASSERT_GT(file.frameCount(), 5u);
		Ref<VideoDecoderTheora> decoder = open(file.ogv);
		ASSERT_TRUE(decoder);
		VideoDecoderInfo info;
		ASSERT_TRUE(decoder->getInformation(info));
		EXPECT_EQ(width, info.width);
		EXPECT_EQ(height, info.height);

		korvane::test::LogCapture errors;
		const Picture untouched(size_t(width) * height * 4, 0xA5);
		Picture picture = untouched;
		uint32_t decoded = 0;
		while (decoded < 1000 && decoder->decode(decoded, picture.data(), int32_t(width * 4)))
		{
			++decoded;
			ASSERT_EQ(untouched, picture) << "frame " << decoded - 1;
		}
		EXPECT_EQ(file.frameCount(), decoded);
		EXPECT_TRUE(errors.lines().empty());
	}
}

TEST_F(VideoDecoderTest, CreationLogsPictureSizeAndRate)
{
	VideoFile file = encodeVideo(m_folder, "ntsc", 97, 55, "yuv420p", "30000/1001", 0.2);
	korvane::test::LogCapture debug(log::debug);
	ASSERT_TRUE(open(file.ogv));
	const std::vector<std::wstring> lines = debug.lines();
	ASSERT_EQ(1u, lines.size());
	// The rate in the log's float form.
	EXPECT_EQ(L"Theora decoder created, 97x55, 29.97003 fps", lines[0]);
}

// Frames are decoded forward only. A frame is due at frame / rate seconds, and a picture counts
// from the end of its display time, so asking for frame n from the start gives picture n - 1;
// a frame behind the last decoded one gives the next picture.
TEST_F(VideoDecoderTest, DecodingGoesForwardOnly)
{
	VideoFile file = encodeVideo(m_folder, "forward", 64, 48, "yuv420p", "25", 1.0);
	ASSERT_EQ(25u, file.frameCount());
	Ref<VideoDecoderTheora> decoder = open(file.ogv);
	ASSERT_TRUE(decoder);
	std::vector<Picture> all;
	{
		std::vector<uint8_t> again = file.ogv;
		Ref<VideoDecoderTheora> reference = open(again);
		ASSERT_TRUE(reference);
		all = decodeAll(reference);
		ASSERT_EQ(25u, all.size());
	}

	// Which decoded picture a call returned.
	auto index = [&](const Picture& picture) {
		for (size_t i = 0; i < all.size(); ++i)
		{
			if (all[i] == picture)
				return int(i);
		}
		return -1;
	};
	auto decode = [&](uint32_t frame) {
		Picture picture(64 * 48 * 4, 0);
		EXPECT_TRUE(decoder->decode(frame, picture.data(), 64 * 4));
		return index(picture);
	};
	EXPECT_EQ(0, decode(0));
	EXPECT_EQ(1, decode(0));
	EXPECT_EQ(9, decode(10));
	EXPECT_EQ(10, decode(2));
	EXPECT_EQ(19, decode(20));
	EXPECT_EQ(20, decode(20));
	// Past the last picture the stream ends.
	Picture picture(64 * 48 * 4, 0);
	EXPECT_FALSE(decoder->decode(1000, picture.data(), 64 * 4));
}

TEST_F(VideoDecoderTest, EndOfStreamLeavesTheDestinationAlone)
{
	VideoFile file = encodeVideo(m_folder, "end", 64, 48, "yuv420p", "25", 0.2);
	Ref<VideoDecoderTheora> decoder = open(file.ogv);
	ASSERT_TRUE(decoder);
	EXPECT_EQ(file.frameCount(), decodeAll(decoder).size());
	Picture picture(64 * 48 * 4, 0xA5);
	EXPECT_FALSE(decoder->decode(1000, picture.data(), 64 * 4));
	EXPECT_EQ(Picture(64 * 48 * 4, 0xA5), picture);

	decoder->destroy();
	VideoDecoderInfo info;
	EXPECT_FALSE(decoder->getInformation(info));
	EXPECT_FALSE(decoder->decode(0, picture.data(), 64 * 4));
}

// The fourth byte of a pixel and the bytes between rows keep what the destination held; a
// negative pitch writes the rows upwards.
TEST_F(VideoDecoderTest, OnlyThreeBytesOfEachPixelAreWritten)
{
	VideoFile file = encodeVideo(m_folder, "pitch", 33, 17, "yuv420p", "25", 0.2);
	std::vector<Picture> packed;
	{
		Ref<VideoDecoderTheora> decoder = open(file.ogv);
		ASSERT_TRUE(decoder);
		packed = decodeAll(decoder, 1);
		ASSERT_EQ(1u, packed.size());
	}
	const int32_t rowBytes = 33 * 4;
	const int32_t pitch = rowBytes + 12;
	for (bool upwards : { false, true })
	{
		SCOPED_TRACE(upwards ? "negative pitch" : "positive pitch");
		Ref<VideoDecoderTheora> decoder = open(file.ogv);
		ASSERT_TRUE(decoder);
		std::vector<uint8_t> destination(size_t(pitch) * 17, 0x5A);
		uint8_t* first = upwards ? destination.data() + size_t(pitch) * 16 : destination.data();
		ASSERT_TRUE(decoder->decode(0, first, upwards ? -pitch : pitch));
		for (int32_t i = 0; i < 17; ++i)
		{
			const uint8_t* row = first + ptrdiff_t(upwards ? -pitch : pitch) * i;
			for (int32_t b = 0; b < pitch; ++b)
			{
				const bool written = b < rowBytes && b % 4 != 3;
				const uint8_t expected = written ? packed[0][size_t(i) * rowBytes + size_t(b)] : 0x5A;
				ASSERT_EQ(expected, row[b]) << "row " << i << " byte " << b;
			}
		}
	}
}

// The picture region lies where the stream header says inside the coded frame. The header is
// changed to put it 5 columns right and, counted from the top, 9 rows down; the reference is
// ffmpeg's decode of the whole coded frame, cut at that place.
TEST_F(VideoDecoderTest, PictureOffsetIsHonoured)
{
	VideoFile file = encodeVideo(m_folder, "offset", 97, 55, "yuv420p", "25", 0.4);
	const std::string full = m_folder.native("full.yuv");
	ASSERT_TRUE(korvane::test::runTool("ffmpeg -loglevel error -y -apply_cropping 0 -i '" + m_folder.native("offset.ogv") +
		"' -f rawvideo -pix_fmt yuv420p '" + full + "'"));
	const std::vector<uint8_t> frames = korvane::test::readFileBytes(full);
	// The coded frame is 112 × 64: 7 × 4 macroblocks.
	const uint32_t frameWidth = 112, frameHeight = 64;
	const size_t frameSize = frameWidth * frameHeight * 3 / 2;
	ASSERT_EQ(file.frameCount() * frameSize, frames.size());

	// The header stores the vertical offset from the bottom: 64 - 55 - 0 = 9 rows from the top.
	std::vector<uint8_t> shifted = file.ogv;
	const size_t header = theoraInfoHeader(shifted);
	ASSERT_NE(std::string::npos, header);
	shifted[header + 20] = 5;
	shifted[header + 21] = 0;
	fixOggCrcs(shifted);

	for (uint32_t left : { 0u, 5u })
	{
		SCOPED_TRACE(left);
		const uint32_t top = left ? 9 : 0;
		std::vector<uint8_t>& bytes = left ? shifted : file.ogv;
		Ref<VideoDecoderTheora> decoder = open(bytes);
		ASSERT_TRUE(decoder);
		const std::vector<Picture> pictures = decodeAll(decoder);
		ASSERT_EQ(file.frameCount(), pictures.size());
		for (size_t f = 0; f < pictures.size(); ++f)
		{
			const uint8_t* y = frames.data() + f * frameSize;
			const uint8_t* cb = y + frameWidth * frameHeight;
			const uint8_t* cr = cb + frameWidth * frameHeight / 4;
			double sum = 0.0;
			for (uint32_t i = 0; i < 55; ++i)
			{
				for (uint32_t j = 0; j < 97; ++j)
				{
					const uint8_t* p = &pictures[f][(size_t(i) * 97 + j) * 4];
					const uint32_t fy = top + i, fx = left + j;
					const size_t c = size_t(fy / 2) * (frameWidth / 2) + fx / 2;
					const double d[3] = { double(p[0]) - y[size_t(fy) * frameWidth + fx], double(p[1]) - cb[c], double(p[2]) - cr[c] };
					sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
				}
			}
			const double db = sum == 0.0 ? 1000.0 : 10.0 * std::log10(255.0 * 255.0 * 97 * 55 * 3 / sum);
			EXPECT_GE(db, 40.0) << "frame " << f;
		}
	}
}

TEST_F(VideoDecoderTest, TheoraAfterAVorbisStream)
{
	VideoFile file = encodeVideo(m_folder, "av", 64, 48, "yuv420p", "25", 0.5, "7", "-f lavfi -i sine=frequency=440:duration=0.5",
		"-map 0:a -map 1:v -c:a libvorbis");
	const std::vector<OggPage> pages = oggPages(file.ogv);
	ASSERT_GE(pages.size(), 2u);
	ASSERT_TRUE(pages[0].bos && pages[1].bos);
	ASSERT_EQ(0, std::memcmp(file.ogv.data() + pages[0].offset + 28 + file.ogv[pages[0].offset + 26], "vorbis", 6));

	korvane::test::LogCapture errors;
	Ref<VideoDecoderTheora> decoder = open(file.ogv);
	ASSERT_TRUE(decoder);
	const std::vector<Picture> pictures = decodeAll(decoder);
	EXPECT_EQ(file.frameCount(), pictures.size());
	EXPECT_GE(psnr(pictures, file), 40.0);
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(VideoDecoderTest, OggWithoutTheoraFailsQuietly)
{
	const std::string ogg = m_folder.native("sound.ogg");
	ASSERT_TRUE(korvane::test::runTool("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.3 -c:a libvorbis '" + ogg + "'"));
	std::vector<uint8_t> bytes = korvane::test::readFileBytes(ogg);
	ASSERT_FALSE(bytes.empty());
	korvane::test::LogCapture errors;
	EXPECT_FALSE(open(bytes));
	EXPECT_TRUE(errors.lines().empty());
}

// A file that ends right after its header pages opens, and then has no picture to give.
TEST_F(VideoDecoderTest, HeadersWithoutDataOpenAndEnd)
{
	VideoFile file = encodeVideo(m_folder, "headers", 64, 48, "yuv420p", "25", 0.2);
	const size_t end = headerPagesEnd(file.ogv);
	ASSERT_NE(std::string::npos, end);
	ASSERT_LT(end, file.ogv.size());
	std::vector<uint8_t> headers(file.ogv.begin(), file.ogv.begin() + ptrdiff_t(end));
	korvane::test::LogCapture errors;
	Ref<VideoDecoderTheora> decoder = open(headers);
	ASSERT_TRUE(decoder);
	VideoDecoderInfo info;
	EXPECT_TRUE(decoder->getInformation(info));
	Picture picture(64 * 48 * 4, 0x33);
	EXPECT_FALSE(decoder->decode(0, picture.data(), 64 * 4));
	EXPECT_EQ(Picture(64 * 48 * 4, 0x33), picture);
	EXPECT_TRUE(errors.lines().empty());
}

// A short file lies whole in the first read; its pictures still all come out.
TEST_F(VideoDecoderTest, PagesReadWithTheHeadersAreDecoded)
{
	VideoFile file = encodeVideo(m_folder, "short", 32, 24, "yuv420p", "25", 0.16);
	// Two reads of 4,096 bytes take it whole while the headers are read.
	ASSERT_LT(file.ogv.size(), 2u * 4096u);
	Ref<VideoDecoderTheora> decoder = open(file.ogv);
	ASSERT_TRUE(decoder);
	const std::vector<Picture> pictures = decodeAll(decoder);
	EXPECT_EQ(file.frameCount(), pictures.size());
	EXPECT_GE(psnr(pictures, file), 40.0);
}

// Header fields are checked before the decoder context is made from them; a header the codec
// refuses is not counted as read.
TEST_F(VideoDecoderTest, BadHeadersFailWithALine)
{
	VideoFile file = encodeVideo(m_folder, "bad", 64, 48, "yuv420p", "25", 0.2);
	const size_t header = theoraInfoHeader(file.ogv);
	ASSERT_NE(std::string::npos, header);
	struct Case
	{
		const char* name;
		size_t at;
		uint8_t value;
		const wchar_t* line;
	};
	// Offsets in the identification header: frame width in macroblocks at 10 (16 bits), the
	// frame rate's numerator at 22 (32 bits); the comment header's vendor length follows it
	// on the next page.
	const Case cases[] = {
		{ "frame too wide", header + 10, 0x01, L"Theora decoder create failed; frame size out of range" },
		{ "no frame rate", header + 22, 0x00, L"Error parsing Theora stream headers; corrupt stream?" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> bytes = file.ogv;
		bytes[c.at] = c.value;
		if (c.at == header + 22)
			bytes[c.at + 1] = bytes[c.at + 2] = bytes[c.at + 3] = 0;
		fixOggCrcs(bytes);
		korvane::test::LogCapture errors;
		EXPECT_FALSE(open(bytes));
		const std::vector<std::wstring> lines = errors.lines();
		ASSERT_EQ(1u, lines.size());
		EXPECT_EQ(c.line, lines[0]);
	}

	// The comment header's vendor string claims more bytes than its packet has.
	static const uint8_t commentTag[7] = { 0x81, 't', 'h', 'e', 'o', 'r', 'a' };
	std::vector<uint8_t> bytes = file.ogv;
	auto comment = std::search(bytes.begin(), bytes.end(), commentTag, commentTag + 7);
	ASSERT_NE(bytes.end(), comment);
	comment[7] = comment[8] = comment[9] = 0xFF;
	comment[10] = 0x7F;
	fixOggCrcs(bytes);
	korvane::test::LogCapture errors;
	EXPECT_FALSE(open(bytes));
	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_EQ(1u, lines.size());
	EXPECT_EQ(L"Error parsing Theora stream headers; corrupt stream?", lines[0]);
}

}
}
