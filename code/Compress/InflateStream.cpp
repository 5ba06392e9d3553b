/*
 * Inflates zlib data from a source stream on demand and presents it as a forward-running stream
 * with emulated seeking. Compressed bytes pass through a fixed input buffer into zlib, which
 * writes straight into the caller's block. Seeking is built on read: it discards output up to the
 * target, after a restart if the target lies behind. After close, or if zlib could not be set up,
 * reads give 0 and seeks give -1.
 */
#include "Compress/InflateStream.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

#include "Core/Assert.h"

namespace korvane::compress
{
namespace
{

constexpr int32_t InputBufferSize = 4096;
constexpr int32_t SkipPieceSize = 1024;

}

struct InflateStream::Impl
{
	Ref<IStream> source;
	z_stream zs{};
	bool initialised = false;
	// Compressed bytes left over from one read stay here for the next, so the source usually
	// stands ahead of what has been inflated.
	uint8_t input[InputBufferSize];
	int32_t startPosition = 0;
	int32_t position = 0;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.compress.InflateStream", InflateStream, IStream)

InflateStream::InflateStream(IStream* source)
:	m_impl(std::make_unique<Impl>())
{
	KORVANE_ASSERT(source != nullptr);
	m_impl->source = source;
	m_impl->startPosition = source ? std::max(source->tell(), 0) : 0;
	m_impl->position = m_impl->startPosition;
	// Default window bits: a zlib header and Adler-32 trailer around a 32 KiB window.
	m_impl->initialised = source && inflateInit(&m_impl->zs) == Z_OK;
}

InflateStream::~InflateStream()
{
	close();
}

void InflateStream::close()
{
	if (!m_impl)
		return;
	// inflateEnd frees zlib's own state, so it must run before the Impl that holds the z_stream
	// goes.
	if (m_impl->initialised)
		inflateEnd(&m_impl->zs);
	m_impl.reset();
}

bool InflateStream::canRead()
{
	return true;
}

bool InflateStream::canWrite()
{
	return false;
}

bool InflateStream::canSeek()
{
	return true;
}

int32_t InflateStream::tell()
{
	return m_impl ? m_impl->position : 0;
}

int32_t InflateStream::available()
{
	return 0;
}

int32_t InflateStream::seek(SeekOriginType origin, int32_t offset)
{
	if (!m_impl || !m_impl->initialised)
		return -1;

	Impl& impl = *m_impl;
	// 64 bits, so that adding a large offset to the position cannot overflow before the range
	// check.
	int64_t target = offset;
	if (origin == SeekCurrent)
		target += impl.position;
	if (target > std::numeric_limits<int32_t>::max())
		return -1;

	if (target < impl.position)
	{
		// Inflating only runs forward: start again from the first compressed byte.
		inflateReset(&impl.zs);
		// Buffered input belongs to the old place in the source; dropping it makes the next read
		// fetch from the start again.
		impl.zs.next_in = nullptr;
		impl.zs.avail_in = 0;
		impl.position = impl.startPosition;
		if (impl.source->seek(SeekSet, impl.startPosition) != impl.startPosition)
			return -1;
	}

	uint8_t skipped[SkipPieceSize];
	while (impl.position < target)
	{
		// Going from position 100 to 2500 takes pieces of 1024, 1024 and 352 bytes.
		const int32_t piece = int32_t(std::min<int64_t>(target - impl.position, SkipPieceSize));
		if (read(skipped, piece) <= 0)
			return -1;
	}
	return impl.position;
}

int32_t InflateStream::read(void* block, int32_t count)
{
	if (!m_impl || !m_impl->initialised || count <= 0)
		return 0;

	Impl& impl = *m_impl;

	// The position is a signed 32-bit value; data beyond it cannot be addressed.
	count = std::min(count, std::numeric_limits<int32_t>::max() - impl.position);
	if (count <= 0)
		return 0;

	impl.zs.next_out = static_cast<Bytef*>(block);
	impl.zs.avail_out = uInt(count);
	// Runs until the block is full, the source gives nothing more, or zlib reports anything but
	// Z_OK, which includes the regular end of the data.
	for (;;)
	{
		if (impl.zs.avail_in == 0)
		{
			const int32_t got = impl.source->read(impl.input, InputBufferSize);
			if (got <= 0)
				break;
			impl.zs.next_in = impl.input;
			impl.zs.avail_in = uInt(got);
		}
		if (inflate(&impl.zs, Z_NO_FLUSH) != Z_OK || impl.zs.avail_out == 0)
			break;
	}

	// If 100 bytes were asked for and 30 of the block remain unfilled, 70 were delivered and the
	// position moves by 70.
	const int32_t delivered = count - int32_t(impl.zs.avail_out);
	impl.zs.next_out = nullptr;
	impl.zs.avail_out = 0;
	impl.position += delivered;
	return delivered;
}

int32_t InflateStream::write(const void* block, int32_t count)
{
	return 0;
}

void InflateStream::flush()
{
}

}
