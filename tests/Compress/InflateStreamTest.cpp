/*
 * Inflates zlib data through InflateStream and compares the result with plain bytes that are known
 * beforehand. Source keeps the compressed bytes in memory, can hand them out in small pieces and
 * records whether it was closed; readAll drains the stream under test. The plain data comes from
 * text and noise, which must keep producing what the fixture files were compressed from. Positions
 * count inflated bytes, starting from where the source stood when the stream was made. The end of
 * the data shows as a read of 0, and a seek beyond it as -1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "Compress/InflateStream.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "TestDataFolder.h"

using namespace korvane;
using korvane::compress::InflateStream;

namespace
{

using Bytes = std::vector<uint8_t>;

// The plain data of the fixtures; data/make-fixtures.py uses the same formulas.
Bytes text(int lines)
{
	Bytes out;
	char line[64];
	for (int i = 0; i < lines; ++i)
	{
		const int n = std::snprintf(line, sizeof(line), "%06d ball rolls over voxa %05d\n", i, (i * 7919) % 65536);
		out.insert(out.end(), line, line + n);
	}
	return out;
}

Bytes noise(size_t size, uint32_t seed)
{
	Bytes out(size);
	uint32_t x = seed;
	for (size_t i = 0; i < size; ++i)
	{
		// The state is kept to 31 bits, and the byte is taken from bits 16 to 23, because the low
		// bits of such a generator repeat after short periods. Seed 1 gives 0x41C67EA6 first,
		// hence the byte 0xC6.
		x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
		out[i] = uint8_t(x >> 16);
	}
	return out;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
	Bytes out;
	for (const Bytes& part : parts)
		out.insert(out.end(), part.begin(), part.end());
	return out;
}

Bytes loadFixture(const char* name)
{
	std::ifstream file(std::string(KORVANE_TEST_DATA) + "/" + name, std::ios::binary);
	// A file that cannot be opened marks the test as failed but does not stop it; the result is
	// then empty.
	EXPECT_TRUE(file.good()) << name;
	return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes deflate(const Bytes& plain, int level)
{
	// compressBound gives the largest size the output can need. compress2 then sets size to the
	// length really used, and the buffer is cut to it.
	uLongf size = compressBound(uLong(plain.size()));
	Bytes out(size);
	EXPECT_EQ(Z_OK, compress2(out.data(), &size, plain.data(), uLong(plain.size()), level));
	out.resize(size);
	return out;
}

// Read-only memory stream over its own bytes; at most `piece` bytes per read when above 0.
class Source : public DynamicMemoryStream
{
public:
	explicit Source(Bytes bytes, int32_t piece = 0)
	:	DynamicMemoryStream(&m_bytes, true, false)
	,	m_piece(piece)
	{
		// The base class is built before m_bytes, so it is given only the address; the bytes move
		// in here, once the member exists.
		m_bytes = std::move(bytes);
	}

	int32_t read(void* block, int32_t count) override
	{
		// With a piece of 3, a request for 5000 bytes delivers 3 at most, so the inflater has to
		// come back for more in the middle of its input.
		return DynamicMemoryStream::read(block, m_piece > 0 ? std::min(count, m_piece) : count);
	}

	bool closed = false;

	void close() override
	{
		// Only notes the call and leaves the bytes readable, so a test can tell whether the
		// inflating stream closed its source.
		closed = true;
	}

private:
	Bytes m_bytes;
	int32_t m_piece;
};

// Everything the stream delivers from where it stands, in reads of `chunk` bytes.
Bytes readAll(IStream& stream, int32_t chunk)
{
	Bytes out;
	Bytes buffer(static_cast<size_t>(chunk));
	// The bound ends the test even if a stream keeps delivering bytes without reaching an end.
	for (int guard = 0; guard < 10000000; ++guard)
	{
		const int32_t n = stream.read(buffer.data(), chunk);
		EXPECT_GE(n, 0);
		if (n <= 0)
			break;
		out.insert(out.end(), buffer.begin(), buffer.begin() + n);
	}
	return out;
}

bool isPrefix(const Bytes& prefix, const Bytes& whole)
{
	// The size check comes first because std::equal would otherwise read past the end of whole. An
	// empty prefix matches anything.
	return prefix.size() <= whole.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

// A file of compressed data and the bytes it must inflate to.
struct Fixture
{
	const char* name;
	Bytes plain;
};

// Tests pick entries by index, 1 for text-best and 4 for mixed-filtered, so new entries belong at
// the end. The mixed data is 34000 bytes of text, 15000 of noise and 34000 of text, 83000 in all.
std::vector<Fixture> fixtures()
{
	return {
		{ "hello.zlib", Bytes{ 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' } },
		{ "text-best.zlib", text(2000) },
		{ "text-fast.zlib", text(2000) },
		{ "noise-stored.zlib", noise(10000, 1) },
		{ "mixed-filtered.zlib", concat({ text(1000), noise(15000, 7), text(1000) }) },
	};
}

}

TEST(InflateStreamTest, HelloWorld)
{
	Source source(loadFixture("hello.zlib"));
	InflateStream stream(&source);
	EXPECT_TRUE(stream.canRead());
	EXPECT_FALSE(stream.canWrite());
	EXPECT_TRUE(stream.canSeek());
	EXPECT_EQ(0, stream.tell());
	// available() is expected to be 0 before the first read as well as at the end, so it does not
	// tell whether data remains. Only a read that returns 0 does.
	EXPECT_EQ(0, stream.available());

	char buffer[100] = {};
	EXPECT_EQ(11, stream.read(buffer, 100));
	EXPECT_EQ("hello world", std::string(buffer));
	EXPECT_EQ(11, stream.tell());
	EXPECT_EQ(0, stream.available());
	EXPECT_EQ(0, stream.read(buffer, 100));
	EXPECT_EQ(11, stream.tell());
	EXPECT_EQ(0, stream.write("x", 1));
}

TEST(InflateStreamTest, PositionsContinueTheSource)
{
	// An 8-byte uncompressed header in front, as compressed movies have.
	Source source(concat({ Bytes{ 'C', 'W', 'S', 10, 19, 0, 0, 0 }, loadFixture("hello.zlib") }));
	// The stream takes the source's position at construction as its own start, so the seek must
	// come first. The first inflated byte is then at position 8, and position 10 is the third
	// letter of "hello".
	source.seek(IStream::SeekSet, 8);
	InflateStream stream(&source);
	EXPECT_EQ(8, stream.tell());

	char c = 0;
	EXPECT_EQ(10, stream.seek(IStream::SeekSet, 10));
	EXPECT_EQ(1, stream.read(&c, 1));
	EXPECT_EQ('l', c);

	const Bytes rest = readAll(stream, 64);
	EXPECT_EQ("lo world", std::string(rest.begin(), rest.end()));
	// The start at 8 plus the 11 inflated bytes.
	EXPECT_EQ(19, stream.tell());

	// Backward: the source goes back to where it stood, not to its own start.
	EXPECT_EQ(8, stream.seek(IStream::SeekSet, 8));
	EXPECT_EQ(1, stream.read(&c, 1));
	EXPECT_EQ('h', c);

	// Before the first inflated byte there is nothing: the start is as far as it goes.
	EXPECT_EQ(8, stream.seek(IStream::SeekSet, 3));
	EXPECT_EQ(1, stream.read(&c, 1));
	EXPECT_EQ('h', c);
}

TEST(InflateStreamTest, SeekOrigins)
{
	Source source(loadFixture("hello.zlib"));
	InflateStream stream(&source);
	char c = 0;

	struct Case
	{
		IStream::SeekOriginType origin;
		int32_t offset;
		int32_t position;
		char next;
	};
	// Each case reads one byte after seeking, so SeekCurrent counts from one past the result.
	const Case cases[] = {
		{ IStream::SeekEnd, 5, 5, ' ' },       // SeekEnd is absolute like SeekSet
		{ IStream::SeekSet, 5, 5, ' ' },
		{ IStream::SeekCurrent, 2, 8, 'r' },
		{ IStream::SeekCurrent, -9, 0, 'h' },
		{ IStream::SeekSet, 2, 2, 'l' },
		{ IStream::SeekCurrent, 0, 3, 'l' },
		{ IStream::SeekEnd, 10, 10, 'd' },
	};
	for (const Case& k : cases)
	{
		// The second case leaves the position at 6, so SeekCurrent by 2 gives 8, the 'r'. Reading
		// that leaves 9, and going back by 9 gives 0, the 'h'.
		EXPECT_EQ(k.position, stream.seek(k.origin, k.offset)) << k.origin << " " << k.offset;
		EXPECT_EQ(1, stream.read(&c, 1));
		EXPECT_EQ(k.next, c) << k.origin << " " << k.offset;
	}
}

TEST(InflateStreamTest, AfterReadingEverythingSeekRereadsFromTheStart)
{
	Source source(loadFixture("hello.zlib"));
	InflateStream stream(&source);
	char buffer[16];
	// Asking for more than there is takes the data to its end, so the seek to 2 has to inflate
	// again from the beginning.
	EXPECT_EQ(11, stream.read(buffer, 16));
	EXPECT_EQ(2, stream.seek(IStream::SeekSet, 2));
	EXPECT_EQ(1, stream.read(buffer, 1));
	EXPECT_EQ('l', buffer[0]);
	EXPECT_EQ(0, stream.available());
}

TEST(InflateStreamTest, FixturesFromPythonZlib)
{
	const int32_t chunks[] = { 1, 7, 1000, 4096, 65536, 1 << 20 };
	for (const Fixture& fixture : fixtures())
	{
		const Bytes compressed = loadFixture(fixture.name);
		for (int32_t chunk : chunks)
		{
			// Byte-by-byte reads are kept to the small fixtures, hello and noise-stored; the
			// others hold 68000 or 83000 bytes.
			if (chunk == 1 && fixture.plain.size() > 40000)
				continue;
			Source source(compressed);
			InflateStream stream(&source);
			EXPECT_EQ(fixture.plain, readAll(stream, chunk)) << fixture.name << " in reads of " << chunk;
			EXPECT_EQ(int32_t(fixture.plain.size()), stream.tell());
		}
	}
}

TEST(InflateStreamTest, SourceThatDeliversInPieces)
{
	// A piece of 1 splits even the two-byte zlib header over two reads.
	for (int32_t piece : { 1, 3, 100 })
	{
		Source source(loadFixture("mixed-filtered.zlib"), piece);
		InflateStream stream(&source);
		EXPECT_EQ(fixtures()[4].plain, readAll(stream, 5000)) << piece;
	}
}

TEST(InflateStreamTest, SeeksForwardAndBackward)
{
	const Fixture fixture = fixtures()[4];
	const int32_t size = int32_t(fixture.plain.size());
	Source source(loadFixture(fixture.name));
	InflateStream stream(&source);

	// The targets mix short and long moves both ways. After 1024 the ten-byte read leaves 1034, so
	// 1023 is a step back. At size - 10 a read is just filled, while at size - 1 it gets a single
	// byte.
	const int32_t targets[] = { 0, 1, 1024, 1023, 5000, 40000, 39999, 12, size - 10, 7777, size - 1, 0, 30000 };
	Bytes buffer(10);
	for (int32_t target : targets)
	{
		ASSERT_EQ(target, stream.seek(IStream::SeekSet, target));
		const int32_t n = stream.read(buffer.data(), 10);
		ASSERT_EQ(std::min(10, size - target), n) << target;
		EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + n, fixture.plain.begin() + target)) << target;
		EXPECT_EQ(target + n, stream.tell());
	}

	// The last target and its read leave the position at 30010, so this is a move of -5010. The
	// next one goes from 25000 to 100. Seeking to exactly the size is allowed.
	EXPECT_EQ(25000, stream.seek(IStream::SeekCurrent, 25000 - stream.tell()));
	EXPECT_EQ(100, stream.seek(IStream::SeekCurrent, -24900));
	EXPECT_EQ(size, stream.seek(IStream::SeekSet, size));
}

TEST(InflateStreamTest, SeekPastTheEndFails)
{
	Source source(loadFixture("text-best.zlib"));
	InflateStream stream(&source);
	const int32_t size = int32_t(text(2000).size());

	// The seek inflates everything on its way and fails only when the data runs out, which leaves
	// the position at the end instead of where it started.
	EXPECT_EQ(-1, stream.seek(IStream::SeekSet, size + 1));
	EXPECT_EQ(size, stream.tell());
	// From 68000 this offset leads past what an int32_t can hold; the seek must still fail and the
	// position stay at the end.
	EXPECT_EQ(-1, stream.seek(IStream::SeekCurrent, 0x7FFFFFFF));
	EXPECT_EQ(size, stream.tell());

	// The stream is still usable from the start.
	EXPECT_EQ(3, stream.seek(IStream::SeekSet, 3));
	char digits[3];
	EXPECT_EQ(3, stream.read(digits, 3));
	EXPECT_EQ("000", std::string(digits, 3));
}

TEST(InflateStreamTest, LargeDataFromZlibsOwnDeflate)
{
	// The parts are 1048576, 1360000, 300000 and 70000 bytes, 2778576 together. The middle,
	// 1389288, falls within the text part.
	const Bytes plain = concat({ noise(1 << 20, 3), text(40000), Bytes(300000, 0x5A), noise(70000, 9) });
	const Bytes compressed = deflate(plain, 6);
	Source source(compressed);
	InflateStream stream(&source);
	EXPECT_EQ(plain, readAll(stream, 100000));

	const int32_t middle = int32_t(plain.size() / 2);
	ASSERT_EQ(middle, stream.seek(IStream::SeekSet, middle));
	Bytes piece(4096);
	ASSERT_EQ(4096, stream.read(piece.data(), 4096));
	EXPECT_TRUE(std::equal(piece.begin(), piece.end(), plain.begin() + middle));
}

TEST(InflateStreamTest, BytesAfterTheDataAreNotInflated)
{
	Bytes source = loadFixture("hello.zlib");
	source.insert(source.end(), { 'j', 'u', 'n', 'k', 0, 1, 2, 3 });
	Source stream(source);
	InflateStream inflate(&stream);
	const Bytes plain = readAll(inflate, 100);
	EXPECT_EQ("hello world", std::string(plain.begin(), plain.end()));
	// The source stream was given a copy of these bytes, so the vector can serve as the read
	// buffer here.
	EXPECT_EQ(0, inflate.read(source.data(), 1));
}

TEST(InflateStreamTest, TruncatedDataEndsEarly)
{
	const Fixture fixture = fixtures()[1];
	const Bytes compressed = loadFixture(fixture.name);
	const size_t size = compressed.size();
	// Cuts of 0 and 1 end inside the two-byte zlib header. Size - 4 removes exactly the four
	// checksum bytes at the end, so all the data may still come out. Missing output is therefore
	// demanded only for cuts up to half the size.
	const size_t cuts[] = { 0, 1, 2, 3, 100, size / 3, size / 2, size - 5, size - 4, size - 1 };
	for (size_t cut : cuts)
	{
		Source source(Bytes(compressed.begin(), compressed.begin() + cut));
		InflateStream stream(&source);
		const Bytes got = readAll(stream, 4096);
		EXPECT_TRUE(isPrefix(got, fixture.plain)) << cut;
		if (cut <= size / 2)
		{
			EXPECT_LT(got.size(), fixture.plain.size()) << cut;
		}
		char c;
		EXPECT_EQ(0, stream.read(&c, 1)) << cut;
		EXPECT_EQ(-1, stream.seek(IStream::SeekSet, int32_t(fixture.plain.size()) + 1)) << cut;
	}
}

TEST(InflateStreamTest, CorruptDataEndsCleanly)
{
	const Fixture fixture = fixtures()[4];
	const Bytes compressed = loadFixture(fixture.name);
	const size_t size = compressed.size();

	struct Case
	{
		size_t at;
		uint8_t mask;
		bool noOutput;
	};
	// Offsets 0 and 1 form the zlib header. Its low four bits must be 8, for deflate, and
	// inverting them gives 7. The two bytes read as one number must also be a multiple of 31,
	// which a change of the last bit breaks. Both are refused before any output, while later
	// damage may follow data already delivered.
	const Case cases[] = {
		{ 0, 0xFF, true },       // compression method and window
		{ 1, 0x01, true },       // header check bits
		{ 2, 0xFF, false },
		{ 500, 0x10, false },
		{ size / 2, 0xFF, false },
		{ size - 300, 0x42, false },
		{ size - 1, 0x01, false },    // checksum
	};
	for (const Case& c : cases)
	{
		Bytes damaged = compressed;
		damaged[c.at] ^= c.mask;
		Source source(damaged);
		InflateStream stream(&source);
		const Bytes got = readAll(stream, 3000);
		if (c.noOutput)
		{
			EXPECT_TRUE(got.empty()) << c.at;
		}
		// Damage may turn into wrong bytes, but their amount must stay bounded: 8 * 83000 = 664000
		// here.
		EXPECT_LE(stream.tell(), 8 * int32_t(fixture.plain.size())) << c.at;
		char byte;
		EXPECT_EQ(0, stream.read(&byte, 1)) << c.at;
	}

	// A damaged checksum still hands out all data, then nothing.
	Bytes damaged = compressed;
	damaged[size - 1] ^= 0x80;
	Source source(damaged);
	InflateStream stream(&source);
	EXPECT_EQ(fixture.plain, readAll(stream, 1000));
}

TEST(InflateStreamTest, DeflateDataWithoutZlibWrapperIsRefused)
{
	// Raw deflate (no header) and gzip data are not zlib data.
	const Bytes plain = text(50);
	Bytes raw(compressBound(uLong(plain.size())) + 32);
	z_stream zs{};
	// Negative window bits make zlib write raw deflate data, without the header and the checksum.
	ASSERT_EQ(Z_OK, deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY));
	zs.next_in = const_cast<Bytef*>(plain.data());
	zs.avail_in = uInt(plain.size());
	zs.next_out = raw.data();
	zs.avail_out = uInt(raw.size());
	// The buffer holds the whole result, so a single call with Z_FINISH reaches the end of the
	// stream.
	ASSERT_EQ(Z_STREAM_END, ::deflate(&zs, Z_FINISH));
	raw.resize(zs.total_out);
	deflateEnd(&zs);

	Source source(raw);
	InflateStream stream(&source);
	char c;
	EXPECT_EQ(0, stream.read(&c, 1));
	EXPECT_EQ(0, stream.tell());
}

TEST(InflateStreamTest, CloseLetsGoOfTheSourceWithoutClosingIt)
{
	Ref<Source> source = new Source(loadFixture("hello.zlib"));
	// The count is compared with this starting value, which already includes the reference held by
	// the test itself.
	const int32_t references = source->getReferenceCount();
	Ref<InflateStream> stream = new InflateStream(source);
	EXPECT_EQ(references + 1, source->getReferenceCount());
	char c;
	EXPECT_EQ(1, stream->read(&c, 1));
	stream->close();
	EXPECT_EQ(references, source->getReferenceCount());
	// Closing the inflating stream gives up its reference but leaves the source open for whoever
	// else holds it.
	EXPECT_FALSE(source->closed);

	// Closed twice, or dropped after closing, frees nothing twice.
	stream->close();
	stream = nullptr;

	Ref<InflateStream> dropped = new InflateStream(source);
	EXPECT_EQ(references + 1, source->getReferenceCount());
	dropped = nullptr;
	EXPECT_EQ(references, source->getReferenceCount());
}

TEST(InflateStreamTest, EmptyAndZeroCounts)
{
	Source empty(Bytes{});
	InflateStream fromEmpty(&empty);
	char c;
	EXPECT_EQ(0, fromEmpty.read(&c, 1));
	// Position 0 can be reached even without any data; position 1 would need an inflated byte.
	EXPECT_EQ(0, fromEmpty.seek(IStream::SeekSet, 0));
	EXPECT_EQ(-1, fromEmpty.seek(IStream::SeekSet, 1));

	Source source(loadFixture("hello.zlib"));
	InflateStream stream(&source);
	// Counts of zero and below read nothing and leave the position alone, so the next read still
	// delivers the 'h'.
	EXPECT_EQ(0, stream.read(&c, 0));
	EXPECT_EQ(0, stream.read(&c, -5));
	EXPECT_EQ(0, stream.tell());
	EXPECT_EQ(1, stream.read(&c, 1));
	EXPECT_EQ('h', c);
}
