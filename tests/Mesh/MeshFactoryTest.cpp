/*
 * Stores small mesh assets of four kinds in the fixture's database, binds them by GUID through the
 * resource manager and builds entities from them. The concrete mesh and entity classes have to
 * follow from the stored resource, since the requests name only a GUID and often just the IMesh
 * interface. Broken assets are made to fail one step further along each time, and the captured log
 * must name that step. Each test stores its assets first and opens the log capture, where it uses
 * one, before the bind it examines.
 */
#include <algorithm>
#include "Common/LogCapture.h"
#include "Mesh/Blend/BlendMesh.h"
#include "Mesh/Blend/BlendMeshEntity.h"
#include "Mesh/Blend/BlendMeshResource.h"
#include "Mesh/Instance/InstanceMesh.h"
#include "Mesh/Instance/InstanceMeshEntity.h"
#include "Mesh/Instance/InstanceMeshResource.h"
#include "Mesh/MeshAssets.h"
#include "Mesh/MeshEntityData.h"
#include "Mesh/MeshFixture.h"
#include "Mesh/Skinned/SkinnedMesh.h"
#include "Mesh/Skinned/SkinnedMeshEntity.h"
#include "Mesh/Skinned/SkinnedMeshResource.h"
#include "Mesh/Static/StaticMesh.h"
#include "Mesh/Static/StaticMeshEntity.h"
#include "Mesh/Static/StaticMeshResource.h"
#include "World/Entity/EntityBuilder.h"

namespace korvane::mesh::test
{
namespace
{

// The whole text must match, but the line may stand anywhere among others.
bool hasLine(const korvane::test::LogCapture& capture, const std::wstring& line)
{
	const auto lines = capture.lines();
	return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A quad with the copy-number element the instance mesh needs: position, then one float.
std::vector<uint8_t> instanceQuadBytes()
{
	// The extra float starts at byte 12, after three position floats of 4 bytes, which makes each
	// vertex 16 bytes.
	const render::VertexElements layout = { render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0),
		render::VertexElement(render::DuCustom, render::DtFloat1, 12, 1) };
	// Each group of four is x, y, z and a copy number of 0, so these 16 floats are 4 vertices.
	const std::vector<float> vertices = { -1, 1, 0.5f, 0, 1, 1, 0.5f, 0, -1, -1, 0.5f, 0, 1, -1, 0.5f, 0 };
	const std::vector<uint16_t> indices = { 0, 1, 2, 2, 1, 3 };
	const render::Primitives primitives = indexedTriangles(2, 3);
	const float box[6] = { -1, -1, 0.5f, 1, 1, 0.5f };
	MeshStreamWriter writer;
	writer.writeMesh(layout, toBytes(vertices), render::ItUInt16, toBytes(indices), { { L"Quad", primitives } }, box);
	return writer.bytes();
}

// The count comes first and the meshes follow back to back, so blendBytes(2) holds the integer 2
// and then two identical quads.
std::vector<uint8_t> blendBytes(int32_t meshCount)
{
	MeshStreamWriter writer;
	writer.writeInt(meshCount);
	for (int32_t i = 0; i < meshCount; ++i)
		writeQuadMesh(writer, 0.5f);
	return writer.bytes();
}

// Each store method pairs a resource, holding the plain shader and one "Default" part, with mesh
// data in the layout its kind expects, and returns the GUID to bind. The parts use technique
// "Test", which is the one the fixture's shader provides.
class MeshFactoryTest : public PlainShaderFixture
{
protected:
	Guid storeStatic(const std::wstring& path)
	{
		Ref<StaticMeshResource> resource = new StaticMeshResource();
		resource->setShader(m_shader);
		resource->getParts() = partsFor({ L"Default" });
		const std::vector<uint8_t> data = quadMeshBytes(0.5f);
		return m_assets.store(path, resource, &data);
	}

	Guid storeSkinned(const std::wstring& path)
	{
		Ref<SkinnedMeshResource> resource = new SkinnedMeshResource();
		resource->setShader(m_shader);
		resource->getParts() = partsFor({ L"Default" });
		// The quad has no bone data of its own; the map names a single bone.
		resource->getBoneMap()[L"Root"] = 0;
		const std::vector<uint8_t> data = quadMeshBytes(0.5f);
		return m_assets.store(path, resource, &data);
	}

	Guid storeInstance(const std::wstring& path)
	{
		Ref<InstanceMeshResource> resource = new InstanceMeshResource();
		resource->setShader(m_shader);
		resource->getParts() = partsFor({ L"Default" });
		const std::vector<uint8_t> data = instanceQuadBytes();
		return m_assets.store(path, resource, &data);
	}

	Guid storeBlend(const std::wstring& path)
	{
		Ref<BlendMeshResource> resource = new BlendMeshResource();
		resource->setShader(m_shader);
		resource->getParts() = partsFor({ L"Default" });
		resource->getTargetMap()[L"Open"] = 0;
		const std::vector<uint8_t> data = blendBytes(2);
		return m_assets.store(path, resource, &data);
	}

};

TEST_F(MeshFactoryTest, EachAssetKindMakesItsMeshAndEntity)
{
	const Guid staticMesh = storeStatic(L"Static");
	const Guid skinnedMesh = storeSkinned(L"Skinned");
	const Guid instanceMesh = storeInstance(L"Instance");
	const Guid blendMesh = storeBlend(L"Blend");

	// Type descriptions are held by address and compared that way, so a base or derived class
	// would not pass for the expected one.
	struct Case
	{
		Guid guid;
		const TypeInfo* mesh;
		const TypeInfo* entity;
	};
	const Case cases[] = {
		{ staticMesh, &StaticMesh::getClassTypeInfo(), &StaticMeshEntity::getClassTypeInfo() },
		{ skinnedMesh, &SkinnedMesh::getClassTypeInfo(), &SkinnedMeshEntity::getClassTypeInfo() },
		{ instanceMesh, &InstanceMesh::getClassTypeInfo(), &InstanceMeshEntity::getClassTypeInfo() },
		{ blendMesh, &BlendMesh::getClassTypeInfo(), &BlendMeshEntity::getClassTypeInfo() },
	};
	for (const Case& c : cases)
	{
		// Asking for the interface leaves the choice of class to the stored resource.
		Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(IMesh::getClassTypeInfo(), c.guid);
		ASSERT_TRUE(handle && handle->get()) << c.mesh->getName();
		EXPECT_EQ(c.mesh, &handle->get()->getTypeInfo());

		// The exact kind can be asked for as well.
		Ref<resource::IResourceHandle> exact = m_assets.resourceManager->bind(*c.mesh, c.guid);
		EXPECT_TRUE(exact && exact->get()) << c.mesh->getName();

		// The description carries only the mesh GUID, so the entity class has to be chosen from
		// the mesh that was bound.
		Ref<world::Entity> entity = buildEntity(c.guid);
		ASSERT_TRUE(entity) << c.mesh->getName();
		EXPECT_EQ(c.entity, &entity->getTypeInfo());
	}
}

TEST_F(MeshFactoryTest, WrongTypeBindLogsTheRequestedType)
{
	const Guid skinnedMesh = storeSkinned(L"Skinned");
	korvane::test::LogCapture capture;
	Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(StaticMesh::getClassTypeInfo(), skinnedMesh);
	// A failed bind may give no handle or a handle without an object; both count as failure.
	EXPECT_TRUE(!handle || !handle->get());
	// The message names the type asked for, not the skinned mesh that was found.
	EXPECT_TRUE(hasLine(capture, L"Mesh factory failed; incorrect type of mesh, must be a korvane.mesh.StaticMesh"));
}

TEST_F(MeshFactoryTest, FailuresNameTheirStep)
{
	// This GUID is created but nothing is stored under it, so the lookup itself fails.
	Guid unknown;
	unknown.create();

	// An entity description is a valid stored object but not a mesh resource.
	Ref<MeshEntityData> notAMesh = new MeshEntityData();
	const Guid wrongObject = m_assets.store(L"WrongObject", notAMesh, nullptr);

	Ref<StaticMeshResource> noData = new StaticMeshResource();
	noData->setShader(m_shader);
	const Guid withoutData = m_assets.store(L"WithoutData", noData, nullptr);

	// Unlike the asset before, this one has a data stream that opens, so the failure moves on to
	// reading the mesh from its four bytes.
	const std::vector<uint8_t> garbage = { 2, 0, 0, 0 };
	const Guid unreadable = m_assets.store(L"Unreadable", noData, &garbage);

	Ref<StaticMeshResource> noShader = new StaticMeshResource();
	// The mesh data is good here; only the shader GUID leads nowhere, as the test shader factory
	// has no entry for it.
	Guid missingShaderGuid;
	missingShaderGuid.create();
	noShader->setShader(missingShaderGuid);
	const std::vector<uint8_t> quad = quadMeshBytes(0.5f);
	const Guid withoutShader = m_assets.store(L"WithoutShader", noShader, &quad);

	Ref<StaticMeshResource> badPart = new StaticMeshResource();
	badPart->setShader(m_shader);
	// The quad holds one part, number 0, so 1 is the first index out of range.
	badPart->getParts()[L"Default"].push_back({ L"Test", 1, true });
	const Guid partOutOfRange = m_assets.store(L"PartOutOfRange", badPart, &quad);

	struct Case
	{
		Guid guid;
		// All of these must appear, in whatever order and among other lines.
		std::vector<std::wstring> lines;
	};
	const Case cases[] = {
		{ unknown, { L"Mesh factory failed; no such instance" } },
		{ wrongObject, { L"Mesh factory failed; unable to checkout resource" } },
		{ withoutData, { L"Mesh factory failed; unable to open data stream" } },
		{ unreadable, { L"Static mesh create failed; unable to read mesh", L"Mesh factory failed; unable to create mesh" } },
		{ withoutShader, { L"Mesh factory failed; unable to create mesh" } },
		{ partOutOfRange, { L"Static mesh create failed; part index out of range", L"Mesh factory failed; unable to create mesh" } },
	};
	for (const Case& c : cases)
	{
		// A new capture for each case keeps one case's lines from satisfying the next.
		korvane::test::LogCapture capture;
		Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(IMesh::getClassTypeInfo(), c.guid);
		EXPECT_TRUE(!handle || !handle->get());
		for (const std::wstring& line : c.lines)
			EXPECT_TRUE(hasLine(capture, line)) << std::string(line.begin(), line.end());
		// This follows the line checks, so what it logs cannot help them pass.
		EXPECT_FALSE(buildEntity(c.guid));
	}
}

TEST_F(MeshFactoryTest, EntitiesShareTheDescriptionsHandle)
{
	const Guid staticMesh = storeStatic(L"Static");
	Ref<StaticMeshEntity> first = checkedCast<StaticMeshEntity>(buildEntity(staticMesh));
	Ref<StaticMeshEntity> second = checkedCast<StaticMeshEntity>(buildEntity(staticMesh));
	ASSERT_TRUE(first && second);
	// Each buildEntity call makes its own description, builder and entity factory, so an equal
	// pointer can only come from the resource manager they share.
	EXPECT_EQ(first->getMesh().get(), second->getMesh().get());
	// The stored box runs from -0.5 to 0.5 in x and y but has z 0.5 on both sides; a box without
	// depth must still not count as empty.
	EXPECT_FALSE(first->getBoundingBox().empty());
}

}
}
