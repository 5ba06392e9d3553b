/*
 * Builds each mesh of the game from boxes, spheres and a quad and stores it in the content
 * database under a path and a guid. A shape helper fills a MeshGeometry, storeStatic or storeBlend
 * pairs it with a shader and a table of technique parts, and RenderMeshWriter turns it into the
 * bytes stored beside the resource. Each geometry here opens exactly one part, which is why the
 * technique table can name part 0 throughout. The stores are chained, so the first failure ends
 * the run.
 */
#include "Tools/ContentBuilder/MeshContent.h"

#include <functional>
#include <vector>
#include "Mesh/Blend/BlendMeshResource.h"
#include "Mesh/Static/StaticMeshResource.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/MeshGeometry.h"
#include "Tools/ContentBuilder/RenderMeshWriter.h"
#include "Tools/ContentBuilder/ShaderContent.h"

using namespace korvane;

namespace game::content
{
namespace
{

const float Origin[3] = { 0.0f, 0.0f, 0.0f };

//! Render-mesh part 0 drawn with the shader's technique of the same name as each world technique.
mesh::MeshResourceParts partsFor(bool opaque, bool castsShadow)
{
	mesh::MeshResourceParts parts;
	// Default is entered for opaque and blended meshes alike, with the flag telling them apart.
	// The ball, blended but casting a shadow, ends up with Default and Shadow and no Depth.
	parts[L"Default"].push_back({ L"Default", 0, opaque });
	if (opaque)
		parts[L"Depth"].push_back({ L"Depth", 0, true });
	if (castsShadow)
		parts[L"Shadow"].push_back({ L"Shadow", 0, true });
	return parts;
}

// The box spans y - halfY to y + halfY, so a pickup that must start at height 0 passes its half
// height as y: the off button, with 0.05 for both, runs from 0 to 0.1.
MeshGeometry box(const wchar_t* part, float halfX, float halfY, float halfZ, float y = 0.0f)
{
	MeshGeometry g;
	g.beginPart(part);
	const float centre[3] = { 0.0f, y, 0.0f };
	const float half[3] = { halfX, halfY, halfZ };
	g.addBox(centre, half);
	return g;
}

//! The edges of a block as thin bars, for the frame a ghost block keeps when it is off.
MeshGeometry frame()
{
	MeshGeometry g;
	g.beginPart(L"GhostFrame");
	// Half a bar's thickness. Bars centred at 0.47 reach out to 0.5, so the frame has the outer
	// size of a full block, and the ghost block's half width of 0.47 ends inside the bars instead
	// of sharing their faces.
	const float t = 0.03f;
	for (float x : { -0.5f + t, 0.5f - t })
		for (float z : { -0.5f + t, 0.5f - t })
		{
			const float centre[3] = { x, 0.0f, z };
			const float half[3] = { t, 0.125f, t };
			g.addBox(centre, half);
		}
	// The four uprights are done; each pass adds the four bars of one level, at y -0.095 and then
	// 0.095, which makes twelve in all.
	for (float y : { -0.125f + t, 0.125f - t })
	{
		for (float z : { -0.5f + t, 0.5f - t })
		{
			const float centre[3] = { 0.0f, y, z };
			const float half[3] = { 0.5f, t, t };
			g.addBox(centre, half);
		}
		for (float x : { -0.5f + t, 0.5f - t })
		{
			const float centre[3] = { x, y, 0.0f };
			const float half[3] = { t, t, 0.5f };
			g.addBox(centre, half);
		}
	}
	return g;
}

//! A flower standing on a block's top face: a stalk and a round head.
MeshGeometry flower(float headRadius)
{
	MeshGeometry g;
	g.beginPart(L"Flower");
	const float stalkCentre[3] = { 0.0f, 0.15f, 0.0f };
	const float stalkHalf[3] = { 0.02f, 0.15f, 0.02f };
	g.addBox(stalkCentre, stalkHalf);
	// The head rests on the stalk's top at 0.3: a radius of 0.08 spans 0.3 to 0.46, the goal's
	// 0.14 spans 0.3 to 0.58.
	const float head[3] = { 0.0f, 0.3f + headRadius, 0.0f };
	g.addSphere(head, headRadius, 6, 10);
	return g;
}

MeshGeometry sphere(const wchar_t* part, float radius)
{
	MeshGeometry g;
	g.beginPart(part);
	g.addSphere(Origin, radius, 12, 16);
	return g;
}

std::vector<uint8_t> meshBytes(const MeshGeometry& geometry)
{
	std::vector<uint8_t> bytes;
	RenderMeshWriter::write(geometry, bytes);
	return bytes;
}

bool storeStatic(ContentDatabase& database, const wchar_t* path, MeshContent::Id id, ShaderContent::Id shader, const MeshGeometry& geometry,
	bool opaque = true, bool castsShadow = true)
{
	Ref<mesh::StaticMeshResource> resource = new mesh::StaticMeshResource();
	resource->setShader(ShaderContent::guid(shader));
	resource->getParts() = partsFor(opaque, castsShadow);
	const std::vector<uint8_t> bytes = meshBytes(geometry);
	return database.store(path, MeshContent::guid(id), resource, &bytes);
}

//! The base and its targets, each a render mesh, after their count.
bool storeBlend(ContentDatabase& database, const wchar_t* path, MeshContent::Id id, ShaderContent::Id shader, const MeshGeometry& base,
	const std::vector<std::pair<std::wstring, MeshGeometry>>& targets)
{
	Ref<mesh::BlendMeshResource> resource = new mesh::BlendMeshResource();
	resource->setShader(ShaderContent::guid(shader));
	resource->getParts() = partsFor(false, false);
	std::vector<uint8_t> bytes;
	// The count includes the base and is written lowest byte first: one target gives 2, stored as
	// 2, 0, 0, 0.
	const int32_t count = int32_t(targets.size() + 1);
	for (int i = 0; i < 4; ++i)
		bytes.push_back(uint8_t(uint32_t(count) >> (8 * i)));
	// The writer has to append here, since the count is already in the buffer and the targets
	// follow.
	RenderMeshWriter::write(base, bytes);
	for (size_t i = 0; i < targets.size(); ++i)
	{
		// A target's number leaves out the base, so the first target is 0, and it must follow the
		// order in which the meshes are appended.
		resource->getTargetMap()[targets[i].first] = int32_t(i);
		RenderMeshWriter::write(targets[i].second, bytes);
	}
	return database.store(path, MeshContent::guid(id), resource, &bytes);
}

}

Guid MeshContent::guid(Id id)
{
	// The enum value goes into the guid, so renumbering the ids changes the guids of the stored
	// meshes.
	return guids::make(guids::AreaMesh, uint16_t(id));
}

bool MeshContent::write(ContentDatabase& database)
{
	// Shared by the body and the death mesh, so the burst starts from exactly the ball's shape.
	// Its target is the same sphere at a radius of 0.25 * 0.3 + 0.6 = 0.675.
	const MeshGeometry ball = sphere(L"Body", BallRadius);
	MeshGeometry screen;
	screen.beginPart(L"Screen");
	screen.addQuad(Origin, 1.6f, 0.9f, false);

	return storeStatic(database, L"Meshes/Blocks/Normal", BlockNormal, ShaderContent::BlockNormal, box(L"Block", 0.5f, 0.125f, 0.5f)) &&
		storeStatic(database, L"Meshes/Blocks/Ice", BlockIce, ShaderContent::BlockIce, box(L"Block", 0.5f, 0.125f, 0.5f)) &&
		storeStatic(database, L"Meshes/Blocks/GhostBlock", GhostBlock, ShaderContent::BlockGhost, box(L"GhostBlock", 0.47f, 0.1f, 0.47f), false, false) &&
		storeStatic(database, L"Meshes/Blocks/GhostFrame", GhostFrame, ShaderContent::BlockNormal, frame()) &&
		storeStatic(database, L"Meshes/Blocks/Broken", BlockBroken, ShaderContent::BlockBroken, box(L"Block", 0.48f, 0.12f, 0.48f)) &&
		storeStatic(database, L"Meshes/Pickups/Flower", Flower, ShaderContent::Flower, flower(0.08f)) &&
		storeStatic(database, L"Meshes/Pickups/Goal", Goal, ShaderContent::Goal, flower(0.14f)) &&
		storeStatic(database, L"Meshes/Pickups/OnButton", OnButton, ShaderContent::ButtonOn, box(L"OnButton", 0.2f, 0.02f, 0.2f, 0.02f)) &&
		storeStatic(database, L"Meshes/Pickups/OffButton", OffButton, ShaderContent::ButtonOff, box(L"OffButton", 0.2f, 0.05f, 0.2f, 0.05f)) &&
		// The ball blends (it can fade out) and writes no depth: it is drawn after the opaque
		// surfaces, or a block drawn after it would paint over it. It still casts its shadow.
		storeStatic(database, L"Meshes/Ball/Body", BallBody, ShaderContent::Ball, ball, false, true) &&
		storeBlend(database, L"Meshes/Ball/Death", BallDeath, ShaderContent::BallDeath, ball, { { L"Burst", ball.burst(0.6f, 0.3f) } }) &&
		storeStatic(database, L"Meshes/FrontEnd/Screen", MovieScreen, ShaderContent::MovieScreen, screen) &&
		storeStatic(database, L"Meshes/Scene/Ground", Ground, ShaderContent::Ground, box(L"Ground", 20.0f, 0.5f, 20.0f, -6.0f)) &&
		storeStatic(database, L"Meshes/Blocks/Jump", BlockJump, ShaderContent::BlockJump, box(L"Block", 0.5f, 0.125f, 0.5f)) &&
		// A low post on the switch block's top face, part of the block and so drawn with it.
		storeStatic(database, L"Meshes/Blocks/SwitchLever", SwitchLever, ShaderContent::BlockSwitch, box(L"Lever", 0.08f, 0.04f, 0.08f, 0.165f));
}

}
