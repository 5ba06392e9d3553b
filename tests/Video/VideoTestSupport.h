#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/RunTool.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/MemoryStream.h"
#include "Video/VideoDecoderTheora.h"

namespace korvane::video::test
{

/*! An Ogg Theora file that ffmpeg encoded from its test pattern, and ffmpeg's own decode of it:
 * one planar frame per coded picture (none repeated to keep a constant rate), in the stream's
 * pixel format, each chroma plane rounded up to whole samples.
 */
struct VideoFile
{
	std::vector<uint8_t> ogv;
	std::vector<uint8_t> reference;
	uint32_t width = 0;
	uint32_t height = 0;
	int xShift = 1;
	int yShift = 1;

	uint32_t chromaWidth() const { return (width + (1u << xShift) - 1) >> xShift; }
	uint32_t chromaHeight() const { return (height + (1u << yShift) - 1) >> yShift; }
	size_t frameSize() const { return size_t(width) * height + 2 * size_t(chromaWidth()) * chromaHeight(); }
	size_t frameCount() const { return reference.size() / frameSize(); }
};

//! Chroma halvings of an ffmpeg pixel format: yuv420p, yuv422p or yuv444p.
inline void shiftsOf(const std::string& pixelFormat, int& outX, int& outY)
{
	outX = pixelFormat == "yuv444p" ? 0 : 1;
	outY = pixelFormat == "yuv420p" ? 1 : 0;
}

/*! Encodes `seconds` of the test pattern at the size and rate with libtheora, and decodes the
 * result back to raw frames. `extraInputs` and `maps` put other streams in front of the video.
 */
inline VideoFile encodeVideo(const korvane::test::TempFolder& folder, const std::string& name, uint32_t width, uint32_t height,
	const std::string& pixelFormat, const std::string& rate, double seconds, const std::string& quality = "7",
	const std::string& extraInputs = "", const std::string& maps = "")
{
	VideoFile file;
	file.width = width;
	file.height = height;
	shiftsOf(pixelFormat, file.xShift, file.yShift);
	const std::string ogv = folder.native(name + ".ogv");
	const std::string raw = folder.native(name + ".yuv");
	const std::string source = "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=" + rate +
		":duration=" + std::to_string(seconds);
	EXPECT_TRUE(korvane::test::runTool("ffmpeg -loglevel error -y " + extraInputs + " -f lavfi -i " + source + " " + maps + " -pix_fmt " +
		pixelFormat + " -c:v libtheora -q:v " + quality + " '" + ogv + "'"))
		<< "ffmpeg with libtheora is needed (scripts/packages.txt)";
	EXPECT_TRUE(korvane::test::runTool("ffmpeg -loglevel error -y -i '" + ogv + "' -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt " + pixelFormat + " '" + raw + "'"));
	file.ogv = korvane::test::readFileBytes(ogv);
	file.reference = korvane::test::readFileBytes(raw);
	EXPECT_FALSE(file.ogv.empty());
	EXPECT_FALSE(file.reference.empty());
	return file;
}

//! A readable stream over bytes that the caller keeps alive.
inline Ref<IStream> streamOver(std::vector<uint8_t>& bytes)
{
	return new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
}

//! Decoded pictures as the decoder writes them: four bytes per pixel, rows packed.
using Picture = std::vector<uint8_t>;

//! Every picture the decoder gives for frames 0, 1, 2 ... until it ends (at most `limit`).
inline std::vector<Picture> decodeAll(IVideoDecoder* decoder, uint32_t limit = 10000)
{
	std::vector<Picture> pictures;
	VideoDecoderInfo info;
	if (!decoder->getInformation(info))
		return pictures;
	const int32_t pitch = int32_t(info.width * 4);
	for (uint32_t frame = 0; frame < limit; ++frame)
	{
		Picture picture(size_t(pitch) * info.height, 0);
		if (!decoder->decode(frame, picture.data(), pitch))
			break;
		pictures.push_back(std::move(picture));
	}
	return pictures;
}

//! Squared differences of Y, Cb and Cr of one decoded picture against a reference frame, summed.
inline double squaredError(const Picture& picture, const VideoFile& file, size_t frame)
{
	const uint8_t* y = file.reference.data() + frame * file.frameSize();
	const uint8_t* cb = y + size_t(file.width) * file.height;
	const uint8_t* cr = cb + size_t(file.chromaWidth()) * file.chromaHeight();
	double sum = 0.0;
	for (uint32_t i = 0; i < file.height; ++i)
	{
		for (uint32_t j = 0; j < file.width; ++j)
		{
			const uint8_t* p = &picture[(size_t(i) * file.width + j) * 4];
			const size_t c = size_t(i >> file.yShift) * file.chromaWidth() + (j >> file.xShift);
			const double d[3] = { double(p[0]) - y[size_t(i) * file.width + j], double(p[1]) - cb[c], double(p[2]) - cr[c] };
			sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
		}
	}
	return sum;
}

//! Peak signal-to-noise ratio in dB over all pictures and channels; infinity when they are equal.
inline double psnr(const std::vector<Picture>& pictures, const VideoFile& file)
{
	double sum = 0.0;
	for (size_t f = 0; f < pictures.size(); ++f)
		sum += squaredError(pictures[f], file, f);
	const double samples = double(pictures.size()) * file.width * file.height * 3;
	if (sum == 0.0)
		return std::numeric_limits<double>::infinity();
	return 10.0 * std::log10(255.0 * 255.0 * samples / sum);
}

//! One Ogg page of a file: where it starts and how many bytes it takes.
struct OggPage
{
	size_t offset;
	size_t size;
	bool bos;
};

//! The pages of an Ogg file, in order, as far as their headers can be followed.
inline std::vector<OggPage> oggPages(const std::vector<uint8_t>& bytes)
{
	std::vector<OggPage> pages;
	size_t at = 0;
	while (at + 27 <= bytes.size() && bytes[at] == 'O' && bytes[at + 1] == 'g' && bytes[at + 2] == 'g' && bytes[at + 3] == 'S')
	{
		const size_t segments = bytes[at + 26];
		if (at + 27 + segments > bytes.size())
			break;
		size_t body = 0;
		for (size_t s = 0; s < segments; ++s)
			body += bytes[at + 27 + s];
		const size_t size = 27 + segments + body;
		if (at + size > bytes.size())
			break;
		pages.push_back({ at, size, (bytes[at + 5] & 2) != 0 });
		at += size;
	}
	return pages;
}

//! Ogg's page checksum: CRC-32 with the polynomial 0x04c11db7, not reflected, starting from 0.
inline uint32_t oggCrc(const uint8_t* data, size_t size)
{
	uint32_t crc = 0;
	for (size_t i = 0; i < size; ++i)
	{
		crc ^= uint32_t(data[i]) << 24;
		for (int bit = 0; bit < 8; ++bit)
			crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
	}
	return crc;
}

//! Writes every page's checksum anew, so that changed bytes reach the codec.
inline void fixOggCrcs(std::vector<uint8_t>& bytes)
{
	for (const OggPage& page : oggPages(bytes))
	{
		uint8_t* p = bytes.data() + page.offset;
		p[22] = p[23] = p[24] = p[25] = 0;
		const uint32_t crc = oggCrc(p, page.size);
		for (int i = 0; i < 4; ++i)
			p[22 + i] = uint8_t(crc >> (8 * i));
	}
}

//! Where the Theora identification header's packet starts (its 0x80 "theora"), or npos.
inline size_t theoraInfoHeader(const std::vector<uint8_t>& bytes)
{
	static const uint8_t tag[7] = { 0x80, 't', 'h', 'e', 'o', 'r', 'a' };
	for (size_t i = 0; i + 42 <= bytes.size(); ++i)
	{
		if (std::equal(tag, tag + 7, bytes.begin() + ptrdiff_t(i)))
			return i;
	}
	return std::string::npos;
}

//! The end of the page that completes the three Theora headers in a file with one video stream.
inline size_t headerPagesEnd(const std::vector<uint8_t>& bytes)
{
	// The third header (0x82 "theora") and the page that holds its end.
	static const uint8_t tag[7] = { 0x82, 't', 'h', 'e', 'o', 'r', 'a' };
	size_t setup = std::string::npos;
	for (size_t i = 0; i + 7 <= bytes.size() && setup == std::string::npos; ++i)
	{
		if (std::equal(tag, tag + 7, bytes.begin() + ptrdiff_t(i)))
			setup = i;
	}
	for (const OggPage& page : oggPages(bytes))
	{
		const uint8_t* p = bytes.data() + page.offset;
		// The first page after the setup header's start whose last segment is shorter than 255 ends the packet.
		if (setup != std::string::npos && page.offset + page.size > setup && p[27 + p[26] - 1] < 255)
			return page.offset + page.size;
	}
	return std::string::npos;
}

}
