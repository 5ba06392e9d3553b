/*
 * Checks the built content at two depths: some tests read stored resources straight from the
 * database, others register factories with a resource manager and bind the same GUIDs into live
 * shaders, meshes, movies and scenes. The fixture opens the database and owns the manager; a test
 * that binds first adds the factories its assets depend on. The binding tests capture the log from
 * before the first bind, so a logged failure counts even when the bind reports success. Two tests
 * inspect shader graphs and mesh parts without binding them.
 */
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/System/NativeString.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Group.h"
#include "Database/Instance.h"
#include "Flash/Acc/AccShaders.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMovieResource.h"
#include "Flash/FlashMovieResourceFactory.h"
#include "Shared/Entity/EntityFactory.h"
#include "Shared/Entity/SwfMeshEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/IEntityManager.h"
#include "World/Entity/NullEntity.h"
#include "Flash/FlashMoviePlayer.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Mesh/Blend/BlendMesh.h"
#include "Mesh/IMesh.h"
#include "Mesh/IMeshResource.h"
#include "Mesh/MeshFactory.h"
#include "Mesh/Static/StaticMeshResource.h"
#include "Render/Shader/PixelOutput.h"
#include "Render/Dx9/Hlsl/Hlsl.h"
#include "Render/Dx9/Hlsl/HlslProgram.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/Dx9/Win32/ProgramCompilerWin32.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Render/Resource/ShaderFactory.h"
#include "Render/Resource/ShaderResource.h"
#include "Render/Shader/ShaderGraph.h"
#include "Resource/ResourceManager.h"
#include "I18n/Dictionary.h"
#include "Mesh/MeshEntityFactory.h"
#include "Scene/Scene.h"
#include "Scene/SceneFactory.h"
#include "Scene/SceneResource.h"
#include "Script/IScriptContext.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Script/Script.h"
#include "Script/ScriptContextFactory.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Level/LevelSceneData.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Resources/LevelSceneDataResourceFactory.h"
#include "Shared/Resources/VoxaSetResourceFactory.h"
#include "Sound/Resources/ISoundResource.h"
#include "Sound/Resources/SoundFactory.h"
#include "Sound/Sound.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/WorldEntityFactory.h"
#include "World/PostProcess/PostProcessFactory.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "BuiltContent.h"
#include "Tools/ContentBuilder/MeshContent.h"
#include "Tools/ContentBuilder/ShaderContent.h"

using namespace korvane;
using namespace game::content;

namespace
{

// The built content bound through the render system's factories on a real (offscreen) device.
class ContentRenderTest : public render::test::RenderFixture
{
protected:
	// A failed assertion here makes gtest skip the test body but still run TearDown, so the
	// teardown has to cope with a database that did not open.
	void SetUp() override
	{
		RenderFixture::SetUp();
		// Naming the type gives the linker a reference to it; in a static library, a class that
		// nothing refers to would be left out.
		forceLinkType(render::ProgramCompilerWin32::getClassTypeInfo());
		ASSERT_TRUE(game::content::BuiltContent::open(database));
	}

	void TearDown() override
	{
		// The factories were made from the database and the render system, so they go before the
		// database closes and the base fixture shuts down.
		resourceManager->removeAllFactories();
		resourceManager = nullptr;
		database->close();
		RenderFixture::TearDown();
	}

	// gtest constructs a new fixture object for each test, so neither factories nor bound
	// resources carry over from one test to the next.
	Ref<db::Database> database = new db::Database();
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
};

// Turns a GUID into the narrow text gtest's traces take, so that a failure inside a loop names the
// asset it happened on.
std::string text(const Guid& guid)
{
	return core::wideToNative(guid.format());
}

}

// Ids run from 1 to Last without gaps: an id with no stored shader stops the test at the first
// assertion in the loop.
TEST_F(ContentRenderTest, EveryShaderCompilesWithItsTechniques)
{
	resourceManager->addFactory(new render::ShaderFactory(database, m_renderSystem));
	test::LogCapture errors;
	// The order matters below: index 0 is required of every shader, 1 and 2 only of those stored
	// with three techniques.
	const int32_t world[] = { render::getParameterHandle(L"Default"), render::getParameterHandle(L"Depth"), render::getParameterHandle(L"Shadow") };
	for (uint16_t id = 1; id <= ShaderContent::Last; ++id)
	{
		const Guid guid = ShaderContent::guid(ShaderContent::Id(id));
		SCOPED_TRACE(text(guid));
		Ref<render::ShaderResource> stored = database->getObjectReadOnly<render::ShaderResource>(guid);
		ASSERT_TRUE(stored);
		resource::ResourceRef<render::Shader> shader(guid);
		ASSERT_TRUE(resourceManager->bind(shader) && shader.validate());
		EXPECT_TRUE(shader.get()->hasTechnique(world[0]));
		// Surfaces the world renderer draws in every pass have all three techniques.
		if (stored->getTechniques().size() == 3)
		{
			EXPECT_TRUE(shader.get()->hasTechnique(world[1]));
			EXPECT_TRUE(shader.get()->hasTechnique(world[2]));
		}
	}
	// The streamed part is evaluated only when the expectation fails, so front() is not called on
	// an empty list.
	EXPECT_TRUE(errors.lines().empty()) << core::wideToNative(errors.lines().front());
}

// Goes through the roles from 0 to AsShaderCount - 1, so a role added to the enumeration before
// that count is tested without a change here.
TEST_F(ContentRenderTest, MovieRendererShadersAreStoredAndCompile)
{
	resourceManager->addFactory(new render::ShaderFactory(database, m_renderSystem));
	test::LogCapture errors;
	const int32_t defaultTechnique = render::getParameterHandle(L"Default");
	for (int32_t role = 0; role < flash::AsShaderCount; ++role)
	{
		const Guid& guid = flash::getAccShaderGuid(flash::AccShaderRole(role));
		SCOPED_TRACE(text(guid));
		ASSERT_TRUE(guid.isValid());
		Ref<db::Instance> instance = database->getInstance(guid);
		ASSERT_TRUE(instance);
		// A result of 0 means the path starts with this folder; the same text further in, as in
		// "A/System/Flash/x", would give 2 and fail.
		EXPECT_EQ(0u, instance->getPath().find(L"System/Flash/"));
		// Reading the object with its type first tells a wrongly typed instance apart from a
		// shader that fails to bind below.
		EXPECT_TRUE(instance->getObject<render::ShaderResource>());
		resource::ResourceRef<render::Shader> shader(guid);
		ASSERT_TRUE(resourceManager->bind(shader) && shader.validate());
		EXPECT_TRUE(shader.get()->hasTechnique(defaultTechnique));
	}
	EXPECT_TRUE(errors.lines().empty()) << core::wideToNative(errors.lines().front());
}

// Generates the HLSL text from each stored graph and looks for the parameter names in it, so a
// renamed parameter shows up here. No factory or bind is involved.
TEST_F(ContentRenderTest, ShadersDeclareTheParametersTheGameSets)
{
	const struct
	{
		ShaderContent::Id id;
		std::vector<const wchar_t*> parameters;
	} cases[] = {
		{ ShaderContent::Ball, { L"StripeTransform", L"Transparency", L"World", L"View", L"Projection" } },
		{ ShaderContent::Trail, { L"TrailPositions", L"Width", L"View", L"Projection" } },
		{ ShaderContent::MovieScreen, { L"MovieTexture" } },
		{ ShaderContent::Blur, { L"FxBlur", L"SourceTexture" } },
		{ ShaderContent::ShadowMask, { L"ViewToLight", L"ShadowMap", L"Depth", L"ShadowMapSizeAndBias", L"ViewEdgeTopLeft", L"ViewEdgeBottomRight" } },
	};
	for (const auto& c : cases)
	{
		Ref<render::ShaderResource> stored = database->getObjectReadOnly<render::ShaderResource>(ShaderContent::guid(c.id));
		ASSERT_TRUE(stored);
		// Only the first combination of the first technique is looked at, so the listed parameters
		// must occur in that one, and both lists must have an entry.
		const auto* graph = checkedCast<render::ShaderGraph>(stored->getTechniques().front().combinations.front().program.ptr());
		ASSERT_TRUE(graph);
		render::HlslProgram program;
		ASSERT_TRUE(render::Hlsl::generateShader(graph, program));
		// Textures are sampler registers named in the texture maps, the rest constants named in the text.
		std::wstring source = program.getVertexShader() + program.getPixelShader();
		// The leading space keeps a texture name from joining the text before it: "Shadow"
		// followed directly by "Map" would otherwise pass for ShadowMap.
		for (const auto& [name, stage] : program.getPixelTextures())
			source += L" " + name;
		for (const auto& [name, stage] : program.getVertexTextures())
			source += L" " + name;
		for (const wchar_t* parameter : c.parameters)
			EXPECT_NE(std::wstring::npos, source.find(parameter)) << core::wideToNative(parameter) << " in shader " << int(c.id);
	}
}

TEST_F(ContentRenderTest, EveryMeshBindsWithItsParts)
{
	// A static mesh names its shader by GUID, so the shader factory is registered along with the
	// mesh factory.
	resourceManager->addFactory(new render::ShaderFactory(database, m_renderSystem));
	resourceManager->addFactory(new mesh::MeshFactory(database, m_renderSystem));
	test::LogCapture errors;
	for (uint16_t id = 1; id <= MeshContent::Last; ++id)
	{
		const Guid guid = MeshContent::guid(MeshContent::Id(id));
		SCOPED_TRACE(text(guid));
		Ref<db::Instance> instance = database->getInstance(guid);
		ASSERT_TRUE(instance);
		// Checks the stored side, a mesh resource of some kind, while the bind below checks the
		// mesh that is made from it.
		EXPECT_TRUE(instance->getObject<mesh::IMeshResource>());
		resource::ResourceRef<mesh::IMesh> mesh(guid);
		EXPECT_TRUE(resourceManager->bind(mesh) && mesh.validate());
	}
	// The loop asks only for an IMesh; this mesh is bound once more by its concrete type, because
	// it has to be a BlendMesh.
	resource::ResourceRef<mesh::BlendMesh> death(MeshContent::guid(MeshContent::BallDeath));
	EXPECT_TRUE(resourceManager->bind(death) && death.validate());
	EXPECT_TRUE(errors.lines().empty()) << core::wideToNative(errors.lines().front());
}

/* The world renderer draws opaque parts first, grouped by shader, and trusts them to write
 * depth; a part whose technique blends would be painted over by any opaque surface drawn
 * after it. So a static mesh's part is opaque exactly when its technique does not blend.
 */
TEST_F(ContentRenderTest, StaticMeshPartsAreOpaqueExactlyWhenTheirTechniqueDoesNotBlend)
{
	// Counts the parts compared, so that the test cannot pass by skipping every mesh.
	int checked = 0;
	for (uint16_t id = 1; id <= MeshContent::Last; ++id)
	{
		const Guid guid = MeshContent::guid(MeshContent::Id(id));
		SCOPED_TRACE(text(guid));
		Ref<mesh::StaticMeshResource> mesh = database->getObjectReadOnly<mesh::StaticMeshResource>(guid);
		// An id whose object is not a static mesh, such as a blend mesh, gives null and has no
		// parts to compare here.
		if (!mesh)
			continue;
		Ref<render::ShaderResource> shader = database->getObjectReadOnly<render::ShaderResource>(mesh->getShader());
		ASSERT_TRUE(shader);
		// Parts are grouped by world technique, and each part also names the technique of the
		// mesh's shader that draws it; the second name decides about blending.
		for (const auto& [worldTechnique, parts] : mesh->getParts())
		{
			for (const mesh::MeshResourcePart& part : parts)
			{
				SCOPED_TRACE(core::wideToNative(part.shaderTechnique));
				// Two flags are needed because blends stays false both when no output blends and
				// when no output was seen; found tells these cases apart.
				bool blends = false;
				bool found = false;
				for (const render::ShaderResource::Technique& technique : shader->getTechniques())
				{
					if (technique.name != part.shaderTechnique)
						continue;
					for (const render::ShaderResource::Combination& combination : technique.combinations)
					{
						const auto* graph = checkedCast<render::ShaderGraph>(static_cast<const Object*>(combination.program.ptr()));
						ASSERT_TRUE(graph);
						RefArray<render::Node> outputs;
						graph->findNodesOf(render::PixelOutput::getClassTypeInfo(), outputs);
						for (const render::Node* node : outputs)
						{
							found = true;
							// One blending output in any combination is enough: outputs of false,
							// true, false leave blends true, and the part must then not be opaque.
							blends = blends || static_cast<const render::PixelOutput*>(node)->getBlendEnable();
						}
					}
				}
				// A part that names a technique its shader lacks ends up here with found still
				// false, instead of passing as a part that does not blend.
				ASSERT_TRUE(found);
				EXPECT_EQ(!blends, part.opaque);
				++checked;
			}
		}
	}
	EXPECT_GT(checked, 0);
}

namespace
{

// Appends a group's own instances and then descends into its child groups, so a call on the root
// group gathers the whole tree.
void collectInstances(db::Group* group, RefArray<db::Instance>& out)
{
	for (auto it = group->childInstancesBegin(); it != group->childInstancesEnd(); ++it)
		out.push_back(*it);
	for (auto it = group->childGroupsBegin(); it != group->childGroupsEnd(); ++it)
		collectInstances(*it, out);
}

// Reports whether a GUID binds as T. The reference is local and is released on return, so this
// suits assets that need no explicit destroy; scenes are bound separately for that reason.
template <typename T>
bool bindAs(resource::IResourceManager* manager, const Guid& guid)
{
	resource::ResourceRef<T> reference(guid);
	return manager->bind(reference) && reference.validate();
}

}

// Every asset in the database is bound as what it is, through the factories the game registers,
// and nothing writes a failure line; the game's own records (description, dictionary) are read.
TEST_F(ContentRenderTest, EveryInstanceBindsWithoutAFailureLine)
{
	Ref<script::ScriptManagerLua> scriptManager = new script::ScriptManagerLua();
	// Binding a scene builds its entities through this builder, so it needs its entity factories
	// before the first scene is bound.
	Ref<world::EntityBuilder> entityBuilder = new world::EntityBuilder();
	entityBuilder->addFactory(new world::WorldEntityFactory(database));
	entityBuilder->addFactory(new mesh::MeshEntityFactory(resourceManager));
	// The front end's scene holds the menu screen, a game entity.
	entityBuilder->addFactory(new game::EntityFactory(resourceManager, m_renderSystem, nullptr, nullptr, nullptr, nullptr));
	resourceManager->addFactory(new flash::FlashMovieResourceFactory(database));
	resourceManager->addFactory(new sound::SoundFactory(database, nullptr));
	resourceManager->addFactory(new render::ShaderFactory(database, m_renderSystem));
	resourceManager->addFactory(new mesh::MeshFactory(database, m_renderSystem));
	resourceManager->addFactory(new world::PostProcessFactory(database));
	resourceManager->addFactory(new scene::SceneFactory(database, m_renderSystem, entityBuilder, 3));
	resourceManager->addFactory(new script::ScriptContextFactory(database, scriptManager));
	resourceManager->addFactory(new game::LevelSceneDataResourceFactory(database));
	resourceManager->addFactory(new game::VoxaSetResourceFactory(database));

	RefArray<db::Instance> instances;
	collectInstances(database->getRootGroup(), instances);
	// Keeps the loop from passing on an empty or nearly empty database: at least 51 instances must
	// be found.
	ASSERT_GT(instances.size(), 50u);

	test::LogCapture errors;
	// Scenes are destroyed at the end, as the states do: what they hold (the menu screen's renderer) holds the resources.
	std::vector<resource::ResourceRef<scene::Scene>> scenes;
	for (db::Instance* instance : instances)
	{
		const Guid guid = instance->getGuid();
		SCOPED_TRACE(core::wideToNative(instance->getPath()));
		// The type of the stored object picks the branch below, and the same GUID is then bound as
		// the live type that belongs to it.
		Ref<ISerializable> object = instance->getObject();
		ASSERT_TRUE(object);
		// The first matching cast wins. Resource types are bound as what they produce, while
		// settings, level data and voxa sets are bound as the type they are stored as. Whatever
		// matches no branch must be game info or a dictionary, so a new kind of asset fails until
		// it gets a branch.
		if (checkedCast<sound::ISoundResource>(object))
			EXPECT_TRUE(bindAs<sound::Sound>(resourceManager, guid));
		else if (checkedCast<render::ShaderResource>(object))
			EXPECT_TRUE(bindAs<render::Shader>(resourceManager, guid));
		else if (checkedCast<mesh::IMeshResource>(object))
			EXPECT_TRUE(bindAs<mesh::IMesh>(resourceManager, guid));
		else if (checkedCast<scene::SceneResource>(object))
		{
			// The reference goes into the vector first and is bound in place through back(), so
			// the vector keeps the scene until the destroy loop.
			scenes.push_back(resource::ResourceRef<scene::Scene>(guid));
			EXPECT_TRUE(resourceManager->bind(scenes.back()) && scenes.back().validate());
		}
		else if (checkedCast<world::PostProcessSettings>(object))
			EXPECT_TRUE(bindAs<world::PostProcessSettings>(resourceManager, guid));
		else if (checkedCast<script::Script>(object))
			EXPECT_TRUE(bindAs<script::IScriptContext>(resourceManager, guid));
		else if (checkedCast<game::LevelSceneData>(object))
			EXPECT_TRUE(bindAs<game::LevelSceneData>(resourceManager, guid));
		else if (checkedCast<game::VoxaSet>(object))
			EXPECT_TRUE(bindAs<game::VoxaSet>(resourceManager, guid));
		else if (checkedCast<flash::FlashMovieResource>(object))
			EXPECT_TRUE(bindAs<flash::FlashMovie>(resourceManager, guid));
		else
			EXPECT_TRUE(checkedCast<game::StaticGameInfo>(object) || checkedCast<i18n::Dictionary>(object))
				<< "an asset of an unexpected type " << core::wideToNative(instance->getPrimaryTypeName());
	}
	// Each captured line becomes a failure of its own, so one run shows them all and not just the
	// first.
	for (const std::wstring& line : errors.lines())
		ADD_FAILURE() << core::wideToNative(line);
	for (resource::ResourceRef<scene::Scene>& scene : scenes)
	{
		// A scene that did not bind leaves its reference empty, and there is nothing to destroy.
		if (scene.get())
			scene.get()->destroy();
	}
	// Some factories were made from the entity builder and the script manager, locals of this test
	// that are released before TearDown runs, so they are removed here.
	resourceManager->removeAllFactories();
}

// The front end's scene carries the menu movie on its screen and the camera that looks at it; the
// movie on the screen loads the first level with J twice, as the front end feeds it keys.
TEST_F(ContentRenderTest, FrontEndSceneShowsTheMenuMovieOnItsScreen)
{
	// Registers fewer factories than the test above: the front end has to bind with movies,
	// shaders, meshes and post-processing alone.
	Ref<world::EntityBuilder> entityBuilder = new world::EntityBuilder();
	entityBuilder->addFactory(new world::WorldEntityFactory(database));
	entityBuilder->addFactory(new mesh::MeshEntityFactory(resourceManager));
	entityBuilder->addFactory(new game::EntityFactory(resourceManager, m_renderSystem, nullptr, nullptr, nullptr, nullptr));
	resourceManager->addFactory(new flash::FlashMovieResourceFactory(database));
	resourceManager->addFactory(new render::ShaderFactory(database, m_renderSystem));
	resourceManager->addFactory(new mesh::MeshFactory(database, m_renderSystem));
	resourceManager->addFactory(new world::PostProcessFactory(database));
	resourceManager->addFactory(new scene::SceneFactory(database, m_renderSystem, entityBuilder, 3));

	test::LogCapture errors;
	resource::ResourceRef<scene::Scene> frontEnd(guids::frontEndScene());
	ASSERT_TRUE(resourceManager->bind(frontEnd) && frontEnd.validate());
	Ref<world::IEntityManager> entities = frontEnd.get()->getEntityManager();
	ASSERT_TRUE(entities);
	EXPECT_TRUE(entities->getEntity(world::NullEntity::getClassTypeInfo(), L"Camera"));
	// The screen is looked up by type and index, unlike the camera, which must also carry the
	// right name.
	Ref<game::SwfMeshEntity> screen = checkedCast<game::SwfMeshEntity>(entities->getEntity(game::SwfMeshEntity::getClassTypeInfo(), 0u));
	ASSERT_TRUE(screen);
	flash::FlashMoviePlayer* menu = screen->getMoviePlayer();
	ASSERT_TRUE(menu);

	// The scene updates the screen, which plays the movie; the keys go to its player.
	const world::EntityUpdate step(1.0f / 30.0f);
	std::vector<std::wstring> commands;
	// Twelve steps of 1/30 s play 0.4 s of the movie. The keys come before steps 4 and 8, about
	// 0.13 s and 0.27 s in, which leaves four steps to answer each press.
	for (int32_t i = 0; i < 12; ++i)
	{
		if (i == 4 || i == 8)
		{
			// 74 is the key code of J. Down and up are both posted before the update, so a whole
			// press is waiting when the movie advances.
			menu->postKeyDown(74);
			menu->postKeyUp(74);
		}
		screen->update(&step);
		std::wstring command, arguments;
		// One step may issue several commands, so they are drained until none is left. The joining
		// space is added even without arguments, hence the trailing space in "LoadLevel " below.
		while (menu->getFsCommand(command, arguments))
			commands.push_back(command + L" " + arguments);
	}
	// Compares the whole sequence: a missing, extra or reordered command fails.
	EXPECT_EQ((std::vector<std::wstring>{ L"PlayMenuSoundEnter ", L"SetMenuTune 1", L"PlayMenuSoundConfirm ", L"SetGroup 0", L"SetLevel 0", L"LoadLevel " }),
		commands);
	for (const std::wstring& line : errors.lines())
		ADD_FAILURE() << core::wideToNative(line);
	// The test lets go of the screen before the scene is destroyed. The menu pointer came from the
	// screen and is not to be used after this.
	screen = nullptr;
	frontEnd.get()->destroy();
	resourceManager->removeAllFactories();
}
