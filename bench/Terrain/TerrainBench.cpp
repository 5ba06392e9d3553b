/*
 * Measures terrain rendering on the CPU, both as a whole flight and as single surface bakes. Setup
 * builds a synthetic heightfield, a material texture and two shaders, and hands the heightfield
 * and shaders to the resource manager through an in-memory factory, so that the entity data can
 * name them by GUID. Both benchmarks take that Setup from bench::sharedSetup and place their
 * camera with placeCamera. FlyOver goes through the terrain entity, while SurfaceBake calls a
 * surface cache directly; both flush their render context after drawing what was queued in it.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include "Common/ColorTriangles.h"
#include "Common/SharedSetup.h"
#include "Render/Context/RenderContext.h"
#include "Render/IProgramCompiler.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/TextureLinker.h"
#include "Resource/IResourceFactory.h"
#include "Resource/ResourceManager.h"
#include "Terrain/Heightfield.h"
#include "Terrain/HeightfieldFactory.h"
#include "Terrain/TerrainEntity.h"
#include "Terrain/TerrainEntityData.h"
#include "Terrain/TerrainSurface.h"
#include "Terrain/TerrainSurfaceCache.h"
#include "Terrain/TerrainShaders.h"
#include "World/WorldRenderView.h"

using namespace korvane;
using namespace korvane::terrain;

namespace
{

/* A 1024² heightfield (patches of 17 samples: 60 × 60 patches over a 4096-unit box) flown over
 * for 600 frames at 1280 × 720: the camera runs along z at 150 units, looking ahead and down, far
 * plane 2000. FlyOver times, per frame, the terrain's build (culling, sorting, levels, the surface
 * cache, blocks and parameters: CPU work outside the rasteriser) apart from drawing the frame on
 * llvmpipe; SurfaceBake times one surface miss (block built, baked, presented) per level.
 */
constexpr int32_t Width = 1280;
constexpr int32_t Height = 720;
const char* const MaterialGuid = "{6E0D1C2B-3A49-4F58-8E67-7D8C9BAA0B1C}";

//! Serves objects made here under GUIDs of their own, whatever the type asked for.
class ObjectFactory : public resource::IResourceFactory
{
public:
	const TypeInfo& getTypeInfo() const override { return resource::IResourceFactory::getClassTypeInfo(); }
	TypeSet getResourceTypes() const override { return { &Heightfield::getClassTypeInfo(), &render::Shader::getClassTypeInfo() }; }
	bool isCacheable() const override { return true; }

	// Looks up by GUID alone and ignores the requested type, so the caller must ask for the type
	// that was added. An unknown GUID gives null.
	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		auto it = objects.find(guid);
		return it != objects.end() ? it->second : nullptr;
	}

	// Stores the object under a freshly made GUID and returns that GUID for use in a resource
	// reference. The map holds a Ref, so the object lives at least as long as its entry.
	Guid add(Object* object)
	{
		Guid guid;
		guid.create();
		objects[guid] = object;
		return guid;
	}

	std::map<Guid, Ref<Object>> objects;
};

struct Setup
{
	bench::Device device;
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
	Ref<ObjectFactory> objects = new ObjectFactory();
	Ref<TerrainEntity> terrain;
	Ref<TerrainSurface> surface;
	Ref<render::ISimpleTexture> materials;
	Ref<Heightfield> heightfield;

	Ref<render::Shader> compileShader(const render::ShaderGraph* graph)
	{
		Ref<render::IProgramCompiler> compiler = device.system->createProgramCompiler();
		// A missing compiler, a null graph or a failed compile all end in a null program, so the
		// one test below covers every step.
		Ref<render::ProgramResource> resource = compiler && graph ? compiler->compile(graph, 4, false, nullptr) : nullptr;
		Ref<render::IProgram> program = resource ? device.system->createProgram(resource) : nullptr;
		if (!program)
			return nullptr;
		Ref<render::Shader> shader = new render::Shader();
		// The technique name has to match the one placeCamera sets on the view.
		shader->addTechnique(render::getParameterHandle(L"Default")).combinations.push_back({ 0, program });
		return shader;
	}

	bool create()
	{
		if (!device.create(Width, Height))
			return false;
		// Registered before the terrain is created, because the entity data below carries only
		// GUIDs that this factory can resolve.
		resourceManager->addFactory(objects);

		heightfield = new Heightfield(HeightfieldResource(1024, Vector4(4096.0f, 400.0f, 4096.0f, 0.0f), 17, 1));
		// The product of sine and cosine stays within -1 to 1, so heights run from 16768 to 48768
		// at most and fit in 16 bits without wrapping.
		for (uint32_t z = 0; z < 1024; ++z)
			for (uint32_t x = 0; x < 1024; ++x)
				heightfield->getHeights()[z * 1024 + x] = uint16_t(32768 + 16000 * std::sin(float(x) * 0.02f) * std::cos(float(z) * 0.015f));
		HeightfieldFactory::createTextures(device.system, heightfield);

		// 16 × 16 material cells in three colours.
		std::vector<uint8_t> texels;
		for (uint32_t i = 0; i < 256; ++i)
		{
			// Column plus twice the row, modulo 3, so neighbouring cells differ along both axes.
			// Cell 17 is column 1, row 1: (1 + 2) % 3 = 0, which gives the colour (40, 60, 160).
			const uint8_t m = uint8_t((i % 16 + 2 * (i / 16)) % 3);
			texels.insert(texels.end(), { uint8_t(m == 1 ? 200 : 40), uint8_t(m == 2 ? 180 : 60), uint8_t(m == 0 ? 160 : 30), 255 });
		}
		render::SimpleTextureCreateDesc desc;
		desc.width = 16;
		desc.height = 16;
		desc.mipCount = 1;
		desc.format = render::TfR8G8B8A8;
		desc.immutable = true;
		// The row pitch is 64 bytes, 16 texels of 4 bytes. The description points into texels,
		// which must stay alive and unchanged until the texture is created.
		desc.initialData[0] = { texels.data(), 64, 0 };
		materials = device.system->createSimpleTexture(desc);

		Ref<render::Shader> surfaceShader = compileShader(terrain::test::surfaceGraph(MaterialGuid));
		Ref<render::Shader> patchShader = compileShader(terrain::test::patchGraph());
		if (!materials || !surfaceShader || !patchShader)
			return false;
		Guid materialGuid;
		// The same GUID string went into the surface graph, so the parameter name derived from it
		// here is the one to bind the material texture to. Widening character by character works
		// because the string is plain ASCII.
		materialGuid.create(std::wstring(MaterialGuid, MaterialGuid + std::strlen(MaterialGuid)));
		surfaceShader->setTextureParameter(render::getParameterNameFromGuid(materialGuid), resource::ResourceRef<render::ITexture>(materials.ptr()));

		surface = new TerrainSurface();
		surface->getLayers().push_back(resource::ResourceRef<render::Shader>(objects->add(surfaceShader)));
		Ref<TerrainEntityData> data = new TerrainEntityData();
		data->setHeightfield(objects->add(heightfield));
		data->setShader(objects->add(patchShader));
		data->setSurface(surface);
		terrain = new TerrainEntity();
		return terrain->create(resourceManager, device.system, data);
	}
};

// A camera at (x, y, z) looking along +z, pitched down by `pitch`, with a perspective projection.
void placeCamera(world::WorldRenderView* view, const Vector4& eye, float pitch)
{
	// With a pitch of 0.25 rad, forward is about (0, -0.247, 0.969): down and ahead. The last four
	// matrix arguments are minus the eye's dot product with each axis, which moves the eye to the
	// origin.
	const float s = std::sin(pitch), c = std::cos(pitch);
	const Vector4 right(1.0f, 0.0f, 0.0f, 0.0f), up(0.0f, c, s, 0.0f), forward(0.0f, -s, c, 0.0f);
	const Matrix44 viewMatrix(right.x, up.x, forward.x, 0.0f, right.y, up.y, forward.y, 0.0f, right.z, up.z, forward.z, 0.0f, -dot3(eye, right),
		-dot3(eye, up), -dot3(eye, forward), 1.0f);
	const float fov = 1.0f, aspect = float(Width) / float(Height), nearZ = 1.0f, farZ = 2000.0f;
	// The field of view is vertical, and the horizontal scale is divided by the aspect. Depth
	// after the divide is q * (z - near) / z, so z = 1 gives 0 and z = 2000 gives 1.
	const float ys = 1.0f / std::tan(fov / 2.0f), xs = ys / aspect, q = farZ / (farZ - nearZ);
	const Matrix44 projection(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -q * nearZ, 0);
	// Built from the same angle, aspect and planes as the projection, so that culling agrees with
	// what is drawn. Change them together.
	Frustum frustum;
	frustum.buildPerspective(fov, aspect, nearZ, farZ);
	view->setView(viewMatrix);
	view->setProjection(projection);
	view->setCullFrustum(frustum);
	view->setViewFrustum(frustum);
	view->setEyePosition(eye);
	view->setViewSize(float(Width), float(Height));
	view->setTechnique(render::getParameterHandle(L"Default"));
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
	return std::chrono::duration<double>(d).count();
}

void FlyOver(benchmark::State& state)
{
	Setup* setup = bench::sharedSetup<Setup>(state);
	if (!setup)
		return;
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	Ref<render::RenderContext> context = new render::RenderContext(16 * 1024 * 1024);
	for (auto _ : state)
	{
		double build = 0.0, draw = 0.0;
		uint64_t blocks = 0;
		for (int frame = 0; frame < 600; ++frame)
		{
			// Over frames 0 to 599 z goes from -1800 to 1794, inside the box's -2048 to 2048,
			// while x sways by up to 200 units to either side.
			placeCamera(view, Vector4(200.0f * std::sin(frame * 0.01f), 150.0f, -1800.0f + 6.0f * frame, 1.0f), 0.25f);
			const Clock::time_point t0 = Clock::now();
			setup->terrain->render(context, view);
			const Clock::time_point t1 = Clock::now();
			// Counted before the context is rendered and flushed, while the frame's blocks are
			// still queued.
			blocks += context->getQueuedCount(render::RqOpaque);
			setup->device.view->begin();
			const render::Color4f sky{ 0.5f, 0.6f, 0.8f, 1.0f };
			setup->device.view->clear(render::ClearColor | render::ClearDepth, &sky, 1.0f, 0);
			context->render(setup->device.view, render::RqOpaque);
			setup->device.view->end();
			setup->device.view->present();
			// Flushed before t2 is taken, so its cost counts as drawing and not as building.
			context->flush();
			const Clock::time_point t2 = Clock::now();
			build += seconds(t1 - t0);
			draw += seconds(t2 - t1);
		}
		// Only the two measured spans are reported; placing the camera is left out.
		state.SetIterationTime(build + draw);
		state.counters["build_ms_per_frame"] = build / 600.0 * 1000.0;
		state.counters["draw_ms_per_frame"] = draw / 600.0 * 1000.0;
		state.counters["patches_per_frame"] = double(blocks) / 600.0;
	}
	TerrainSurfaceCache* cache = setup->terrain->getSurfaceCache();
	for (int32_t level = 0; level < 4; ++level)
		state.counters["pool" + std::to_string(level)] = cache->getPoolSize(level);
}

// One miss each iteration: the patch's level toggles between `level` and its neighbour, so every
// get builds a bake block, which is drawn and presented.
void SurfaceBake(benchmark::State& state)
{
	Setup* setup = bench::sharedSetup<Setup>(state);
	if (!setup)
		return;
	const int32_t level = int32_t(state.range(0));
	// Levels 0, 1 and 2 pair with the next one up, and 3 pairs with 2 to stay within 0 to 3. The
	// time for argument 0 is therefore an even mix of levels 0 and 1.
	const int32_t other = level == 3 ? 2 : level + 1;
	// A cache of its own, so what FlyOver left in the terrain entity's cache has no influence
	// here.
	Ref<TerrainSurfaceCache> cache = new TerrainSurfaceCache();
	cache->create(setup->resourceManager, setup->device.system);
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	placeCamera(view, Vector4(0.0f, 150.0f, 0.0f, 1.0f), 0.25f);
	Ref<render::RenderContext> context = new render::RenderContext(1024 * 1024);
	const Vector4 extent(4096.0f / 60.0f, 400.0f, 4096.0f / 60.0f, 0.0f);
	int64_t iteration = 0;
	for (auto _ : state)
	{
		// Cleared every iteration, so a get that queues no bake is seen as null below and ends the
		// run instead of timing a cache hit.
		render::RenderBlock* block = nullptr;
		Ref<render::ITexture> texture;
		const int32_t l = (iteration++ % 2) ? other : level;
		// The patch origin works out to x = -2048 + 30 * 68.27 = 0 and z = 0, the middle of the
		// box and straight below the camera.
		cache->get(view, context, setup->surface, setup->heightfield->getHeightTexture(), Vector4(-2048.0f, -200.0f, -2048.0f, 0.0f),
			Vector4(4096.0f, 400.0f, 4096.0f, 0.0f), Vector4(-2048.0f + 30.0f * extent.x, -200.0f, 0.0f, 1.0f), extent, l, 0, block, texture);
		if (!block)
		{
			state.SkipWithError("no bake block");
			break;
		}
		setup->device.view->begin();
		block->render(setup->device.view);
		setup->device.view->end();
		setup->device.view->present();
		context->flush();
	}
	cache->destroy();
}

}

// Manual time is needed because FlyOver sets its own iteration time. One iteration is already 600
// frames, and the counters are overwritten on each iteration.
BENCHMARK(FlyOver)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SurfaceBake)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
