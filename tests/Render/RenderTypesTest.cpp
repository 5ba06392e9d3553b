/*
 * Checks the basic rendering types without creating a device: vertex layouts, parameter handles,
 * the runtime type records of the backend, and the stored form of a program resource. The tests
 * are independent of each other, but handles and type records are looked up by name in state that
 * outlives a single test. The serialization test writes a resource filled by hand into a byte
 * vector, reads it back through a second serializer and compares the fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Render/Dx9/ProgramResourceDx9.h"
#include "Render/Dx9/Win32/RenderSystemWin32.h"
#include "Render/ParameterHandle.h"
#include "Render/Types.h"

using namespace korvane;
using namespace korvane::render;

// The size is the largest offset plus data size, whatever the order of the elements: the last one
// here starts at 24 and takes 8 bytes, which gives 32.
TEST(RenderTypesTest, VertexSizeIsTheFurthestElementEnd)
{
	EXPECT_EQ(getVertexSize({}), 0u);
	VertexElements layout = { VertexElement(DuPosition, DtFloat3, 0), VertexElement(DuNormal, DtFloat3, 12),
		VertexElement(DuCustom, DtFloat2, 24) };
	EXPECT_EQ(getVertexSize(layout), 32u);
	// Swapping the outer elements puts the furthest one first, so code that looked only at the
	// last entry would answer 12. The normal stays at index 1.
	std::swap(layout[0], layout[2]);
	EXPECT_EQ(getVertexSize(layout), 32u);
	EXPECT_EQ(findVertexElement(layout, DuNormal, 0) - layout.begin(), 1);
	// A lookup must match both usage and index; otherwise it answers end().
	EXPECT_EQ(findVertexElement(layout, DuCustom, 1), layout.end());
	EXPECT_EQ(findVertexElement(layout, DuColor, 0), layout.end());

	// Indexed by the enum value itself, so the order must follow DataType; a type inserted in the
	// middle needs its size at the same place here.
	const uint32_t sizes[] = { 4, 8, 12, 16, 4, 4, 4, 8, 4, 8, 4, 8 };
	for (int32_t type = DtFloat1; type <= DtHalf4; ++type)
		EXPECT_EQ(getDataSize(DataType(type)), sizes[type]) << type;
}

TEST(RenderTypesTest, ParameterHandlesAreStableAndCaseSensitive)
{
	// The prefix keeps these names apart from those of other tests. The check for consecutive
	// handles holds only if neither name has been asked for earlier in the process.
	const int32_t first = getParameterHandle(L"RenderTypesTest.First");
	const int32_t second = getParameterHandle(L"RenderTypesTest.Second");
	EXPECT_GE(first, 1);
	EXPECT_EQ(second, first + 1);
	EXPECT_EQ(getParameterHandle(L"RenderTypesTest.First"), first);
	EXPECT_NE(getParameterHandle(L"RenderTypesTest.first"), first);
}

TEST(RenderTypesTest, TypeRecordsOfTheBackend)
{
	// Refers to a backend class by name, because a linker may drop unreferenced objects from a
	// static library, along with any type records their static initialisers would register.
	forceLinkType(RenderSystemWin32::getClassTypeInfo());
	struct Record
	{
		const wchar_t* name;
		// Name of the direct base, not of a more distant ancestor.
		const wchar_t* base;
		int32_t version;
		// Whether the type has an instance factory, so that an object can be made from its record
		// alone.
		bool creatable;
	};
	const Record records[] = {
		{ L"korvane.render.RenderSystemWin32", L"korvane.render.IRenderSystem", 0, true },
		{ L"korvane.render.CubeTextureDx9", L"korvane.render.ICubeTexture", 0, false },
		{ L"korvane.render.IndexBufferDx9", L"korvane.render.IndexBuffer", 0, false },
		{ L"korvane.render.SimpleTextureDx9", L"korvane.render.ISimpleTexture", 0, false },
		{ L"korvane.render.ResourceManagerDx9", L"korvane.Object", 0, false },
		{ L"korvane.render.ProgramWin32", L"korvane.render.IProgram", 0, false },
		{ L"korvane.render.VertexBufferDx9", L"korvane.render.VertexBuffer", 0, false },
		{ L"korvane.render.ProgramResourceDx9", L"korvane.render.ProgramResource", 0, true },
		{ L"korvane.render.VolumeTextureDx9", L"korvane.render.IVolumeTexture", 0, false },
		{ L"korvane.render.RenderTargetSetWin32", L"korvane.render.RenderTargetSet", 0, false },
		{ L"korvane.render.RenderViewWin32", L"korvane.render.IRenderView", 0, false },
		{ L"korvane.render.RenderTargetWin32", L"korvane.render.ISimpleTexture", 0, false },
		{ L"korvane.render.IRenderSystem", L"korvane.Object", 0, false },
		{ L"korvane.render.VertexBuffer", L"korvane.Object", 0, false },
		{ L"korvane.render.IndexBuffer", L"korvane.Object", 0, false },
		{ L"korvane.render.IProgramCompiler", L"korvane.Object", 0, false },
		{ L"korvane.render.ITexture", L"korvane.Object", 0, false },
		{ L"korvane.render.ICubeTexture", L"korvane.render.ITexture", 0, false },
		{ L"korvane.render.ISimpleTexture", L"korvane.render.ITexture", 0, false },
		{ L"korvane.render.IProgram", L"korvane.Object", 0, false },
		{ L"korvane.render.ProgramResource", L"korvane.ISerializable", 0, false },
		{ L"korvane.render.IVolumeTexture", L"korvane.render.ITexture", 0, false },
		{ L"korvane.render.RenderTargetSet", L"korvane.Object", 0, false },
		{ L"korvane.render.IRenderView", L"korvane.Object", 0, false },
	};
	for (const Record& record : records)
	{
		const TypeInfo* type = TypeInfo::find(record.name);
		// Assertions rather than expectations, since the following lines dereference both the type
		// and its base.
		ASSERT_TRUE(type) << "missing " << std::string(record.name, record.name + std::wcslen(record.name));
		ASSERT_TRUE(type->getBase());
		EXPECT_STREQ(type->getBase()->getName(), record.base);
		EXPECT_EQ(type->getVersion(), record.version);
		EXPECT_EQ(type->getInstanceFactory() != nullptr, record.creatable);
		EXPECT_FALSE(type->isEditable());
	}
}

// The fields get values that differ where a mix-up would matter, so exchanged hashes or tables
// show up in the comparison.
TEST(RenderTypesTest, ProgramResourceReadsBackWhatWasWritten)
{
	Ref<ProgramResourceDx9> written = new ProgramResourceDx9();
	const uint8_t code[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	ASSERT_EQ(D3DXCreateBuffer(sizeof(code), written->vertexShader.getAssignable()), D3D_OK);
	std::memcpy(written->vertexShader->GetBufferPointer(), code, sizeof(code));
	written->vertexShaderHash = 0x12345678;
	written->pixelShaderHash = 0x9ABCDEF0;
	// The order is register index, register count, data offset, length. This entry covers
	// registers 4 and 5 and floats 0 to 7; the pixel entry follows at offset 8.
	written->vertexScalars.push_back({ 4, 2, 0, 8 });
	written->pixelScalars.push_back({ 1, 1, 8, 3 });
	written->pixelSamplers.push_back({ 2, 0 });
	written->scalarParameterMap[L"World"] = 0;
	written->scalarParameterMap[L"Tint"] = 8;
	written->textureParameterMap[L"Diffuse"] = 0;
	// The last scalar starts at 8 and has 3 floats, so the data ends at 11.
	written->scalarParameterDataSize = 11;
	written->textureParameterDataSize = 1;
	// With these states set the written block reports that it is not opaque, which the final two
	// checks rely on.
	written->state.setRenderState(D3DRS_ALPHABLENDENABLE, 1);
	written->state.setSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);

	std::vector<uint8_t> bytes;
	{
		Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
		BinarySerializer serializer(stream);
		ASSERT_TRUE(serializer.writeObject(written));
	}
	// The data pointer is taken only after writing has ended, because the vector may move its
	// storage while it grows.
	Ref<IStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	BinarySerializer serializer(stream);
	// The temporary reference from readObject() lives until the end of this statement, by which
	// time `read` holds the object itself.
	Ref<ProgramResourceDx9> read = checkedCast<ProgramResourceDx9>(serializer.readObject().ptr());
	ASSERT_TRUE(read);
	ASSERT_TRUE(read->vertexShader);
	// The size is asserted first so that the comparison below cannot run past the blob.
	ASSERT_EQ(read->vertexShader->GetBufferSize(), sizeof(code));
	EXPECT_EQ(std::memcmp(read->vertexShader->GetBufferPointer(), code, sizeof(code)), 0);
	// An absent shader travels as an empty blob and comes back absent.
	EXPECT_FALSE(read->pixelShader);
	EXPECT_EQ(read->vertexShaderHash, 0x12345678u);
	EXPECT_EQ(read->pixelShaderHash, 0x9ABCDEF0u);
	ASSERT_EQ(read->vertexScalars.size(), 1u);
	EXPECT_EQ(read->vertexScalars[0].registerIndex, 4);
	EXPECT_EQ(read->vertexScalars[0].length, 8);
	ASSERT_EQ(read->pixelScalars.size(), 1u);
	EXPECT_EQ(read->pixelScalars[0].offset, 8);
	ASSERT_EQ(read->pixelSamplers.size(), 1u);
	EXPECT_EQ(read->pixelSamplers[0].stage, 2);
	EXPECT_TRUE(read->vertexSamplers.empty());
	EXPECT_EQ(read->scalarParameterMap, written->scalarParameterMap);
	EXPECT_EQ(read->textureParameterMap, written->textureParameterMap);
	EXPECT_EQ(read->scalarParameterDataSize, 11u);
	EXPECT_EQ(read->textureParameterDataSize, 1u);
	EXPECT_EQ(read->state.getRenderStates(), written->state.getRenderStates());
	EXPECT_EQ(read->state.getSamplerStates(), written->state.getSamplerStates());
	// Inside the version-0 resource the block's "opaque" is not stored: the read block keeps true.
	EXPECT_FALSE(written->state.isOpaque());
	EXPECT_TRUE(read->state.isOpaque());
}
