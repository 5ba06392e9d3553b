/*
 * Checks how mesh resources and mesh entity data are read and written. XML text goes through
 * readXml to show what repeated names do and which values arrive, and binaryRoundTrip writes an
 * object to memory and reads it back to show that maps and ids survive. Both helpers work on a
 * local byte buffer and return a new object, which the tests check for null before use. One test
 * goes on to build runtime parts, whose keys are parameter handles instead of names.
 */
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Mesh/Blend/BlendMeshResource.h"
#include "Mesh/MeshAssets.h"
#include "Mesh/MeshEntityData.h"
#include "Mesh/MeshResourcePart.h"
#include "Mesh/Skinned/SkinnedMeshResource.h"
#include "Mesh/Static/StaticMeshResource.h"
#include "Render/ParameterHandle.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

namespace korvane::mesh
{
namespace
{

using test::partXml;

template <typename T>
Ref<T> readXml(const std::string& text)
{
	// The stream gets the buffer by pointer, so the buffer is declared first and outlives it.
	std::vector<uint8_t> buffer(text.begin(), text.end());
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	return checkedCast<T>(xml::XmlDeserializer(stream).readObject());
}

template <typename T>
Ref<T> binaryRoundTrip(ISerializable* object)
{
	std::vector<uint8_t> buffer;
	{
		// The inner block releases the writing stream before a second one reads the same buffer
		// from its start.
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		// EXPECT is used because an ASSERT returns without a value, which a function with a result
		// cannot do.
		EXPECT_TRUE(BinarySerializer(stream).writeObject(object));
	}
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	return checkedCast<T>(BinarySerializer(stream).readObject());
}

// A repeated technique name keeps the later list; the lists are not merged.
TEST(MeshResourceTest, RepeatedTechniqueKeepsTheLaterList)
{
	// "Shadow" comes twice with "Default" between them, so the repeat is not next to its first
	// entry. Part A has index 0 and is opaque; D has index 3 and is not, so each field checked
	// below tells them apart.
	Ref<StaticMeshResource> read = readXml<StaticMeshResource>(
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.mesh.StaticMeshResource\" version=\"2\">\n"
		"<shader>{11111111-2222-3333-4444-555555555555}</shader>\n"
		"<parts>"
		"<item><first>Shadow</first><second>" + partXml("A", 0, true) + "</second></item>"
		"<item><first>Default</first><second>" + partXml("B", 1, true) + partXml("C", 2, false) + "</second></item>"
		"<item><first>Shadow</first><second>" + partXml("D", 3, false) + "</second></item>"
		"</parts>\n"
		"</object>\n");
	ASSERT_TRUE(read);
	EXPECT_EQ(Guid(L"{11111111-2222-3333-4444-555555555555}"), read->getShader());
	const MeshResourceParts& parts = read->getParts();
	ASSERT_EQ(2u, parts.size());
	// Merged lists would give two parts here, A and D; keeping the first would give A.
	ASSERT_EQ(1u, parts.at(L"Shadow").size());
	EXPECT_EQ(L"D", parts.at(L"Shadow")[0].shaderTechnique);
	EXPECT_EQ(3u, parts.at(L"Shadow")[0].meshPart);
	EXPECT_FALSE(parts.at(L"Shadow")[0].opaque);
	ASSERT_EQ(2u, parts.at(L"Default").size());
	EXPECT_EQ(L"C", parts.at(L"Default")[1].shaderTechnique);

	// Handles in name order, then list order.
	const MeshParts built = buildMeshParts(parts);
	// The built map is looked up by handle, and the shader technique inside each part has become a
	// handle as well.
	const std::vector<MeshPart>& defaults = built.at(render::getParameterHandle(L"Default"));
	ASSERT_EQ(2u, defaults.size());
	EXPECT_EQ(render::getParameterHandle(L"B"), defaults[0].shaderTechnique);
	// This is part C, second in its list; its mesh part index and its opaque flag pass through
	// unchanged.
	EXPECT_EQ(2u, defaults[1].meshPart);
	EXPECT_FALSE(defaults[1].opaque);
}

TEST(MeshResourceTest, TechniquesAreWrittenInNameOrder)
{
	Ref<StaticMeshResource> resource = new StaticMeshResource();
	// Added in reverse of the expected order, so output in insertion order would fail.
	resource->getParts()[L"Velocity"].push_back({ L"V", 0, true });
	resource->getParts()[L"Default"].push_back({ L"D", 0, true });
	std::vector<uint8_t> buffer;
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		ASSERT_TRUE(xml::XmlSerializer(stream).writeObject(resource));
	}
	const std::string text(buffer.begin(), buffer.end());
	const size_t defaultAt = text.find("<first>Default</first>");
	const size_t velocityAt = text.find("<first>Velocity</first>");
	// Both searches must succeed before the comparison: npos is the largest size_t, so a missing
	// "Velocity" would otherwise pass as coming later.
	ASSERT_NE(std::string::npos, defaultAt);
	ASSERT_NE(std::string::npos, velocityAt);
	EXPECT_LT(defaultAt, velocityAt);
}

TEST(MeshResourceTest, MapsSurviveBinaryRoundTrip)
{
	Ref<SkinnedMeshResource> skinned = new SkinnedMeshResource();
	skinned->getParts()[L"Default"].push_back({ L"Skin", 2, false });
	// The indices leave a gap, so the stored values must come back as they are and not be
	// renumbered by position.
	skinned->getBoneMap() = { { L"Root", 0 }, { L"Hand", 5 } };
	Ref<SkinnedMeshResource> skinnedRead = binaryRoundTrip<SkinnedMeshResource>(skinned);
	ASSERT_TRUE(skinnedRead);
	EXPECT_EQ(skinned->getBoneMap(), skinnedRead->getBoneMap());
	ASSERT_EQ(1u, skinnedRead->getParts().at(L"Default").size());
	EXPECT_EQ(2u, skinnedRead->getParts().at(L"Default")[0].meshPart);

	Ref<BlendMeshResource> blend = new BlendMeshResource();
	blend->getTargetMap() = { { L"Open", 0 }, { L"Closed", 1 } };
	Ref<BlendMeshResource> blendRead = binaryRoundTrip<BlendMeshResource>(blend);
	ASSERT_TRUE(blendRead);
	// Comparing whole maps covers names, indices and the number of entries at once.
	EXPECT_EQ(blend->getTargetMap(), blendRead->getTargetMap());
}

TEST(MeshResourceTest, MeshEntityDataStoresTheMeshGuid)
{
	// No resource manager takes part, so the mesh is checked only as an id and nothing has to
	// exist under it.
	Ref<MeshEntityData> read = readXml<MeshEntityData>(
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.mesh.MeshEntityData\" version=\"0\">\n"
		"<name>Rock</name>\n"
		"<transform><translation>1, 2, 3, 0</translation><rotation>0, 0, 0, 1</rotation></transform>\n"
		"<mesh>{11111111-2222-3333-4444-555555555555}</mesh>\n"
		"</object>\n");
	ASSERT_TRUE(read);
	EXPECT_EQ(L"Rock", read->getName());
	// Small whole numbers are exact in a float, so plain equality is enough.
	EXPECT_EQ(2.0f, read->getTransform().getTranslation().y);
	EXPECT_EQ(Guid(L"{11111111-2222-3333-4444-555555555555}"), read->getMesh().getGuid());

	// Starts from the object the XML gave, so the id passes through both formats.
	Ref<MeshEntityData> copy = binaryRoundTrip<MeshEntityData>(read);
	ASSERT_TRUE(copy);
	EXPECT_EQ(read->getMesh().getGuid(), copy->getMesh().getGuid());
}

TEST(MeshResourceTest, RepeatedTargetNameKeepsTheLaterIndex)
{
	Ref<BlendMeshResource> read = readXml<BlendMeshResource>(
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.mesh.BlendMeshResource\" version=\"2\">\n"
		"<shader>{11111111-2222-3333-4444-555555555555}</shader>\n"
		"<parts/>\n"
		"<targetMap><item><first>Open</first><second>0</second></item><item><first>Open</first><second>3</second></item></targetMap>\n"
		"</object>\n");
	ASSERT_TRUE(read);
	// One entry remains under the repeated name, and its index is the later 3, not 0. The rule
	// matches that for repeated techniques.
	ASSERT_EQ(1u, read->getTargetMap().size());
	EXPECT_EQ(3, read->getTargetMap().at(L"Open"));
}

}
}
