/*
 * Checks the stream classes against plain byte vectors: a test builds a block of predictable
 * bytes, runs reads, writes and seeks through one or more stream layers, then compares both the
 * returned counts and the block itself. The layers are tested alone first and then stacked, with a
 * counting memory stream at the bottom where the number, size or order of inner calls matters.
 * Because the streams work directly on the vectors' storage, a test can tell bytes that are still
 * buffered from bytes that have arrived. Several tests put a stream in an inner scope, since
 * dropping the last reference is itself a step with effects, such as writing out pending bytes.
 * Steps within a test mostly share one stream, so an expected position often depends on the calls
 * before it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

#include "Core/Io/BufferedStream.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Io/NativeStream.h"
#include "Core/Io/StreamCopy.h"
#include "Core/Io/StreamStream.h"

using namespace korvane;

namespace
{

// Byte i is i * 31 + 7 modulo 256, so the bytes start 7, 38, 69. As 31 is odd, the pattern repeats
// only after 256 bytes, and data that is shifted by a smaller distance fails a comparison.
std::vector<uint8_t> sequence(size_t size)
{
	std::vector<uint8_t> bytes(size);
	for (size_t i = 0; i < size; ++i)
		bytes[i] = uint8_t(i * 31 + 7);
	return bytes;
}

// A memory stream that counts the calls made on it and can refuse writes.
class SpyStream : public MemoryStream
{
public:
	// The stream works on the vector's own storage, so the vector must outlive it and must not be
	// resized while the stream is in use.
	SpyStream(std::vector<uint8_t>& block, bool readable, bool writable)
	:	MemoryStream(block.data(), int32_t(block.size()), readable, writable)
	{
	}

	int32_t read(void* block, int32_t count) override
	{
		// Counted before delegating, so reads that deliver nothing are included.
		++reads;
		readSizes.push_back(count);
		return MemoryStream::read(block, count);
	}

	int32_t write(const void* block, int32_t count) override
	{
		++writes;
		// A refused write still counts in writes but leaves the block and the position untouched.
		// Returning 0 is how a stream here reports that no byte was accepted.
		if (failWrites)
			return 0;
		return MemoryStream::write(block, count);
	}

	// Only counted, not passed on to MemoryStream; the tests use it to see whether an outer layer
	// forwards its flush.
	void flush() override
	{
		++flushes;
	}

	// Only recorded, so the base stream is not closed and the tests can tell whether an outer
	// layer closed its inner stream or merely let go of it.
	void close() override
	{
		closed = true;
	}

	int32_t reads = 0;
	int32_t writes = 0;
	int32_t flushes = 0;
	// Set by a test after construction; it can be switched at any point between writes.
	bool failWrites = false;
	bool closed = false;
	// The counts asked for, not those delivered, in call order: a read of 4096 with 100 bytes left
	// is recorded as 4096. Holds one entry for each call counted in reads.
	std::vector<int32_t> readSizes;
};

// Owns an empty file on disk for the length of a test. The destructor removes it, which also
// happens when a fatal assertion returns from the test early.
class TemporaryFile
{
public:
	TemporaryFile()
	{
		// Must be a writable array, because mkstemp replaces the X characters in place with the
		// name it has chosen.
		char name[] = "/tmp/korvane-stream-XXXXXX";
		const int fd = ::mkstemp(name);
		// A fatal ASSERT cannot be used in a constructor, since it expands to a return with a
		// value, so this failure is recorded and construction goes on.
		EXPECT_GE(fd, 0);
		::close(fd);
		// Copied only after mkstemp has filled in the final name. The descriptor is closed by
		// then, as the tests open the path again with the flags they need.
		m_path = name;
	}

	~TemporaryFile() { ::unlink(m_path.c_str()); }

	const char* path() const { return m_path.c_str(); }

private:
	std::string m_path;
};

}

TEST(StreamTest, MemoryStreamSeekIsClampedToTheBlock)
{
	std::vector<uint8_t> block = sequence(10);
	MemoryStream stream(block.data(), 10, true, true);

	struct Case
	{
		IStream::SeekOriginType origin;
		int32_t offset;
		int32_t position;
	};
	// The cases run in order on one stream, so each SeekCurrent starts where the previous case
	// ended: 4 + 3 gives 7, then 7 + 100 is cut to 10. Reordering them changes the expected
	// positions. The extreme offsets check that clamping also holds at the limits of int32_t.
	const Case cases[] = {
		{ IStream::SeekEnd, 0, 10 },        // at the end: the end, not the last byte
		{ IStream::SeekSet, -5, 0 },
		{ IStream::SeekSet, 4, 4 },
		{ IStream::SeekCurrent, 3, 7 },
		{ IStream::SeekCurrent, 100, 10 },
		{ IStream::SeekEnd, -1, 9 },
		{ IStream::SeekEnd, 5, 10 },
		{ IStream::SeekCurrent, -20, 0 },
		{ IStream::SeekSet, 10, 10 },
		{ IStream::SeekSet, 2147483647, 10 },
		{ IStream::SeekEnd, -2147483647 - 1, 0 },
	};
	for (const Case& c : cases)
	{
		// The origin and offset are printed on failure, as the line number alone would not tell
		// which case broke.
		EXPECT_EQ(c.position, stream.seek(c.origin, c.offset)) << c.origin << " " << c.offset;
		EXPECT_EQ(c.position, stream.tell());
		EXPECT_EQ(10 - c.position, stream.available());
	}

	// Reading at the end delivers nothing; one back delivers the last byte.
	uint8_t byte = 0;
	stream.seek(IStream::SeekEnd, 0);
	EXPECT_EQ(0, stream.read(&byte, 1));
	stream.seek(IStream::SeekEnd, -1);
	EXPECT_EQ(1, stream.read(&byte, 1));
	EXPECT_EQ(block[9], byte);
}

TEST(StreamTest, MemoryStreamReadAndWriteAtTheEdges)
{
	std::vector<uint8_t> block = sequence(10);
	const std::vector<uint8_t> original = block;
	MemoryStream stream(block.data(), 10, true, true);

	uint8_t buffer[16] = {};
	EXPECT_EQ(4, stream.read(buffer, 4));
	EXPECT_EQ(0, std::memcmp(buffer, original.data(), 4));
	// Ten bytes less the four already read leave six, so a request for 16 is shortened, and
	// further reads return 0.
	EXPECT_EQ(6, stream.read(buffer, 16));
	EXPECT_EQ(0, std::memcmp(buffer, original.data() + 4, 6));
	EXPECT_EQ(0, stream.read(buffer, 16));
	// A negative count is treated as nothing to read, not converted to a huge unsigned size.
	EXPECT_EQ(0, stream.read(buffer, -3));

	stream.seek(IStream::SeekSet, 8);
	const uint8_t data[] = { 0xA0, 0xA1, 0xA2, 0xA3 };
	// From position 8 only two of the four bytes fit. The write is cut short instead of refused,
	// and the position stops at 10.
	EXPECT_EQ(2, stream.write(data, 4));
	EXPECT_EQ(0xA0, block[8]);
	EXPECT_EQ(0xA1, block[9]);
	EXPECT_EQ(0, stream.write(data, 4));
	EXPECT_EQ(10, stream.tell());
}

TEST(StreamTest, MemoryStreamModes)
{
	std::vector<uint8_t> block = sequence(10);
	const std::vector<uint8_t> original = block;
	MemoryStream readOnly(block.data(), 10, true, false);
	EXPECT_TRUE(readOnly.canRead());
	EXPECT_FALSE(readOnly.canWrite());
	EXPECT_TRUE(readOnly.canSeek());
	const uint8_t data[] = { 1, 2, 3 };
	EXPECT_EQ(0, readOnly.write(data, 3));
	EXPECT_EQ(original, block);
	// A refused write must not advance the position either, or later reads would skip bytes.
	EXPECT_EQ(0, readOnly.tell());

	MemoryStream writeOnly(block.data(), 10, false, true);
	uint8_t buffer[4];
	EXPECT_EQ(0, writeOnly.read(buffer, 4));
	EXPECT_EQ(0, writeOnly.tell());

	// With no block and size 0, start and end coincide, so every origin and offset must clamp to 0
	// and a read must not touch the null pointer.
	MemoryStream empty(nullptr, 0, true, true);
	for (IStream::SeekOriginType origin : { IStream::SeekSet, IStream::SeekCurrent, IStream::SeekEnd })
	{
		EXPECT_EQ(0, empty.seek(origin, 3));
		EXPECT_EQ(0, empty.seek(origin, -3));
	}
	EXPECT_EQ(0, empty.read(buffer, 4));
	EXPECT_EQ(0, empty.available());
}

TEST(StreamTest, DynamicMemoryStreamCollector)
{
	// Built without arguments, the stream collects into a buffer of its own and is write-only.
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	EXPECT_FALSE(stream->canRead());
	EXPECT_TRUE(stream->canWrite());
	const uint8_t data[] = { 1, 2, 3 };
	EXPECT_EQ(3, stream->write(data, 3));
	EXPECT_EQ(3, stream->tell());
	EXPECT_EQ((std::vector<uint8_t>{ 1, 2, 3 }), stream->getBuffer());
	EXPECT_EQ(0, stream->write(data, 0));
	EXPECT_EQ(0, stream->write(data, -1));

	stream->close();
	EXPECT_EQ(0, stream->tell());
	EXPECT_EQ(0, stream->write(data, 3));
	EXPECT_FALSE(stream->canWrite());
	// Closing ends writing and resets the position but keeps the collected bytes, so a caller can
	// still fetch them afterwards.
	EXPECT_EQ(3u, stream->getBuffer().size());
}

TEST(StreamTest, DynamicMemoryStreamGrowth)
{
	DynamicMemoryStream stream;
	const std::vector<uint8_t> data = sequence(129);
	EXPECT_EQ(1, stream.write(data.data(), 1));
	// The first byte already reserves 128, so a run of small writes does not reallocate each time.
	EXPECT_EQ(128u, stream.getBuffer().capacity());
	EXPECT_EQ(127, stream.write(data.data() + 1, 127));
	EXPECT_EQ(128u, stream.getBuffer().capacity());
	EXPECT_EQ(1, stream.write(data.data() + 128, 1));
	// Byte 129 no longer fits, and the new capacity is twice the size needed, 2 * 129 = 258, not
	// twice the old capacity, which would be 256.
	EXPECT_EQ(258u, stream.getBuffer().capacity());
	EXPECT_EQ(data, stream.getBuffer());
}

TEST(StreamTest, DynamicMemoryStreamOverCallerVector)
{
	std::vector<uint8_t> vector = sequence(200);
	const std::vector<uint8_t> original = vector;
	{
		// Here the stream works on the caller's vector, so growth shows up in vector directly and
		// the contents remain after the stream is gone.
		DynamicMemoryStream stream(&vector, true, true);
		std::vector<uint8_t> buffer(300);
		EXPECT_EQ(200, stream.read(buffer.data(), 300));
		EXPECT_TRUE(std::equal(original.begin(), original.end(), buffer.begin()));
		EXPECT_EQ(0, stream.read(buffer.data(), 300));

		stream.seek(IStream::SeekSet, 50);
		const uint8_t data[] = { 9, 8 };
		EXPECT_EQ(2, stream.write(data, 2));
		// Writes append at the end whatever the position is, and leave the position alone. The two
		// bytes land at 200 and 201, the position stays 50, and 202 - 50 = 152 bytes are
		// available.
		EXPECT_EQ(50, stream.tell());
		EXPECT_EQ(152, stream.available());
		EXPECT_EQ(202u, vector.size());
		EXPECT_EQ(9, vector[200]);

		// Beyond the end a read reports the shortfall as a failure; before the start it reads nothing.
		EXPECT_EQ(212, stream.seek(IStream::SeekEnd, 10));
		// The result is size less position, 202 - 212 = -10, and does not depend on the count
		// asked for. Unlike MemoryStream, this stream does not clamp its seeks, so such positions
		// can be reached.
		EXPECT_EQ(-10, stream.read(buffer.data(), 1));
		EXPECT_EQ(-4, stream.seek(IStream::SeekSet, -4));
		EXPECT_EQ(0, stream.read(buffer.data(), 1));
		// -4 + 2 = -2: relative seeks count from the unclamped position, and the empty read before
		// did not move it.
		EXPECT_EQ(-2, stream.seek(IStream::SeekCurrent, 2));
	}
	EXPECT_EQ(202u, vector.size());
}

TEST(StreamTest, NativeStreamOverFile)
{
	TemporaryFile file;
	const std::vector<uint8_t> data = sequence(5000);
	{
		// The file already exists from the TemporaryFile constructor, so O_CREAT is not needed.
		const int fd = ::open(file.path(), O_WRONLY | O_TRUNC);
		ASSERT_GE(fd, 0);
		Ref<NativeStream> stream = new NativeStream(fd, OpenWrite);
		EXPECT_FALSE(stream->canRead());
		EXPECT_TRUE(stream->canWrite());
		EXPECT_TRUE(stream->canSeek());
		EXPECT_EQ(0, stream->available());
		EXPECT_EQ(5000, stream->write(data.data(), 5000));
		EXPECT_EQ(5000, stream->tell());
		stream->flush();
	}
	{
		// A second descriptor reads the file afresh, so its size and contents come from what the
		// writer really put there and not from state in the first stream.
		const int fd = ::open(file.path(), O_RDONLY);
		ASSERT_GE(fd, 0);
		Ref<NativeStream> stream = new NativeStream(fd, OpenRead);
		EXPECT_TRUE(stream->canRead());
		EXPECT_FALSE(stream->canWrite());
		EXPECT_EQ(5000, stream->available());

		std::vector<uint8_t> buffer(6000);
		EXPECT_EQ(4990, stream->seek(IStream::SeekEnd, -10));
		EXPECT_EQ(10, stream->available());
		// Only the last ten bytes remain after the seek to 4990, so the count is shortened at the
		// end of the file.
		EXPECT_EQ(10, stream->read(buffer.data(), 6000));
		EXPECT_EQ(0, std::memcmp(buffer.data(), data.data() + 4990, 10));
		EXPECT_EQ(0, stream->read(buffer.data(), 6000));

		EXPECT_EQ(100, stream->seek(IStream::SeekSet, 100));
		EXPECT_EQ(150, stream->seek(IStream::SeekCurrent, 50));
		EXPECT_EQ(4, stream->read(buffer.data(), 4));
		EXPECT_EQ(0, std::memcmp(buffer.data(), data.data() + 150, 4));
		// EXPECT_GT(0, x) demands a negative x: a seek before the start is reported as an error
		// here, where MemoryStream would clamp it to 0.
		EXPECT_GT(0, stream->seek(IStream::SeekSet, -1));

		// A read-only handle refuses writes through the system.
		EXPECT_EQ(0, stream->write(data.data(), 4));

		stream->close();
		EXPECT_FALSE(stream->canRead());
		EXPECT_FALSE(stream->canSeek());
		EXPECT_EQ(0, stream->tell());
		EXPECT_EQ(0, stream->available());
		EXPECT_EQ(0, stream->read(buffer.data(), 4));
		// A closed stream answers 0 to a seek, not the negative result of a failed seek on an open
		// one, so callers cannot detect closing from the sign.
		EXPECT_EQ(0, stream->seek(IStream::SeekSet, 0));
	}
}

TEST(StreamTest, BufferedStreamReadsThroughItsBuffer)
{
	std::vector<uint8_t> block = sequence(10000);
	Ref<SpyStream> inner = new SpyStream(block, true, false);
	Ref<BufferedStream> stream = new BufferedStream(inner);

	uint8_t buffer[8192];
	EXPECT_EQ(10, stream->read(buffer, 10));
	EXPECT_EQ(10, stream->tell());
	// The inner stream is already at 4096 after filling the buffer. Position and remaining bytes
	// must be counted from what the caller has consumed, 10, not from there.
	EXPECT_EQ(10000 - 10, stream->available());
	EXPECT_EQ(1, inner->reads);
	// A read of ten bytes asks the inner stream for a whole buffer of 4096.
	EXPECT_EQ(4096, inner->readSizes[0]);

	EXPECT_EQ(4, stream->seek(IStream::SeekSet, 4));
	EXPECT_EQ(1, stream->read(buffer, 1));
	EXPECT_EQ(block[4], buffer[0]);

	// Forward within the buffer costs no inner call.
	const int32_t reads = inner->reads;
	// The one-byte read moved the position from 4 to 5, so 100 further is 105. The count of inner
	// reads was taken after the step backwards, so this covers only the forward seek.
	EXPECT_EQ(105, stream->seek(IStream::SeekCurrent, 100));
	EXPECT_EQ(reads, inner->reads);
	EXPECT_EQ(1, stream->read(buffer, 1));
	EXPECT_EQ(block[105], buffer[0]);

	// Forward past the buffer, backwards and from the end.
	EXPECT_EQ(6000, stream->seek(IStream::SeekSet, 6000));
	EXPECT_EQ(1, stream->read(buffer, 1));
	EXPECT_EQ(block[6000], buffer[0]);
	EXPECT_EQ(20, stream->seek(IStream::SeekSet, 20));
	EXPECT_EQ(1, stream->read(buffer, 1));
	EXPECT_EQ(block[20], buffer[0]);
	EXPECT_EQ(9990, stream->seek(IStream::SeekEnd, -10));
	// Only ten bytes lie between 9990 and the end, so the request for 100 is cut short.
	EXPECT_EQ(10, stream->read(buffer, 100));
	EXPECT_EQ(0, std::memcmp(buffer, block.data() + 9990, 10));
	EXPECT_EQ(0, stream->read(buffer, 100));

	EXPECT_EQ(-1, stream->seek(IStream::SeekOriginType(7), 0));
}

TEST(StreamTest, BufferedStreamLargeReadBypassesTheBuffer)
{
	std::vector<uint8_t> block = sequence(10000);
	Ref<SpyStream> inner = new SpyStream(block, true, false);
	Ref<BufferedStream> stream = new BufferedStream(inner);

	std::vector<uint8_t> buffer(10000);
	EXPECT_EQ(100, stream->read(buffer.data(), 100));
	EXPECT_EQ(9900, stream->read(buffer.data() + 100, 9900));
	EXPECT_EQ(block, buffer);
	EXPECT_EQ(2, inner->reads);
	// The buffer still holds 4096 - 100 = 3996 bytes, which are handed over first. The other 5904
	// are fetched by a single inner read of exactly that size, with no refill of the buffer in
	// between.
	EXPECT_EQ(9900 - (4096 - 100), inner->readSizes[1]);
	EXPECT_EQ(10000, stream->tell());
	EXPECT_EQ(0, stream->available());
}

TEST(StreamTest, BufferedStreamWritesWhenFlushedClosedOrFull)
{
	std::vector<uint8_t> block(20000, 0);
	Ref<SpyStream> inner = new SpyStream(block, false, true);
	Ref<BufferedStream> stream = new BufferedStream(inner);

	const std::vector<uint8_t> data = sequence(9200);
	EXPECT_EQ(100, stream->write(data.data(), 100));
	// Nothing reaches the inner stream yet, though the position already counts the 100 pending
	// bytes.
	EXPECT_EQ(0, inner->writes);
	EXPECT_EQ(100, stream->tell());
	EXPECT_EQ(0, block[1]);

	// 5000 bytes go straight through, after the pending ones.
	EXPECT_EQ(5000, stream->write(data.data() + 100, 5000));
	// One write for the 100 pending bytes and one for the 5000. The pending ones have to go first,
	// or the two parts would land in the wrong order.
	EXPECT_EQ(2, inner->writes);
	EXPECT_EQ(0, std::memcmp(block.data(), data.data(), 5100));

	// Filling the buffer pushes it out at once.
	EXPECT_EQ(3000, stream->write(data.data() + 5100, 3000));
	EXPECT_EQ(2, inner->writes);
	EXPECT_EQ(1100, stream->write(data.data() + 8100, 1100));
	// 3000 + 1100 = 4100 exceeds the buffer by 4: 1096 bytes fill it, 4096 go out in one write,
	// and the last four stay pending, which is why the byte at 5100 + 4096 is still 0.
	EXPECT_EQ(3, inner->writes);
	EXPECT_EQ(0, std::memcmp(block.data(), data.data(), 5100 + 4096));
	EXPECT_EQ(0, block[5100 + 4096]);
	EXPECT_EQ(9200, stream->tell());

	stream->flush();
	// The fourth write carries the four leftover bytes; the flush is then passed on to the inner
	// stream as well.
	EXPECT_EQ(4, inner->writes);
	EXPECT_EQ(1, inner->flushes);
	EXPECT_EQ(0, std::memcmp(block.data(), data.data(), 9200));

	EXPECT_EQ(4, stream->write(data.data(), 4));
	stream->close();
	EXPECT_TRUE(inner->closed);
	// Closing first writes the four bytes pending at 9200, then closes the inner stream.
	EXPECT_EQ(0, std::memcmp(block.data() + 9200, data.data(), 4));
	EXPECT_FALSE(stream->canWrite());
	EXPECT_EQ(0, stream->write(data.data(), 4));
}

TEST(StreamTest, BufferedStreamWritesPendingBytesWhenDropped)
{
	std::vector<uint8_t> block(100, 0);
	Ref<SpyStream> inner = new SpyStream(block, false, true);
	{
		Ref<BufferedStream> stream = new BufferedStream(inner);
		const uint8_t data[] = { 5, 6, 7 };
		EXPECT_EQ(3, stream->write(data, 3));
		EXPECT_EQ(0, block[0]);
	}
	EXPECT_EQ((std::vector<uint8_t>{ 5, 6, 7 }), std::vector<uint8_t>(block.begin(), block.begin() + 3));
	// Dropping the buffered stream writes its pending bytes but does not close the inner one,
	// which may have other users, as it has here.
	EXPECT_FALSE(inner->closed);
}

TEST(StreamTest, BufferedStreamWritesPendingBytesBeforeSeeking)
{
	std::vector<uint8_t> block = sequence(100);
	Ref<SpyStream> inner = new SpyStream(block, true, true);
	Ref<BufferedStream> stream = new BufferedStream(inner);

	const uint8_t data[] = { 0xF0, 0xF1, 0xF2 };
	EXPECT_EQ(3, stream->write(data, 3));
	EXPECT_EQ(3, stream->tell());
	// The pending bytes belong at 0 to 2, so they must be written before the inner stream moves;
	// written later, they would land at 50.
	EXPECT_EQ(50, stream->seek(IStream::SeekSet, 50));
	EXPECT_EQ(0xF0, block[0]);
	EXPECT_EQ(0xF2, block[2]);

	uint8_t buffer[3] = {};
	EXPECT_EQ(0, stream->seek(IStream::SeekSet, 0));
	// Reads back through the same stream, which must return the bytes just written and not the
	// former contents.
	EXPECT_EQ(3, stream->read(buffer, 3));
	EXPECT_EQ(0, std::memcmp(buffer, data, 3));
}

TEST(StreamTest, BufferedStreamReadThenWriteLandsAtThePosition)
{
	std::vector<uint8_t> block = sequence(100);
	const std::vector<uint8_t> original = block;
	Ref<SpyStream> inner = new SpyStream(block, true, true);
	Ref<BufferedStream> stream = new BufferedStream(inner);

	uint8_t buffer[10];
	EXPECT_EQ(10, stream->read(buffer, 10));
	const uint8_t data[] = { 0xEE, 0xEF };
	// Filling the buffer has already taken the inner stream to the end of the block, at 100. The
	// write must still land at 10, where the caller's reading stopped, so the bytes read ahead
	// have to be given up and the inner position corrected.
	EXPECT_EQ(2, stream->write(data, 2));
	EXPECT_EQ(12, stream->tell());
	// Reading continues at 12, just behind the written bytes. The block is checked after this
	// read, since the two bytes may be only pending before it.
	EXPECT_EQ(2, stream->read(buffer, 2));
	EXPECT_EQ(original[12], buffer[0]);
	EXPECT_EQ(original[13], buffer[1]);
	EXPECT_EQ(0xEE, block[10]);
	EXPECT_EQ(0xEF, block[11]);
	EXPECT_EQ(original[14], block[14]);
}

TEST(StreamTest, BufferedStreamReportsAFailingInnerWrite)
{
	std::vector<uint8_t> block(10000, 0);
	Ref<SpyStream> inner = new SpyStream(block, false, true);
	// The inner stream now accepts nothing, so a failure can show only once the buffer tries to
	// write.
	inner->failWrites = true;
	Ref<BufferedStream> stream = new BufferedStream(inner);

	const std::vector<uint8_t> data = sequence(5000);
	EXPECT_EQ(4000, stream->write(data.data(), 4000));   // still only buffered
	// 4000 + 100 passes the buffer size of 4096 and forces an inner write. EXPECT_GT(100, x) asks
	// for a result below the requested count, without fixing its exact value.
	EXPECT_GT(100, stream->write(data.data(), 100));     // fills the buffer: the failure shows
	EXPECT_GT(5000, stream->write(data.data(), 5000));
}

TEST(StreamTest, StreamStreamWindow)
{
	std::vector<uint8_t> block = sequence(300);
	Ref<MemoryStream> inner = new MemoryStream(block.data(), 300, true, true);
	inner->seek(IStream::SeekSet, 100);
	// The window starts at the inner stream's current position, so the seek to 100 must come
	// first. The second argument is an end position in the inner stream, not a length: 150 - 100
	// gives 50 bytes.
	Ref<StreamStream> window = new StreamStream(inner, 150);

	EXPECT_EQ(0, window->tell());
	EXPECT_EQ(50, window->available());
	std::vector<uint8_t> buffer(80);
	EXPECT_EQ(50, window->read(buffer.data(), 80));
	EXPECT_EQ(0, std::memcmp(buffer.data(), block.data() + 100, 50));
	EXPECT_EQ(0, window->read(buffer.data(), 80));
	EXPECT_EQ(0, window->available());

	EXPECT_EQ(10, window->seek(IStream::SeekSet, 10));
	EXPECT_EQ(110, inner->tell());
	EXPECT_EQ(15, window->seek(IStream::SeekCurrent, 5));
	// Window positions are relative to the start: 50 - 5 = 45 in the window is 145 in the inner
	// stream.
	EXPECT_EQ(45, window->seek(IStream::SeekEnd, -5));
	EXPECT_EQ(145, inner->tell());

	// Seeks stay inside the window.
	EXPECT_EQ(0, window->seek(IStream::SeekSet, -20));
	EXPECT_EQ(100, inner->tell());
	EXPECT_EQ(50, window->seek(IStream::SeekEnd, 30));
	EXPECT_EQ(150, inner->tell());
	EXPECT_EQ(0, window->seek(IStream::SeekCurrent, -1000));
}

TEST(StreamTest, StreamStreamNeverWritesOutsideItsWindow)
{
	std::vector<uint8_t> block(300, 0);
	Ref<MemoryStream> inner = new MemoryStream(block.data(), 300, true, true);
	inner->seek(IStream::SeekSet, 100);
	Ref<StreamStream> window = new StreamStream(inner, 150);

	const std::vector<uint8_t> data(80, 0xAB);
	EXPECT_EQ(40, window->seek(IStream::SeekSet, 40));
	// Window position 40 is inner position 140, so only ten of the 80 bytes fit before the end at
	// 150.
	EXPECT_EQ(10, window->write(data.data(), 80));
	EXPECT_EQ(0, window->write(data.data(), 80));
	for (size_t i = 0; i < block.size(); ++i)
		EXPECT_EQ(i >= 140 && i < 150 ? 0xAB : 0, block[i]) << i;

	// Moved outside the window behind its back, the window refuses to write.
	inner->seek(IStream::SeekSet, 20);
	// The window goes by where the inner stream really is: 20 lies before its start at 100, so
	// nothing is written.
	EXPECT_EQ(0, window->write(data.data(), 10));
	EXPECT_EQ(0, block[20]);
}

TEST(StreamTest, StreamStreamWithoutEnd)
{
	std::vector<uint8_t> block = sequence(300);
	Ref<SpyStream> inner = new SpyStream(block, true, true);
	inner->seek(IStream::SeekSet, 100);
	// An end of -1 means no limit, and the window reaches to the end of the inner stream: 300 -
	// 100 = 200 bytes.
	Ref<StreamStream> window = new StreamStream(inner, -1);

	EXPECT_EQ(200, window->available());
	std::vector<uint8_t> buffer(300);
	EXPECT_EQ(200, window->read(buffer.data(), 300));
	EXPECT_EQ(0, std::memcmp(buffer.data(), block.data() + 100, 200));
	EXPECT_EQ(190, window->seek(IStream::SeekEnd, -10));
	EXPECT_EQ(290, inner->tell());
	// 200 - 250 is before the window's start, so the seek is clamped to 0, which is 100 in the
	// inner stream.
	EXPECT_EQ(0, window->seek(IStream::SeekEnd, -250));
	EXPECT_EQ(100, inner->tell());

	window->flush();
	EXPECT_EQ(1, inner->flushes);
	window->close();
	EXPECT_TRUE(inner->closed);
}

TEST(StreamTest, BufferedStreamOverWindowOfBufferedWriter)
{
	// A block written through a buffered writer, then read back through a window.
	std::vector<uint8_t> file(8192, 0);
	const std::vector<uint8_t> data = sequence(5000);
	{
		Ref<MemoryStream> inner = new MemoryStream(file.data(), 8192, true, true);
		inner->seek(IStream::SeekSet, 1000);
		// The window runs from 1000 to 6000, exactly the 5000 bytes written below.
		Ref<BufferedStream> writer = new BufferedStream(new StreamStream(inner, 6000));
		EXPECT_EQ(1000, writer->write(data.data(), 1000));
		EXPECT_EQ(3000, writer->write(data.data() + 1000, 3000));
		// This brings the total to 5000 and passes the 4096 of the buffer, leaving 904 bytes
		// pending. They are written when the scope ends and the writer is dropped, so the reader
		// must be built after it.
		EXPECT_EQ(1000, writer->write(data.data() + 4000, 1000));
	}
	Ref<MemoryStream> inner = new MemoryStream(file.data(), 8192, true, false);
	inner->seek(IStream::SeekSet, 1000);
	Ref<BufferedStream> reader = new BufferedStream(new StreamStream(inner, 6000));
	std::vector<uint8_t> buffer(6000);
	// The window's end limits the read to 5000 bytes although the memory stream goes on to 8192.
	EXPECT_EQ(5000, reader->read(buffer.data(), 6000));
	buffer.resize(5000);
	EXPECT_EQ(data, buffer);
	// The bytes just outside the window, 999 before it and 6000 after it, must be untouched.
	EXPECT_EQ(0, file[999]);
	EXPECT_EQ(0, file[6000]);
}

TEST(StreamTest, StreamCopyCopiesUntilTheSourceEnds)
{
	std::vector<uint8_t> source = sequence(10000);
	std::vector<uint8_t> target(12000, 0);
	Ref<SpyStream> from = new SpyStream(source, true, false);
	Ref<SpyStream> to = new SpyStream(target, false, true);

	// The count is an upper limit: running out of source before reaching it is still a success.
	EXPECT_TRUE(StreamCopy(to, from).execute(2147483647));
	// 10000 bytes take three writes, so the copy works in pieces; a different piece size would
	// change this number.
	EXPECT_EQ(3, to->writes);
	EXPECT_EQ(0, std::memcmp(target.data(), source.data(), 10000));
	EXPECT_EQ(0, target[10000]);
}

TEST(StreamTest, StreamCopyFailures)
{
	std::vector<uint8_t> source = sequence(100);
	std::vector<uint8_t> target(50, 0);
	Ref<SpyStream> from = new SpyStream(source, true, false);

	Ref<SpyStream> readOnlyTarget = new SpyStream(target, true, false);
	EXPECT_FALSE(StreamCopy(readOnlyTarget, from).execute(2147483647));
	// The target is checked before the source is touched, so a refused copy does not consume any
	// input.
	EXPECT_EQ(0, from->reads);

	EXPECT_FALSE(StreamCopy(nullptr, from).execute(10));
	EXPECT_FALSE(StreamCopy(readOnlyTarget, nullptr).execute(10));
	EXPECT_FALSE(StreamCopy(from, from).execute(10));

	// A short write fails the copy; what was written stays.
	Ref<SpyStream> small = new SpyStream(target, false, true);
	EXPECT_FALSE(StreamCopy(small, from).execute(2147483647));
	EXPECT_EQ(0, std::memcmp(target.data(), source.data(), 50));

	Ref<SpyStream> to = new SpyStream(target, false, true);
	// Copying nothing succeeds, and does so without an empty write to the target.
	EXPECT_TRUE(StreamCopy(to, from).execute(0));
	EXPECT_EQ(0, to->writes);

	// A partial count copies exactly that much.
	std::vector<uint8_t> second(50, 0);
	// The short copy above has already moved the source, so it is rewound before the next one.
	from->seek(IStream::SeekSet, 0);
	Ref<SpyStream> partial = new SpyStream(second, false, true);
	EXPECT_TRUE(StreamCopy(partial, from).execute(30));
	EXPECT_EQ(0, std::memcmp(second.data(), source.data(), 30));
	EXPECT_EQ(0, second[30]);
}
