/*
 * Checks how textures, vertex and index buffers and vertex declarations behave on a Direct3D 9
 * device. Some tests lock the D3D texture itself and compare its bytes; others draw a quad into a
 * 4 × 4 target and compare every pixel read back, whose bytes run blue, green, red, alpha. A test
 * that needs one complete frame calls drawWith or drawFrame. A test that must act between two
 * draws calls beginCyan, issues its draws, then calls endCyan, which closes what beginCyan opened.
 * The buffer tests also watch CurrentBindings::vertexBuffer, the shared note of which buffer is
 * bound.
 */
#include "Render/Dx9/RenderFixture.h"

#include <thread>

#include "Common/ByteWriter.h"
#include "Render/Dx9/CubeTextureDx9.h"
#include "Render/Dx9/CurrentBindings.h"
#include "Render/Dx9/SimpleTextureDx9.h"
#include "Render/Dx9/TextureUpload.h"
#include "Render/Dx9/VertexBufferDx9.h"
#include "Render/Dx9/VertexDeclarationCache.h"
#include "Render/Dx9/VolumeTextureDx9.h"
#include "Render/TextureFormatSizes.h"

using namespace korvane;
using namespace korvane::render;
using namespace korvane::render::test;

namespace
{

// One DXT colour block (8 bytes): colour 0 as R5G6B5, colour 1 black, every texel index 0,
// so the whole block shows colour 0.
void colorBlock(uint8_t* block, uint16_t color0)
{
	// Clearing the block sets colour 1 and all sixteen 2-bit indices to zero. The patch then
	// writes just the first two bytes, low byte first, so 0xF800 is stored as 00 F8.
	std::memset(block, 0, 8);
	korvane::test::patchLe(block, 0, color0, 2);
}

class TextureBufferTest : public RenderFixture
{
protected:
	// Draws the quad with the program into a 4 × 4 set and reads it back.
	std::vector<uint8_t> drawWith(IProgram* program, VertexBuffer* quad)
	{
		// A fresh set for each call means no pixel of an earlier draw can satisfy a later check.
		// The function returns a value, so a failed creation is reported with EXPECT and an empty
		// vector; ASSERT would need a void function.
		Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR8G8B8A8);
		EXPECT_TRUE(set);
		if (!set)
			return {};
		drawFrame(set, program, quad, nullptr, strip());
		return readTarget(set);
	}

	//! Begins a frame into a new 4 × 4 set with a program that draws cyan and the buffer set; null on failure.
	Ref<RenderTargetSet> beginCyan(VertexBuffer* buffer)
	{
		// The program is kept in the fixture because it must stay alive after this function
		// returns, while the test is still drawing with it. Two begins follow, the frame and then
		// the target set, and endCyan has one end for each.
		m_cyan = createProgram(ColorPixelShader, 3);
		Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR8G8B8A8);
		if (!m_cyan || !set || !m_view->begin())
			return nullptr;
		m_cyan->setVectorParameter(getParameterHandle(L"Color"), Vector4(0.0f, 1.0f, 1.0f, 1.0f));
		if (!m_view->begin(set, 0, false))
			return nullptr;
		m_view->setProgram(m_cyan);
		m_view->setVertexBuffer(buffer);
		return set;
	}

	//! Ends the frame beginCyan began and expects the whole set cyan.
	void endCyan(RenderTargetSet* set)
	{
		// The first end closes the target set and the second closes the frame, the reverse of the
		// order in beginCyan. The target is read after both. Cyan has no red, so blue and green
		// are 0xFF and the third byte is 0x00.
		m_view->end();
		m_view->end();
		m_view->present();
		expectEveryPixel(readTarget(set), 0xFF, 0xFF, 0x00, 0xFF);
		m_cyan = nullptr;
	}

	// Set by beginCyan and cleared by endCyan.
	Ref<IProgram> m_cyan;
};

// The four channels get different values so that any swap shows: red 1, green 2, blue 3, alpha 4
// must be stored as 3, 2, 1, 4.
TEST_F(TextureBufferTest, R8G8B8A8TexelsAreStoredBlueFirst)
{
	uint8_t texels[4 * 4 * 4];
	for (int i = 0; i < 16; ++i)
	{
		texels[i * 4 + 0] = 1;
		texels[i * 4 + 1] = 2;
		texels[i * 4 + 2] = 3;
		texels[i * 4 + 3] = 4;
	}
	SimpleTextureCreateDesc desc;
	desc.width = 4;
	desc.height = 4;
	desc.mipCount = 1;
	desc.format = TfR8G8B8A8;
	desc.immutable = true;
	// The source pitch is 16 bytes, 4 texels of 4 bytes. The last value, the distance between
	// slices, is 0 because a flat texture has a single slice.
	desc.initialData[0] = { texels, 16, 0 };
	Ref<ISimpleTexture> texture = m_renderSystem->createSimpleTexture(desc);
	ASSERT_TRUE(texture);
	D3DLOCKED_RECT locked;
	IDirect3DTexture9* d3dTexture = checkedCast<SimpleTextureDx9>(texture.ptr())->getD3dTexture();
	ASSERT_EQ(d3dTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
	const auto* stored = static_cast<const uint8_t*>(locked.pBits);
	for (int row = 0; row < 4; ++row)
	{
		for (int i = 0; i < 4; ++i)
		{
			// Rows are stepped by the pitch the lock reports, since Direct3D may pad a row beyond
			// its 16 bytes of texels.
			const uint8_t* texel = stored + row * locked.Pitch + i * 4;
			EXPECT_EQ(texel[0], 3);
			EXPECT_EQ(texel[1], 2);
			EXPECT_EQ(texel[2], 1);
			EXPECT_EQ(texel[3], 4);
		}
	}
	d3dTexture->UnlockRect(0);
	EXPECT_EQ(texture->getDepth(), 1);
}

// A DXT level 6 texels high has two rows of blocks; both must arrive.
TEST_F(TextureBufferTest, BlockCompressedLevelsUploadEveryPartialBlockRow)
{
	// Rows of blocks are the height divided by 4, rounded up: 6 texels give 2 rows, where plain
	// division would give 1 and lose the last two texel rows.
	EXPECT_EQ(getUploadRowCount(TfDXT1, 6, 0), 2u);
	// Heights 64, 32, 16, 8 and 4 divide evenly by 4. Heights 2 and 1 still need a whole block row
	// each, so the count stays at 1.
	const uint32_t expectedRows[] = { 16, 8, 4, 2, 1, 1, 1 };
	for (uint32_t level = 0; level < 7; ++level)
		EXPECT_EQ(getUploadRowCount(TfDXT1, 64, level), expectedRows[level]);

	// 24 × 24 with 3 levels: level 2 is 6 × 6, two blocks by two.
	std::vector<uint8_t> levels[3];
	SimpleTextureCreateDesc desc;
	desc.width = 24;
	desc.height = 24;
	desc.mipCount = 3;
	desc.format = TfDXT1;
	desc.immutable = true;
	for (uint32_t level = 0; level < 3; ++level)
	{
		// A DXT1 block takes 8 bytes, so the levels hold 6 × 6, 3 × 3 and 2 × 2 blocks: 288, 72
		// and 32 bytes.
		const uint32_t size = getTextureMipSize(TfDXT1, 24, 24, level);
		levels[level].resize(size);
		// The pattern differs between neighbouring bytes, rows and levels, so a row copied to the
		// wrong place is noticed. In level 2, row 0 starts with 63 and row 1, 16 bytes later, with
		// 175.
		for (uint32_t i = 0; i < size; ++i)
			levels[level][i] = uint8_t(i * 7 + level * 31 + 1);
		desc.initialData[level] = { levels[level].data(), getTextureMipPitch(TfDXT1, 24, level), 0 };
	}
	Ref<ISimpleTexture> texture = m_renderSystem->createSimpleTexture(desc);
	ASSERT_TRUE(texture);
	IDirect3DTexture9* d3dTexture = checkedCast<SimpleTextureDx9>(texture.ptr())->getD3dTexture();
	for (uint32_t level = 0; level < 3; ++level)
	{
		D3DLOCKED_RECT locked;
		ASSERT_EQ(d3dTexture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
		const uint32_t pitch = getTextureMipPitch(TfDXT1, 24, level);
		EXPECT_EQ(uint32_t(locked.Pitch), pitch);
		// These are block rows, not texel rows: level 2 has 32 bytes at a pitch of 16, which gives
		// 2.
		const uint32_t rows = levels[level].size() / pitch;
		for (uint32_t row = 0; row < rows; ++row)
			EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(locked.pBits) + row * locked.Pitch, levels[level].data() + row * pitch, pitch), 0)
				<< "level " << level << " row " << row;
		d3dTexture->UnlockRect(level);
	}
}

// One held lock blocks the whole texture, not just its own level. Unlocking must both free the
// texture for the next lock and carry the written texels to the D3D level in its blue-first order.
TEST_F(TextureBufferTest, OneLockAtATimeAndUnlockWritesTheLevel)
{
	SimpleTextureCreateDesc desc;
	desc.width = 8;
	desc.height = 8;
	desc.mipCount = 2;
	desc.format = TfR8G8B8A8;
	Ref<ISimpleTexture> texture = m_renderSystem->createSimpleTexture(desc);
	ASSERT_TRUE(texture);
	Lock lock;
	ASSERT_TRUE(texture->lock(1, lock));
	// Level 1 of an 8 × 8 texture is 4 × 4, so a row is 16 bytes. The loop below relies on this
	// when it writes the 16 texels as one continuous run.
	EXPECT_EQ(lock.pitch, 16u);
	Lock second;
	EXPECT_FALSE(texture->lock(1, second));
	EXPECT_FALSE(texture->lock(0, second));
	for (uint32_t i = 0; i < 16; ++i)
	{
		auto* texel = static_cast<uint8_t*>(lock.bits) + i * 4;
		texel[0] = 10;
		texel[1] = 20;
		texel[2] = 30;
		texel[3] = 40;
	}
	texture->unlock(1);
	// Level 0 was refused a moment ago; it must be granted now that level 1 is unlocked.
	ASSERT_TRUE(texture->lock(0, second));
	texture->unlock(0);

	D3DLOCKED_RECT locked;
	IDirect3DTexture9* d3dTexture = checkedCast<SimpleTextureDx9>(texture.ptr())->getD3dTexture();
	ASSERT_EQ(d3dTexture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
	const auto* stored = static_cast<const uint8_t*>(locked.pBits);
	// The first texel was written as 10, 20, 30, 40, so its stored first byte is the 30 and its
	// third the 10. The last check reads the alpha of the final texel: row 3, 12 bytes in, byte 3.
	EXPECT_EQ(stored[0], 30);
	EXPECT_EQ(stored[2], 10);
	EXPECT_EQ(stored[locked.Pitch * 3 + 12 + 3], 40);
	d3dTexture->UnlockRect(1);
}

TEST_F(TextureBufferTest, DxtTexturesAreSampled)
{
	struct Case
	{
		TextureFormat format;
		uint8_t block[16];
		uint8_t expected[4];
	};
	// Zeroing every case matters for DXT5, where only the two alpha endpoints are set below and
	// the six bytes of alpha indices must stay 0.
	Case cases[3] = {};
	// DXT1: red (R5G6B5 0xF800).
	cases[0].format = TfDXT1;
	colorBlock(cases[0].block, 0xF800);
	cases[0].expected[0] = 0x00, cases[0].expected[1] = 0x00, cases[0].expected[2] = 0xFF, cases[0].expected[3] = 0xFF;
	// DXT3: explicit alpha 15 everywhere, green (0x07E0).
	cases[1].format = TfDXT3;
	// Eight bytes of 0xFF give each of the 16 texels a 4-bit alpha of 15, which reads as 0xFF. In
	// DXT3 and DXT5 the alpha half comes first, so the colour block starts at byte 8.
	std::memset(cases[1].block, 0xFF, 8);
	colorBlock(cases[1].block + 8, 0x07E0);
	cases[1].expected[0] = 0x00, cases[1].expected[1] = 0xFF, cases[1].expected[2] = 0x00, cases[1].expected[3] = 0xFF;
	// DXT5: alpha endpoint 0 is 0x80, every alpha index 0; blue (0x001F).
	cases[2].format = TfDXT5;
	// Alpha index 0 selects endpoint 0 directly, so every texel has alpha 0x80 with no
	// interpolation.
	cases[2].block[0] = 0x80;
	cases[2].block[1] = 0x00;
	colorBlock(cases[2].block + 8, 0x001F);
	cases[2].expected[0] = 0xFF, cases[2].expected[1] = 0x00, cases[2].expected[2] = 0x00, cases[2].expected[3] = 0x80;

	Ref<IProgram> program = createProgram(TexturePixelShader, 2);
	Ref<VertexBuffer> quad = createQuad();
	ASSERT_TRUE(program && quad);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(int(c.format));
		SimpleTextureCreateDesc desc;
		desc.width = 4;
		desc.height = 4;
		desc.mipCount = 1;
		desc.format = c.format;
		desc.immutable = true;
		// One 4 × 4 block is the whole level, so its row pitch is the size of a single block in
		// the format under test.
		desc.initialData[0] = { c.block, getTextureRowPitch(c.format, 4), 0 };
		Ref<ISimpleTexture> texture = m_renderSystem->createSimpleTexture(desc);
		ASSERT_TRUE(texture);
		program->setTextureParameter(getParameterHandle(L"Texture"), texture);
		expectEveryPixel(drawWith(program, quad), c.expected[0], c.expected[1], c.expected[2], c.expected[3]);
	}
}

TEST_F(TextureBufferTest, CubeFacesAreSampledByDirection)
{
	// Side 2, one level, every face one colour: face i has red = 40 × i + 10.
	uint8_t faces[6][2 * 2 * 4];
	CubeTextureCreateDesc desc;
	desc.side = 2;
	desc.mipCount = 1;
	desc.format = TfR8G8B8A8;
	desc.immutable = true;
	for (int face = 0; face < 6; ++face)
	{
		for (int i = 0; i < 4; ++i)
		{
			faces[face][i * 4 + 0] = uint8_t(40 * face + 10);
			faces[face][i * 4 + 1] = 0;
			faces[face][i * 4 + 2] = 0;
			faces[face][i * 4 + 3] = 255;
		}
		// The levels of one face lie next to each other, so a face's first level is at face ×
		// mipCount. With one level that is simply the face number. The pitch of 8 is 2 texels of 4
		// bytes.
		desc.initialData[face * desc.mipCount] = { faces[face], 8, 0 };
	}
	Ref<ICubeTexture> cube = m_renderSystem->createCubeTexture(desc);
	ASSERT_TRUE(cube);
	EXPECT_EQ(cube->getWidth(), 2);
	EXPECT_EQ(cube->getHeight(), 2);
	// A cube reports its side as its depth too, unlike the flat texture, which reports 1.
	EXPECT_EQ(cube->getDepth(), 2);

	Ref<IProgram> program = createProgram(CubePixelShader, 4);
	// One dynamic buffer serves all six faces and is rewritten before each draw.
	Ref<VertexBuffer> quad = m_renderSystem->createVertexBuffer(vertexLayout(), 4 * sizeof(Vertex), true);
	ASSERT_TRUE(program && quad);
	program->setTextureParameter(getParameterHandle(L"Texture"), cube);
	// The order is +X, −X, +Y, −Y, +Z, −Z, the order in which Direct3D numbers cube faces, so
	// entry i must hit face i.
	const float directions[6][3] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
	for (int face = 0; face < 6; ++face)
	{
		SCOPED_TRACE(face);
		auto* vertices = static_cast<Vertex*>(quad->lock());
		ASSERT_TRUE(vertices);
		// The corners go top left, top right, bottom left, bottom right, the order a strip needs.
		// All four carry the same direction, so every pixel samples the centre of one face; face
		// 3, for example, must read red 130.
		for (int i = 0; i < 4; ++i)
			vertices[i] = { i % 2 ? 1.0f : -1.0f, i < 2 ? 1.0f : -1.0f, 0.5f, directions[face][0], directions[face][1], directions[face][2] };
		quad->unlock();
		expectEveryPixel(drawWith(program, quad), 0x00, 0x00, uint8_t(40 * face + 10), 0xFF);
	}
}

TEST_F(TextureBufferTest, VolumeSlicesAreSampledByDepth)
{
	// 2 × 2 × 2: slice 0 red, slice 1 green.
	uint8_t texels[2][2 * 2 * 4];
	for (int i = 0; i < 4; ++i)
	{
		const uint8_t red[4] = { 255, 0, 0, 255 };
		const uint8_t green[4] = { 0, 255, 0, 255 };
		std::memcpy(texels[0] + i * 4, red, 4);
		std::memcpy(texels[1] + i * 4, green, 4);
	}
	VolumeTextureCreateDesc desc;
	desc.width = 2;
	desc.height = 2;
	desc.depth = 2;
	desc.mipCount = 1;
	desc.format = TfR8G8B8A8;
	desc.immutable = true;
	// A row is 8 bytes and a slice is two rows, 16 bytes, so the upload finds slice 1 directly
	// behind slice 0.
	desc.initialData[0] = { texels, 8, 16 };
	Ref<IVolumeTexture> volume = m_renderSystem->createVolumeTexture(desc);
	ASSERT_TRUE(volume);
	EXPECT_EQ(volume->getDepth(), 2);

	Ref<IProgram> program = createProgram(VolumePixelShader, 5);
	ASSERT_TRUE(program);
	program->setTextureParameter(getParameterHandle(L"Texture"), volume);
	// With two slices, 0.25 and 0.75 are the depth centres of slice 0 and slice 1. Sampling there
	// gives one slice's pure colour even if the filter blends between slices.
	Ref<VertexBuffer> front = createQuad(0.5f, 0.5f, 0.5f, 0.5f, 0.25f);
	Ref<VertexBuffer> back = createQuad(0.5f, 0.5f, 0.5f, 0.5f, 0.75f);
	ASSERT_TRUE(front && back);
	expectEveryPixel(drawWith(program, front), 0x00, 0x00, 0xFF, 0xFF);
	expectEveryPixel(drawWith(program, back), 0x00, 0xFF, 0x00, 0xFF);
}

TEST_F(TextureBufferTest, StaticAndDynamicIndexedDraws)
{
	Ref<IProgram> program = createProgram(ColorPixelShader, 3);
	Ref<VertexBuffer> quad = createQuad();
	ASSERT_TRUE(program && quad);
	program->setVectorParameter(getParameterHandle(L"Color"), Vector4(1.0f, 1.0f, 0.0f, 1.0f));
	// Two triangles sharing the edge between corners 1 and 2, wound the same way as the triangles
	// of a four-vertex strip.
	const uint32_t quadIndices[] = { 0, 1, 2, 2, 1, 3 };
	struct Case
	{
		IndexType type;
		bool dynamic;
	};
	// Two passes cover both index sizes and both usages: 16-bit static with 12 bytes, then 32-bit
	// dynamic with 24 bytes.
	for (const Case c : { Case { ItUInt16, false }, Case { ItUInt32, true } })
	{
		const uint32_t indexSize = c.type == ItUInt16 ? 2 : 4;
		Ref<IndexBuffer> indices = m_renderSystem->createIndexBuffer(c.type, 6 * indexSize, c.dynamic);
		ASSERT_TRUE(indices);
		EXPECT_EQ(indices->getIndexType(), c.type);
		EXPECT_EQ(indices->getBufferSize(), 6 * indexSize);
		auto* data = static_cast<uint8_t*>(indices->lock());
		ASSERT_TRUE(data);
		for (int i = 0; i < 6; ++i)
		{
			// The list is held as 32-bit values, so each index is narrowed first for the 16-bit
			// buffer. Copying four bytes into two-byte slots would overwrite the neighbours.
			if (c.type == ItUInt16)
			{
				const uint16_t index = uint16_t(quadIndices[i]);
				std::memcpy(data + i * 2, &index, 2);
			}
			else
				std::memcpy(data + i * 4, &quadIndices[i], 4);
		}
		indices->unlock();

		// Each pass gets its own set, so the second cannot succeed on pixels left by the first.
		Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR8G8B8A8);
		ASSERT_TRUE(set);
		drawFrame(set, program, quad, indices, indexedQuad());
		expectEveryPixel(readTarget(set), 0x00, 0xFF, 0xFF, 0xFF);
	}
}

TEST_F(TextureBufferTest, DynamicVertexBufferLocksRangesAndUnbindsItself)
{
	Ref<VertexBuffer> buffer = m_renderSystem->createVertexBuffer(vertexLayout(), 8 * sizeof(Vertex), true);
	ASSERT_TRUE(buffer);
	// The content counts as valid only after a lock has been completed by its unlock, as the check
	// after the first unlock shows.
	EXPECT_FALSE(buffer->isContentValid());
	EXPECT_EQ(checkedCast<VertexBufferDx9>(buffer.ptr())->getStride(), sizeof(Vertex));
	// Whole and ranged locks both work (the device refuses the two lock flags together).
	void* whole = buffer->lock();
	ASSERT_TRUE(whole);
	EXPECT_FALSE(buffer->lock());
	buffer->unlock();
	EXPECT_TRUE(buffer->isContentValid());
	// The range is given in vertices: start at vertex 4 and take 4, the second half of the eight.
	auto* range = static_cast<Vertex*>(buffer->lock(4, 4));
	ASSERT_TRUE(range);
	writeQuad(range, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
	buffer->unlock();

	Ref<RenderTargetSet> set = beginCyan(buffer);
	ASSERT_TRUE(set);
	Primitives primitives = strip();
	// The strip starts at vertex 4, the part just filled. Vertices 0 to 3 were never written, so a
	// draw that ignored the offset would not reliably cover the target.
	primitives.offset = 4;
	m_view->draw(primitives);
	EXPECT_EQ(CurrentBindings::vertexBuffer.load(), buffer.ptr());
	// Locking the bound buffer unbinds it, so the next draw binds it again.
	ASSERT_TRUE(buffer->lock(0, 4));
	EXPECT_EQ(CurrentBindings::vertexBuffer.load(), nullptr);
	buffer->unlock();
	// The lock cleared the note, so this draw has to bind the buffer anew; the check after it
	// confirms that the note is back.
	m_view->draw(primitives);
	EXPECT_EQ(CurrentBindings::vertexBuffer.load(), buffer.ptr());
	endCyan(set);
}

// Buffers are filled on the thread that builds frames while the render thread draws: a lock there
// forgets the note of the binding but leaves the device's stream to the drawing thread, whose next
// draw binds the buffer again and draws what was written.
TEST_F(TextureBufferTest, ALockOnAnotherThreadLeavesTheDrawingThreadsStreamAlone)
{
	// The first four vertices hold the quad for the first draw. The other thread fills the last
	// four, which the second draw uses.
	Ref<VertexBuffer> buffer = m_renderSystem->createVertexBuffer(vertexLayout(), 8 * sizeof(Vertex), true);
	ASSERT_TRUE(buffer);
	auto* quad = static_cast<Vertex*>(buffer->lock());
	ASSERT_TRUE(quad);
	writeQuad(quad, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
	buffer->unlock();
	Ref<RenderTargetSet> set = beginCyan(buffer);
	ASSERT_TRUE(set);
	m_view->draw(strip());
	IDirect3DVertexBuffer9* bound = checkedCast<VertexBufferDx9>(buffer.ptr())->getD3dBuffer();

	// Joining at once puts the other thread's write strictly between the two draws. What is tested
	// is which thread takes the lock, not a race.
	std::thread([&] {
		if (void* range = buffer->lock(4, 4))
		{
			writeQuad(static_cast<Vertex*>(range), 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
			buffer->unlock();
		}
	}).join();
	EXPECT_EQ(CurrentBindings::vertexBuffer.load(), nullptr);
	// GetStreamSource adds a reference to the buffer it returns, so the test must release it or
	// the buffer would outlive its owner.
	IDirect3DVertexBuffer9* stream = nullptr;
	UINT offset = 0;
	UINT stride = 0;
	ASSERT_EQ(D3D_OK, system()->getDevice()->GetStreamSource(0, &stream, &offset, &stride));
	EXPECT_EQ(bound, stream);
	if (stream)
		stream->Release();

	Primitives primitives = strip();
	primitives.offset = 4;
	m_view->draw(primitives);
	EXPECT_EQ(CurrentBindings::vertexBuffer.load(), buffer.ptr());
	endCyan(set);
}

TEST_F(TextureBufferTest, LayoutsShareOneDeclarationPerDistinctLayout)
{
	VertexDeclarationCache cache(system()->getDevice());
	ComRef<IDirect3DVertexDeclaration9> first;
	ComRef<IDirect3DVertexDeclaration9> second;
	ComRef<IDirect3DVertexDeclaration9> third;
	uint32_t stride = 0;
	ASSERT_TRUE(cache.getDeclaration(vertexLayout(), first, stride));
	// A vertex is six floats, three of position and three of texture coordinate: 24 bytes.
	EXPECT_EQ(stride, 24u);
	ASSERT_TRUE(cache.getDeclaration(vertexLayout(), second, stride));
	EXPECT_EQ(first.get(), second.get());
	VertexElements other = vertexLayout();
	// Changing just the usage index leaves the size alone but makes a different layout, so a cache
	// that compared only strides would wrongly share the declaration.
	other[1].index = 1;
	ASSERT_TRUE(cache.getDeclaration(other, third, stride));
	EXPECT_NE(first.get(), third.get());
	// Three successful requests, two distinct layouts, so two entries.
	EXPECT_EQ(cache.getEntryCount(), 2u);
	// At most 31 elements fit a declaration.
	VertexElements tooMany(32, VertexElement(DuCustom, DtFloat1, 0, 0));
	EXPECT_FALSE(cache.getDeclaration(tooMany, third, stride));
}

TEST_F(TextureBufferTest, DestroyFreesAtOnceAndTheObjectStaysUsable)
{
	SimpleTextureCreateDesc desc;
	desc.width = 4;
	desc.height = 4;
	desc.mipCount = 1;
	desc.format = TfR8;
	Ref<ISimpleTexture> texture = m_renderSystem->createSimpleTexture(desc);
	ASSERT_TRUE(texture);
	texture->destroy();
	EXPECT_FALSE(checkedCast<SimpleTextureDx9>(texture.ptr())->getD3dTexture());
	// Destroying twice must do no harm, as the D3D texture is already gone.
	texture->destroy();
	Ref<VertexBuffer> buffer = createQuad();
	ASSERT_TRUE(buffer);
	buffer->destroy();
	// A destroyed buffer refuses the lock with null, so callers have to check the pointer.
	EXPECT_FALSE(buffer->lock());
}

}
