/*
 * Builds intact indoor and flip-book meshes as byte vectors, damages copies of them and sends the
 * copies through the binary reader, createMesh and rendering. The cut tests try each shorter
 * length and demand an exact outcome, while the mutation tests accept a refusal or a mesh and
 * require only that both paths were taken over the run. Log output is captured for each attempt,
 * so its lines can be checked against that attempt alone.
 */
#include <set>
#include "Common/LogCapture.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Math/Random.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Mesh/Indoor/IndoorMesh.h"
#include "Mesh/IndoorMeshAssets.h"
#include "Mesh/RecordingMeshFixture.h"
#include "Mesh/Stream/StreamMesh.h"
#include "Mesh/StreamMeshAssets.h"

// The indoor and stream mesh readers over cut and changed bytes: the resource object in its
// binary form and the "Data" stream. Whatever is read is drawn, so damage that passes the
// readers meets the drawing code as well.
namespace korvane::mesh::test
{
namespace
{

std::vector<uint8_t> binaryForm(ISerializable* object)
{
	std::vector<uint8_t> bytes;
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&bytes, false, true);
	EXPECT_TRUE(BinarySerializer(stream).writeObject(object));
	return bytes;
}

template <typename T>
Ref<T> readBinary(std::vector<uint8_t>& bytes)
{
	// The stream works on the caller's vector, so the vector has to stay alive until the object is
	// read.
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&bytes, true, false);
	return checkedCast<T>(BinarySerializer(stream).readObject());
}

//! Changes 1 to 8 bytes at random places to random values.
void mutate(Random& random, std::vector<uint8_t>& bytes)
{
	// The modulo by the size below would divide by zero on an empty vector.
	if (bytes.empty())
		return;
	// The remainder is 0 to 7, so a draw of 15 gives 8 changes. Places may repeat, so fewer bytes
	// than that can end up different.
	const uint32_t changes = 1 + random.next() % 8;
	for (uint32_t c = 0; c < changes; ++c)
		bytes[random.next() % bytes.size()] = uint8_t(random.next());
}

//! Changes the resource's bytes, the data's or both, chosen at random.
void mutateEither(Random& random, std::vector<uint8_t>& resourceBytes, std::vector<uint8_t>& dataBytes)
{
	// 0 changes only the resource, 1 only the data and 2 both.
	const uint32_t which = random.next() % 3;
	if (which != 1)
		mutate(random, resourceBytes);
	if (which != 0)
		mutate(random, dataBytes);
}

class MeshDamageTest : public RecordingMeshFixture
{
protected:
	Ref<IndoorMesh> createIndoor(IndoorMeshResource* resource, std::vector<uint8_t>& data)
	{
		// This stream ends with the call, so the indoor mesh has to read all it needs inside
		// createMesh. The stream mesh tests hold theirs by Ref, because frames are still read
		// while they are shown.
		MemoryStream stream(data.data(), int32_t(data.size()), true, false);
		return checkedCast<IndoorMesh>(resource->createMesh(&stream, m_resourceManager, nullptr, m_meshFactory));
	}

	//! Every corridor view; returns the number of blocks drawn.
	size_t drawIndoor(IndoorMesh* mesh)
	{
		size_t blocks = 0;
		m_worldRenderView->setCullFrustum(squareFrustum());
		for (const CorridorView& view : corridorViews())
		{
			m_worldRenderView->setView(viewFrom(view.eye, view.turned));
			mesh->render(renderContext(), m_worldRenderView, Transform::identity(), 1.0f, nullptr);
			blocks += recordDraws().size();
		}
		return blocks;
	}
};

TEST_F(MeshDamageTest, IndoorResourceCutAtEveryOffset)
{
	std::vector<uint8_t> whole = binaryForm(corridorResource(m_shaderGuid));
	// The uncut form must read back, or the refusals below would prove nothing about the cuts.
	ASSERT_TRUE(readBinary<IndoorMeshResource>(whole));
	// Lengths run from 0, an empty input, to one byte short of the whole.
	for (size_t cut = 0; cut < whole.size(); ++cut)
	{
		std::vector<uint8_t> bytes(whole.begin(), whole.begin() + ptrdiff_t(cut));
		korvane::test::LogCapture errors;
		ASSERT_FALSE(readBinary<IndoorMeshResource>(bytes)) << cut;
	}
}

TEST_F(MeshDamageTest, IndoorDataCutAtEveryOffset)
{
	Ref<IndoorMeshResource> resource = corridorResource(m_shaderGuid);
	const std::vector<uint8_t> whole = cellMeshBytes();
	for (size_t cut = 0; cut < whole.size(); ++cut)
	{
		SCOPED_TRACE(cut);
		std::vector<uint8_t> bytes(whole.begin(), whole.begin() + ptrdiff_t(cut));
		korvane::test::LogCapture errors;
		ASSERT_FALSE(createIndoor(resource, bytes));
		const std::vector<std::wstring> lines = errors.lines();
		ASSERT_FALSE(lines.empty());
		// Only the last line is fixed; what is logged before it may depend on where the cut falls.
		ASSERT_EQ(L"Indoor mesh create failed; unable to read mesh", lines.back());
	}
}

TEST_F(MeshDamageTest, IndoorMutations)
{
	const std::vector<uint8_t> resourceBytes = binaryForm(corridorResource(m_shaderGuid));
	const std::vector<uint8_t> dataBytes = cellMeshBytes();
	// The fixed seed repeats the same damage on each run, so the traced iteration number is enough
	// to find a failing case again.
	Random random(77);
	size_t drawn = 0, refused = 0;
	for (int i = 0; i < 2000; ++i)
	{
		SCOPED_TRACE(i);
		std::vector<uint8_t> resourceCopy = resourceBytes;
		std::vector<uint8_t> dataCopy = dataBytes;
		mutateEither(random, resourceCopy, dataCopy);
		korvane::test::LogCapture errors;
		Ref<IndoorMeshResource> resource = readBinary<IndoorMeshResource>(resourceCopy);
		if (!resource)
		{
			++refused;
			continue;
		}
		Ref<IndoorMesh> mesh = createIndoor(resource, dataCopy);
		if (!mesh)
		{
			++refused;
			// The damage decides which step refuses, so only the presence of a line is required,
			// not its text.
			ASSERT_FALSE(errors.lines().empty());
			continue;
		}
		drawn += drawIndoor(mesh);
	}
	// Without a drawn block the drawing code would have gone untested, and without a refusal the
	// error paths would have.
	EXPECT_GT(drawn, 0u);
	EXPECT_GT(refused, 0u);
}

class StreamMeshDamageTest : public RecordingMeshFixture
{
protected:
	//! Shows every frame through one instance; the frames that drew.
	std::set<int32_t> showAll(StreamMesh* mesh)
	{
		Ref<StreamMesh::Instance> instance = mesh->createInstance();
		std::set<int32_t> frames;
		// Damaged resource bytes may claim a huge frame count, so at most 64 frames are shown. The
		// cut test compares complete sets and therefore needs FlipBook::FrameCount to stay within
		// that limit.
		for (uint32_t frame = 0; frame < mesh->getFrameCount() && frame < 64; ++frame)
		{
			// One instance serves all frames in rising order, so a failed frame that drew its
			// predecessor's mesh again would wrongly enter the set and be noticed.
			mesh->render(renderContext(), m_worldRenderView, Transform::identity(), Transform::identity(), instance, frame, 1.0f, nullptr);
			if (!recordDraws().empty())
				frames.insert(int32_t(frame));
		}
		return frames;
	}
};

// Frames whose bytes lie wholly before the cut are drawn; each of the others says once that it
// has no mesh.
TEST_F(StreamMeshDamageTest, DataCutAtEveryOffset)
{
	const FlipBook book = flipBook();
	Ref<StreamMeshResource> resource = flipBookResource(m_shaderGuid, book);
	for (size_t cut = 0; cut < book.data.size(); ++cut)
	{
		SCOPED_TRACE(cut);
		std::vector<uint8_t> bytes(book.data.begin(), book.data.begin() + ptrdiff_t(cut));
		Ref<MemoryStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
		Ref<StreamMesh> mesh = checkedCast<StreamMesh>(resource->createMesh(stream, m_resourceManager, nullptr, m_meshFactory));
		// Creation succeeds even over an empty stream, since a missing frame is only reported when
		// it is shown.
		ASSERT_TRUE(mesh);
		korvane::test::LogCapture errors;
		std::set<int32_t> whole;
		size_t missing = 0;
		for (int32_t frame = 0; frame < FlipBook::FrameCount; ++frame)
		{
			// An end is the offset just past its frame: with an end of 100, a cut at 100 keeps the
			// frame and a cut at 99 loses it.
			if (book.ends[size_t(frame)] <= cut)
				whole.insert(frame);
			else
				++missing;
		}
		ASSERT_EQ(whole, showAll(mesh));
		size_t frameLines = 0;
		// Searching backwards from position 0 can only match at the start, so this counts lines
		// with the prefix whatever frame number follows.
		for (const std::wstring& line : errors.lines())
			frameLines += line.rfind(L"Stream mesh frame read failed; no mesh at frame ", 0) == 0 ? 1 : 0;
		// Equality catches both a frame that fails silently and one that reports more than once.
		ASSERT_EQ(missing, frameLines);
	}
}

TEST_F(StreamMeshDamageTest, Mutations)
{
	const FlipBook book = flipBook();
	const std::vector<uint8_t> resourceBytes = binaryForm(flipBookResource(m_shaderGuid, book));
	Random random(91);
	size_t shown = 0, refused = 0;
	for (int i = 0; i < 2000; ++i)
	{
		SCOPED_TRACE(i);
		std::vector<uint8_t> resourceCopy = resourceBytes;
		std::vector<uint8_t> dataCopy = book.data;
		mutateEither(random, resourceCopy, dataCopy);
		korvane::test::LogCapture errors;
		Ref<StreamMeshResource> resource = readBinary<StreamMeshResource>(resourceCopy);
		if (!resource)
		{
			++refused;
			continue;
		}
		// The stream reads from dataCopy while frames are shown; dataCopy is declared earlier in
		// the iteration and so outlives the stream and the mesh.
		Ref<MemoryStream> stream = new MemoryStream(dataCopy.data(), int32_t(dataCopy.size()), true, false);
		Ref<StreamMesh> mesh = checkedCast<StreamMesh>(resource->createMesh(stream, m_resourceManager, nullptr, m_meshFactory));
		// Unlike the indoor test, a refusal here need not have logged anything.
		if (!mesh)
		{
			++refused;
			continue;
		}
		shown += showAll(mesh).size();
	}
	EXPECT_GT(shown, 0u);
	EXPECT_GT(refused, 0u);
}

}
}
