/*
 * Computes a graph's checksum by serializing it in binary form into a stream that keeps no bytes.
 * Each block written goes straight into the Adler32 that the constructor reads once writing is
 * over.
 */
#include "Core/Serialization/DeepHash.h"

#include "Core/Io/IStream.h"
#include "Core/Serialization/Adler32.h"
#include "Core/Serialization/BinarySerializer.h"

namespace korvane
{
namespace
{

// Write-only stream feeding everything written to it into a checksum; nothing is stored.
class ChecksumStream : public IStream
{
public:
	explicit ChecksumStream(Adler32& checksum) : m_checksum(checksum) {}

	void close() override {}

	bool canRead() override { return false; }

	bool canWrite() override { return true; }

	bool canSeek() override { return false; }

	int32_t tell() override { return 0; }

	int32_t available() override { return 0; }

	int32_t seek(SeekOriginType, int32_t) override { return 0; }

	int32_t read(void*, int32_t) override { return 0; }

	int32_t write(const void* block, int32_t count) override
	{
		m_checksum.feed(block, count);
		// Reports the whole block as written, so the writer sees no short write.
		return count;
	}

	void flush() override {}

private:
	Adler32& m_checksum;
};

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.DeepHash", DeepHash, Object)

DeepHash::DeepHash(ISerializable* object)
{
	// Leaves the hash at its initial 0; writeObject accepts null and would feed bytes for it.
	if (!object)
		return;
	Adler32 checksum;
	ChecksumStream stream(checksum);
	BinarySerializer(&stream).writeObject(object);
	m_hash = checksum.get();
}

}
