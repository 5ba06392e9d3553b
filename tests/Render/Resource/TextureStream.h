/*
 * Builds texture streams in memory, plain or deflated, and measures how much zlib can inflate from
 * a damaged one. textureStream puts the header before texels it may first pass through
 * zlibCompress.
 */
#pragma once

#include <gtest/gtest.h>

#include <zlib.h>
#include <cstdint>
#include <string>
#include "Common/ByteWriter.h"
#include "Render/Types.h"
#include "ContentDatabase.h"

namespace korvane::render::test
{

inline std::string zlibCompress(const std::string& bytes)
{
	// compressBound gives the worst-case size, so compress2 has room enough; it then overwrites
	// size with the bytes really used.
	uLongf size = compressBound(uLong(bytes.size()));
	std::string packed(size, '\0');
	EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()), 9), Z_OK);
	packed.resize(size);
	return packed;
}

//! How many bytes zlib inflates from (possibly cut) compressed data before it stops.
inline size_t zlibInflatedSize(const std::string& packed)
{
	z_stream z = {};
	if (inflateInit(&z) != Z_OK)
		return 0;
	// Counts stop at 65536, the size of this buffer.
	std::string out(1 << 16, '\0');
	z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
	z.avail_in = uInt(packed.size());
	z.next_out = reinterpret_cast<Bytef*>(out.data());
	z.avail_out = uInt(out.size());
	// The result goes unchecked because cut input does not reach the stream's end; total_out still
	// holds what came out.
	inflate(&z, Z_SYNC_FLUSH);
	const size_t size = z.total_out;
	inflateEnd(&z);
	return size;
}

//! A texture "Data" stream: the 22-byte header, then the texels, deflated when compressed.
inline std::string textureStream(int32_t width, int32_t height, int32_t mipCount, TextureFormat format, bool cube, bool compressed,
	const std::string& texels, int32_t version = 5)
{
	korvane::test::ByteWriter header;
	header << version << width << height << mipCount << uint32_t(format) << uint8_t(cube ? 1 : 0) << uint8_t(compressed ? 7 : 0);
	return header.string() + (compressed ? zlibCompress(texels) : texels);
}

}
