/*
 * Builds a flock, a cloth, a sound entity and a movie mesh from data held in memory, renders the
 * first two, and separately drives a game context from Lua and from C++. In the first test the
 * entity data names its shader and sound by GUID; the resource manager resolves them through
 * factories that must be filled and added before the builder creates entities. A world context
 * then passes the results to renderers chosen by entity type, one of which just notes what it
 * gets. The second test places blocks in an enabled and a disabled layer and checks which of them
 * the context reaches.
 */
#include <map>
#include "Common/LogCapture.h"
#include "Common/RenderFakes.h"
#include "Core/Settings/Settings.h"
#include "Render/Context/RenderContext.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Resource/IResourceFactory.h"
#include "Resource/ResourceManager.h"
#include "Script/IScriptContext.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Shared/Entity/BoidsEntity.h"
#include "Shared/Entity/BoidsEntityData.h"
#include "Shared/Entity/ClothEntity.h"
#include "Shared/Entity/ClothEntityData.h"
#include "Shared/Entity/EntityFactory.h"
#include "Shared/Entity/EntityRenderer.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Entity/SwfMeshEntityData.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameTypes.h"
#include "Shared/Parameters.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Sound/SoundEntity.h"
#include "Shared/Sound/SoundEntityData.h"
#include "Sound/Sound.h"
#include "Sound/SoundTestObjects.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/NullEntityData.h"
#include "World/IEntityRenderer.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "PlayerTestSupport.h"

namespace game::test
{
namespace
{

//! Serves objects held in memory by GUID, as the database's factories serve stored ones.
template <typename T>
class HeldFactory : public resource::IResourceFactory
{
public:
	// Announces T alone, so one instance serves one resource type and the test needs a separate
	// factory for shaders and for sounds.
	TypeSet getResourceTypes() const override { return { &T::getClassTypeInfo() }; }
	bool isCacheable() const override { return true; }
	// Looks up by GUID and ignores the requested type. An unknown GUID gives null, and repeated
	// requests for a known one give the same shared object, not a copy.
	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		auto it = held.find(guid);
		return it != held.end() ? Ref<Object>(it->second) : nullptr;
	}

	// Filled directly by the test; these references keep the objects alive as long as the factory
	// exists.
	std::map<Guid, Ref<T>> held;
};

// Claims the box mesh type so that boxes reach it, and records them instead of drawing, which lets
// the test count what a render call passed on.
class NotingBoxRenderer : public world::IEntityRenderer
{
public:
	TypeSet getEntityTypes() const override { return TypeSet{ &BoxMeshEntity::getClassTypeInfo() }; }
	void render(world::WorldContext*, world::WorldRenderView*, world::Entity* entity) override { drawn.push_back(entity); }
	void flush(world::WorldContext*, world::WorldRenderView*) override {}

	// Plain pointers that do not keep the entities alive. The list is not cleared between render
	// calls, so counts add up.
	std::vector<world::Entity*> drawn;
};

const Guid c_shader(L"{81111111-2222-3333-4444-555555555555}");
const Guid c_sound(L"{82111111-2222-3333-4444-555555555555}");

}

TEST(DecorationFactoryTest, TheFactoryMakesAndTheRendererDrawsTheDecoration)
{
	registerGameTypes();
	Ref<HeldFactory<render::Shader>> shaders = new HeldFactory<render::Shader>();
	Ref<render::Shader> shader = new render::Shader();
	// The name has to match the technique that the view selects further down, since the cloth is
	// drawn with this shader.
	shader->addTechnique(render::getParameterHandle(L"Default")).combinations.push_back({ 0, new korvane::test::NullProgram() });
	shaders->held[c_shader] = shader;
	Ref<HeldFactory<sound::Sound>> sounds = new HeldFactory<sound::Sound>();
	sounds->held[c_sound] = sound::test::makeConstantSound(44100, 1, 1000, 0.5f);
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
	resourceManager->addFactory(shaders);
	resourceManager->addFactory(sounds);
	Ref<korvane::test::NullRenderSystem> renderSystem = new korvane::test::NullRenderSystem();

	Ref<EntityFactory> factory = new EntityFactory(resourceManager, renderSystem, nullptr, nullptr, nullptr, nullptr);
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	// The flock's visuals are box mesh data, so the builder needs a factory for boxes besides the
	// game's own factory.
	builder->addFactory(new BoxMeshFactory());
	builder->addFactory(factory);

	Ref<BoidsEntityData> boidsData = new BoidsEntityData();
	Ref<BoxMeshEntityData> box = new BoxMeshEntityData();
	box->composite = false;
	boidsData->m_boidEntityData = box;
	boidsData->m_boidCount = 3;
	Ref<ClothEntityData> clothData = new ClothEntityData();
	clothData->m_shader = c_shader;
	clothData->m_resolutionX = 3;
	clothData->m_resolutionY = 3;
	Ref<SoundEntityData> soundData = new SoundEntityData();
	soundData->m_sound = c_sound;
	Ref<SwfMeshEntityData> swfMeshData = new SwfMeshEntityData();
	swfMeshData->m_meshEntityData = box;

	korvane::test::LogCapture errors;
	// The create calls are bracketed by begin and end; the references taken here keep the entities
	// for the rendering part.
	builder->begin(nullptr);
	Ref<BoidsEntity> boids = checkedCast<BoidsEntity>(builder->create(boidsData));
	Ref<ClothEntity> cloth = checkedCast<ClothEntity>(builder->create(clothData));
	Ref<SoundEntity> soundEntity = checkedCast<SoundEntity>(builder->create(soundData));
	Ref<world::Entity> swfMesh = builder->create(swfMeshData);
	builder->end();
	ASSERT_TRUE(boids);
	EXPECT_EQ(3u, boids->getBoidEntities().size());
	ASSERT_TRUE(cloth);
	EXPECT_TRUE(cloth->getVertexBuffer());
	EXPECT_TRUE(soundEntity);
	// Without a movie, or the accelerated display renderer, no movie-textured mesh is made.
	EXPECT_FALSE(swfMesh);

	// The game's renderer draws the flock's visuals and queues the cloth.
	Ref<NotingBoxRenderer> boxes = new NotingBoxRenderer();
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(new EntityRenderer());
	renderers->add(boxes);
	Ref<world::WorldContext> worldContext = new world::WorldContext(nullptr, renderers);
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	view->setTechnique(render::getParameterHandle(L"Default"));
	worldContext->render(view, boids);
	// One box for each boid: m_boidCount is 3, and the flock passes its visuals on to the renderer
	// that claims their type.
	EXPECT_EQ(3u, boxes->drawn.size());
	worldContext->render(view, cloth);
	// The boxes were noted rather than queued, so the single opaque block comes from the cloth.
	EXPECT_EQ(1u, worldContext->getRenderContext()->getQueuedCount(render::RqOpaque));

	boids->destroy();
	cloth->destroy();
}

TEST(DecorationFactoryTest, TheContextKnowsTheLevelsParametersAndLayers)
{
	Ref<Parameters> parameters = new Parameters();
	Ref<world::LayerEntity> decor = new world::LayerEntity(L"Decor");
	Ref<world::LayerEntity> switches = new world::LayerEntity(L"Switches");
	// Only this layer is enabled explicitly. Decor stays as constructed, and the checks below
	// expect its block to be left out.
	switches->setEnabled(true);
	// Makes a block of the given kind at (0, 0, z), without a script or other services; the
	// differing z values keep the blocks apart.
	auto block = [](int32_t kind, float z) {
		Ref<VoxaEntity> made = new VoxaEntity(resource::ResourceRef<script::IScriptContext>(), nullptr, nullptr, nullptr, nullptr, false, 1.0f, kind);
		made->setTransform(Transform(Vector4(0.0f, 0.0f, z, 0.0f), Quaternion::identity()));
		return made;
	};
	Ref<VoxaEntity> plain = block(VoxaEntity::VeNormal, 0.0f);
	Ref<VoxaEntity> from = block(VoxaEntity::VeTransporterBlock, 1.0f);
	Ref<VoxaEntity> to = block(VoxaEntity::VeTransporterBlock, 2.0f);
	Ref<VoxaEntity> hidden = block(VoxaEntity::VeTransporterBlock, 3.0f);
	switches->addEntity(plain);
	switches->addEntity(from);
	switches->addEntity(to);
	decor->addEntity(hidden);
	RefArray<world::LayerEntity> layers;
	layers.push_back(decor);
	layers.push_back(switches);
	// The context gets the same parameters object that the test holds, so values written from the
	// script can be read back on either side.
	Ref<GameContext> context = new GameContext(nullptr, nullptr, parameters, nullptr, nullptr, nullptr, Guid(), layers);

	// Parameters by name: absent reads 0, add adds to what is there.
	Ref<script::ScriptManagerLua> scriptManager = new script::ScriptManagerLua();
	registerGameContextClass(scriptManager);
	Ref<script::IScriptContext> script = scriptManager->createContext();
	// Running the script text only defines the function; its calls on the context happen in
	// executeFunction below.
	ASSERT_TRUE(script->executeScript(LR"(
function run(context)
	context:addParameter("x", 3)
	context:addParameter("x", 3)
	context:setParameter("SCORE", 120)
	return context:getParameter("never") == 0 and context:getGamemodeEntity("Nowhere") == nil and context:getLevelEntity() == nil
end
)", false, nullptr));
	const script::Any argument(context.ptr());
	EXPECT_TRUE(script->executeFunction(L"run", 1, &argument).getBoolean());
	// Traced from nothing: an absent "x" counts as 0, the first add makes 3 and the second makes
	// 6.
	EXPECT_EQ(6, parameters->get(L"x"));
	EXPECT_EQ(120, context->getParameter(L"SCORE"));
	EXPECT_EQ(switches, context->getGamemodeEntity(L"Switches"));

	// Only enabled layers count: the switch flips the blocks in them.
	RefArray<GameEntity> entities;
	context->getGameEntities(entities);
	// The three are plain, from and to; hidden lies in the layer that is not enabled.
	EXPECT_EQ(3u, entities.size());
	// This flips a state rather than setting one: the blocks start switched on, as the untouched
	// hidden block still shows afterwards, and one call turns the enabled layer's blocks off.
	context->switchAllOnOff();
	EXPECT_FALSE(plain->isSwitchedOn());
	EXPECT_FALSE(to->isSwitchedOn());
	EXPECT_TRUE(hidden->isSwitchedOn());
	context->destroy();
	// The test destroys the blocks itself, after the context; the references above keep these
	// plain pointers valid during the loop.
	for (VoxaEntity* made : { plain.ptr(), from.ptr(), to.ptr(), hidden.ptr() })
		made->destroy();
}

}
