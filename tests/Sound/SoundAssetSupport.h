/*
 * Builds sound assets for tests: a database fixture whose resource manager can make sounds, and a
 * writer that turns 16-bit samples into the bytes of a static sound. The writer puts down a plain
 * header, then codes the channels one after another, raw or as deltas, and may deflate that body
 * as a whole.
 */
#pragma once

#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>
#include "Common/TestDatabase.h"
#include "Sound/Resources/SoundFactory.h"

namespace korvane::sound::test
{

//! A database of sound assets in a temporary compact file, with a resource manager that makes sounds.
class SoundAssets : public korvane::test::TestDatabase
{
public:
	// The base is constructed first, so the factory can be given its database here.
	SoundAssets() : TestDatabase("sounds.compact") { resourceManager->addFactory(new SoundFactory(database, nullptr)); }

	Guid add(const std::wstring& path, ISerializable* object, const std::vector<uint8_t>* data) { return store(path, object, data); }
};

//! Writes a static sound's "Data" stream the way the asset pipeline does.
struct StaticSoundWriter
{
	std::vector<uint8_t> bytes;

	void u8(uint8_t v) { bytes.push_back(v); }
	// Least significant byte first on any host: 44100 (0xAC44) becomes 44 AC 00 00.
	void u32(uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i))); }

	//! Bits most significant first; each channel starts on a byte.
	struct Bits
	{
		std::vector<uint8_t> bytes;
		// Starting at 8, a full byte, makes the first put append a byte before back() is used.
		uint32_t used = 8;
		void put(uint32_t value, uint32_t count)
		{
			for (uint32_t i = count; i-- > 0;)
			{
				if (used == 8)
				{
					bytes.push_back(0);
					used = 0;
				}
				if ((value >> i) & 1)
					bytes.back() |= uint8_t(0x80 >> used);
				++used;
			}
		}
	};

	// The first sample takes 16 bits, each later step 4, 12 or 28. Codes 15 and 255 are escapes to
	// the next width, as offset steps stop at 14 and 254. Samples 100, 103, 53, 1053 give steps 3,
	// -50, 1000, coded as 10; 15, 77; 15, 255, 33767.
	static std::vector<uint8_t> deltaChannel(const std::vector<int16_t>& samples)
	{
		Bits bits;
		if (samples.empty())
			return {};
		bits.put(uint16_t(samples[0] + 32767), 16);
		for (std::size_t i = 1; i < samples.size(); ++i)
		{
			const int32_t step = int32_t(samples[i]) - int32_t(samples[i - 1]);
			if (step >= -7 && step <= 7)
				bits.put(uint32_t(step + 7), 4);
			else if (step >= -127 && step <= 127)
			{
				bits.put(15, 4);
				bits.put(uint32_t(step + 127), 8);
			}
			else
			{
				// Steps are taken modulo 2^16.
				bits.put(15, 4);
				bits.put(255, 8);
				// A jump from -32768 to 32767 is 65535, coded as 32766 just like a step of -1;
				// added modulo 2^16 both land on 32767.
				bits.put(uint16_t(uint16_t(step) + 32767), 16);
			}
		}
		return bits.bytes;
	}

	static std::vector<uint8_t> deflate(const std::vector<uint8_t>& data)
	{
		uLongf size = compressBound(uLong(data.size()));
		std::vector<uint8_t> out(size);
		// compress2 replaces the bound in size with the real length, which the resize below relies
		// on.
		EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 9), Z_OK);
		out.resize(size);
		return out;
	}

	static std::vector<uint8_t> make(uint32_t rate, const std::vector<std::vector<int16_t>>& channels, bool compressed, bool delta, uint32_t version = 5)
	{
		StaticSoundWriter w;
		w.u32(version);
		w.u32(rate);
		// One length serves all channels, so they must be equally long; only the first is looked
		// at.
		w.u32(channels.empty() ? 0 : uint32_t(channels[0].size()));
		w.u32(uint32_t(channels.size()));
		w.u8(uint8_t((compressed ? 1 : 0) | (delta ? 2 : 0)));
		std::vector<uint8_t> body;
		for (const auto& channel : channels)
		{
			if (delta)
			{
				const std::vector<uint8_t> coded = deltaChannel(channel);
				body.insert(body.end(), coded.begin(), coded.end());
			}
			else
				for (int16_t s : channel)
				{
					body.push_back(uint8_t(s));
					body.push_back(uint8_t(uint16_t(s) >> 8));
				}
		}
		if (compressed)
			body = deflate(body);
		w.bytes.insert(w.bytes.end(), body.begin(), body.end());
		return w.bytes;
	}
};

}
