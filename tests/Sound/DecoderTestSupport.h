#pragma once

#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Common/RunTool.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Sound/IStreamDecoder.h"

namespace korvane::sound::test
{

using korvane::test::readFileBytes;
using korvane::test::runTool;

//! The little-endian values of type T in a raw file written by a tool.
template <typename T>
std::vector<T> readRaw(const std::string& path)
{
	const std::vector<uint8_t> bytes = readFileBytes(path);
	std::vector<T> values(bytes.size() / sizeof(T));
	std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
	return values;
}

//! Interleaved samples split into channels.
template <typename T>
std::vector<std::vector<T>> deinterleave(const std::vector<T>& samples, uint32_t channels)
{
	std::vector<std::vector<T>> out(channels);
	for (std::size_t i = 0; i < samples.size(); ++i)
		out[i % channels].push_back(samples[i]);
	return out;
}

inline Ref<IStream> memoryStream(const std::vector<uint8_t>& bytes)
{
	auto* buffer = new std::vector<uint8_t>(bytes);
	// The stream reads a caller's vector; keep it alive beside the stream.
	struct Holder : public DynamicMemoryStream
	{
		std::unique_ptr<std::vector<uint8_t>> owned;
		explicit Holder(std::vector<uint8_t>* v) : DynamicMemoryStream(v, true, false), owned(v) {}
	};
	return new Holder(buffer);
}

struct Decoded
{
	std::vector<std::vector<float>> channels;
	std::vector<uint32_t> blockSizes;
	uint32_t sampleRate = 0;
	uint32_t channelCount = 0;
	bool rateChanged = false;
	bool channelsChanged = false;
};

//! Every block the decoder gives for requests of `request` samples, up to a limit of blocks.
inline Decoded decodeAll(IStreamDecoder* decoder, uint32_t request, uint32_t maxBlocks = 100000)
{
	Decoded out;
	for (uint32_t n = 0; n < maxBlocks; ++n)
	{
		SampleBlock block;
		block.sampleCount = request;
		if (!decoder->getBlock(block))
			break;
		if (out.blockSizes.empty())
		{
			out.sampleRate = block.sampleRate;
			out.channelCount = block.channelCount;
			out.channels.resize(block.channelCount);
		}
		out.rateChanged |= block.sampleRate != out.sampleRate;
		out.channelsChanged |= block.channelCount != out.channelCount;
		out.blockSizes.push_back(block.sampleCount);
		for (uint32_t c = 0; c < out.channelCount && c < block.channelCount; ++c)
		{
			if (block.samples[c])
				out.channels[c].insert(out.channels[c].end(), block.samples[c], block.samples[c] + block.sampleCount);
			else
				out.channels[c].insert(out.channels[c].end(), block.sampleCount, 0.0f);
		}
	}
	return out;
}

//! A folder for the files tools make, and decoders opened on bytes.
class DecoderFileTest : public ::testing::Test
{
protected:
	korvane::test::TempFolder m_folder;

	std::string path(const char* name) const { return m_folder.native(name); }

	//! Null when the decoder refuses the bytes.
	template <typename T>
	Ref<T> open(const std::vector<uint8_t>& bytes)
	{
		Ref<T> decoder = new T();
		return decoder->create(memoryStream(bytes)) ? decoder : nullptr;
	}

	//! sox's raw float decode of a file, channel by channel.
	std::vector<std::vector<float>> soxFloats(const std::string& file, uint32_t channels)
	{
		const std::string raw = path("reference.f32");
		EXPECT_TRUE(runTool("sox '" + file + "' -t f32 '" + raw + "'"));
		return deinterleave(readRaw<float>(raw), channels);
	}

	//! ffmpeg's raw float decode of a file, channel by channel.
	std::vector<std::vector<float>> ffmpegFloats(const std::string& file, uint32_t channels)
	{
		const std::string raw = path("reference.f32");
		EXPECT_TRUE(runTool("ffmpeg -loglevel error -y -i '" + file + "' -f f32le '" + raw + "'"));
		return deinterleave(readRaw<float>(raw), channels);
	}
};

//! The largest difference over the first `count` samples.
inline float maxDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t count)
{
	float worst = 0.0f;
	for (std::size_t i = 0; i < count && i < a.size() && i < b.size(); ++i)
		worst = std::max(worst, std::abs(a[i] - b[i]));
	return worst;
}

}
