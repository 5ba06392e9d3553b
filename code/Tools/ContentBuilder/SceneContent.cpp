/*
 * Builds seven scenes and the post-processing chains, and stores them in the content database.
 * Each scene comes from makeScene, which combines a fixed layout of render settings, sun and
 * ground with one of three looks; only the front end adds entities of its own. Meshes, shaders,
 * the movie and the scenes' post-processing are referred to by guid, so a thing must be stored
 * under the same guid that its users name. The first failed store ends the work with false.
 */
#include "Tools/ContentBuilder/SceneContent.h"

#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Mesh/MeshEntityData.h"
#include "Scene/SceneResource.h"
#include "Shared/Entity/SwfMeshEntityData.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/GameContent.h"
#include "Tools/ContentBuilder/MeshContent.h"
#include "Tools/ContentBuilder/MovieContent.h"
#include "Tools/ContentBuilder/ShaderContent.h"
#include "World/Entity/DirectionalLightEntityData.h"
#include "World/Entity/GroupEntityData.h"
#include "World/Entity/NullEntityData.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/PostProcess/PostProcessStepSetTarget.h"
#include "World/PostProcess/PostProcessStepSimple.h"
#include "World/PostProcess/PostProcessStepSmProj.h"
#include "World/WorldRenderSettings.h"

using namespace korvane;

namespace game::content
{
namespace
{

// What sets one scene's light apart from another's; the rest of makeScene's layout is fixed.
struct SceneLook
{
	Vector4 sunColour;
	Vector4 baseColour;
	float sunPitch;
	float sunYaw;
};

// Makes new objects on each call, so no two scenes share their settings, sun or ground. The
// entities in extra go in after those two; by default there are none.
Ref<scene::SceneResource> makeScene(const SceneLook& look, const RefArray<world::EntityData>& extra = RefArray<world::EntityData>())
{
	Ref<world::WorldRenderSettings> settings = new world::WorldRenderSettings();
	settings->m_viewNearZ = 0.1f;
	settings->m_viewFarZ = 100.0f;
	settings->m_depthPassEnabled = true;
	settings->m_shadowsEnabled = false;

	Ref<world::GroupEntityData> root = new world::GroupEntityData();
	root->setName(L"Root");

	Ref<world::DirectionalLightEntityData> sun = new world::DirectionalLightEntityData();
	sun->setName(L"Sun");
	sun->setSunColor(look.sunColour);
	sun->setBaseColor(look.baseColour);
	const Quaternion pitch = Quaternion::fromAxisAngle(Vector4(1.0f, 0.0f, 0.0f, 0.0f), look.sunPitch);
	const Quaternion yaw = Quaternion::fromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), look.sunYaw);
	// Both angles go into one rotation. The product depends on its order, so swapping yaw and
	// pitch would turn the light another way.
	sun->setTransform(Transform(Vector4(0.0f, 10.0f, 0.0f, 0.0f), yaw * pitch));
	root->getEntityData().push_back(sun);

	Ref<mesh::MeshEntityData> ground = new mesh::MeshEntityData();
	ground->setName(L"Ground");
	ground->setMesh(MeshContent::guid(MeshContent::Ground));
	root->getEntityData().push_back(ground);
	for (world::EntityData* entityData : extra)
		root->getEntityData().push_back(entityData);

	Ref<scene::SceneResource> resource = new scene::SceneResource();
	resource->setWorldRenderSettings(settings);
	// Only a reference goes into the scene, so all the scenes share the one chain that write
	// stores under this guid.
	resource->setPostProcessSettings(resource::ResourceRef<world::PostProcessSettings>(SceneContent::postProcessGuid()));
	resource->setEntityData(root);
	return resource;
}

/*! The front end's menu screen: the menu movie on a quad facing the "Camera", which the front
 * end takes as its view (the inverse of its transform); the camera looks along +z at the screen
 * from far enough away to see all of it.
 */
RefArray<world::EntityData> frontEndEntities()
{
	Ref<mesh::MeshEntityData> screenMesh = new mesh::MeshEntityData();
	screenMesh->setName(L"ScreenMesh");
	screenMesh->setMesh(MeshContent::guid(MeshContent::MovieScreen));
	Ref<SwfMeshEntityData> screen = new SwfMeshEntityData();
	screen->setName(L"MenuScreen");
	// The screen holds the mesh data itself. The mesh is left out of the list below, where it
	// would become a second entity of the scene.
	screen->m_meshEntityData = screenMesh;
	screen->m_movie = resource::ResourceRef<flash::FlashMovie>(MovieContent::menuMovieGuid());
	screen->m_textureWidth = uint32_t(MovieContent::MenuWidth);
	screen->m_textureHeight = uint32_t(MovieContent::MenuHeight);
	screen->setTransform(Transform(Vector4(0.0f, 1.0f, 0.0f, 1.0f), Quaternion::identity()));

	Ref<world::NullEntityData> camera = new world::NullEntityData();
	camera->setName(L"Camera");
	// At the screen's height, unturned, and 2.4 units before it on z, so the view along +z runs
	// straight to the screen's origin.
	camera->setTransform(Transform(Vector4(0.0f, 1.0f, -2.4f, 1.0f), Quaternion::identity()));

	RefArray<world::EntityData> entities;
	entities.push_back(screen);
	entities.push_back(camera);
	return entities;
}

//! The frame drawn into the caller's target through the blur shader.
Ref<world::PostProcessSettings> makePostProcess()
{
	Ref<world::PostProcessStepSetTarget> target = new world::PostProcessStepSetTarget();
	target->m_target = 0;
	Ref<world::PostProcessStepSimple> blur = new world::PostProcessStepSimple();
	blur->m_shader = resource::ResourceRef<render::Shader>(ShaderContent::guid(ShaderContent::Blur));
	world::PostProcessSource source;
	// Must be the name of the texture uniform that blurGraph in ShaderContent declares, or the
	// frame does not reach the shader.
	source.param = L"SourceTexture";
	source.source = -1;
	source.index = 0;
	blur->m_sources.push_back(source);
	RefArray<world::PostProcessStep> steps;
	// The target comes first, since the blur step draws into the target set before it.
	steps.push_back(target);
	steps.push_back(blur);
	return new world::PostProcessSettings(RefArray<world::PostProcessDefine>(), steps, false);
}

//! The chain the world renderer runs to fill the shadow mask from the shadow map (−1) and the depth (−2).
Ref<world::PostProcessSettings> makeShadowProjection()
{
	Ref<world::PostProcessStepSmProj> project = new world::PostProcessStepSmProj();
	project->m_shader = resource::ResourceRef<render::Shader>(ShaderContent::guid(ShaderContent::ShadowMask));
	RefArray<world::PostProcessStep> steps;
	// The projection is the whole chain: unlike makePostProcess, this sets no target and lists no
	// sources.
	steps.push_back(project);
	return new world::PostProcessSettings(RefArray<world::PostProcessDefine>(), steps, false);
}

}

Guid SceneContent::postProcessGuid()
{
	return guids::make(guids::AreaPostProcess, 1);
}

bool SceneContent::write(ContentDatabase& database)
{
	if (!database.store(L"Scenes/PostProcess", postProcessGuid(), makePostProcess()))
		return false;
	// One chain per shadow quality; all four share the one unfiltered projection.
	for (int32_t quality = 0; quality < 4; ++quality)
	{
		// The paths run from Scenes/ShadowProjection0 to Scenes/ShadowProjection3, each stored
		// with the guid for the same quality number.
		if (!database.store(L"Scenes/ShadowProjection" + std::to_wstring(quality), guids::shadowProjection(quality), makeShadowProjection()))
			return false;
	}

	const SceneLook day{ Vector4(1.0f, 0.95f, 0.85f, 0.0f), Vector4(0.45f, 0.5f, 0.6f, 0.0f), -0.9f, 0.6f };
	const SceneLook evening{ Vector4(1.0f, 0.7f, 0.5f, 0.0f), Vector4(0.35f, 0.3f, 0.45f, 0.0f), -0.4f, 2.2f };
	const SceneLook night{ Vector4(0.6f, 0.65f, 0.9f, 0.0f), Vector4(0.2f, 0.2f, 0.35f, 0.0f), -1.1f, -1.0f };
	// The paths count themes from 1 and the guids from 0, so Theme2 goes with themeScene(1).
	const struct
	{
		const wchar_t* path;
		Guid guid;
		SceneLook look;
		// Entries that leave this out get an empty list, and so a scene of just the sun and the
		// ground.
		RefArray<world::EntityData> extra{};
	} scenes[] = {
		{ L"Scenes/Theme1/Scene", GameContent::themeScene(0), day },
		{ L"Scenes/Theme1/Alternative", GameContent::themeAlternativeScene(0), evening },
		{ L"Scenes/Theme2/Scene", GameContent::themeScene(1), night },
		{ L"Scenes/Theme2/Alternative", GameContent::themeAlternativeScene(1), evening },
		{ L"Scenes/FrontEnd", guids::frontEndScene(), day, frontEndEntities() },
		{ L"Scenes/End/First", guids::endFirstScene(), evening },
		{ L"Scenes/End/Second", guids::endSecondScene(), night },
	};
	for (const auto& scene : scenes)
	{
		// Scenes and chains stored before a failure stay stored; nothing here takes them back.
		if (!database.store(scene.path, scene.guid, makeScene(scene.look, scene.extra)))
			return false;
	}
	return true;
}

}
