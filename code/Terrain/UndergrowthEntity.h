#pragma once

#include <cstdint>
#include <mutex>
#include <vector>
#include "Core/Math/Frustum.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Random.h"
#include "Core/Ref.h"
#include "Core/Thread/Job.h"
#include "Render/IndexBuffer.h"
#include "Render/Resource/Shader.h"
#include "Render/Types.h"
#include "Render/VertexBuffer.h"
#include "Resource/ResourceRef.h"
#include "Terrain/Heightfield.h"
#include "Terrain/MaterialMask.h"
#include "Terrain/UndergrowthPlacement.h"
#include "World/Entity/Entity.h"

namespace korvane::render
{
class RenderContext;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{
class WorldRenderView;
}

namespace korvane::terrain
{

/*! Grass-like plants around the camera in 16 cells. Each update re-places, in four jobs of four
 * cells, the cells that the last rendered view no longer holds; render waits for the jobs and
 * queues one block for all plants in the alpha-blend queue.
 *
 * The jobs write a copy of the vertices in system memory, each drawing from a generator of its
 * own (seeded in turn from the entity's), so the result does not depend on how the jobs are
 * scheduled. Render publishes the copy and queues a block that uploads it to the vertex buffer on
 * the render thread ahead of the frame's draws: the buffer is never locked across frames.
 */
class UndergrowthEntity : public world::Entity
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t CellCount = 16;
	static constexpr uint32_t JobCount = 4;

	struct Settings
	{
		int32_t density;
		float spreadDistance;
		float cellRadius;
		float plantScale;
	};

	UndergrowthEntity(resource::IResourceManager* resourceManager, const resource::ResourceRef<Heightfield>& heightfield,
		const resource::ResourceRef<MaterialMask>& materialMask, const Settings& settings, render::VertexBuffer* vertexBuffer,
		render::IndexBuffer* indexBuffer, const render::Primitives& primitives, const resource::ResourceRef<render::Shader>& shader);

	~UndergrowthEntity() override;

	//! Starts the placement jobs; the delta time is not used.
	void update(const world::EntityUpdate* update) override;

	void render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView);

	//! Waits for the placement jobs, when they run.
	void waitJobs();

	//! The seed of job i's generator, drawn from the entity's generator (seed 5489) at construction.
	uint32_t getJobSeed(uint32_t job) const { return m_jobSeeds[job]; }

	//! The vertices as the jobs last wrote them (wait for the jobs first).
	const std::vector<uint8_t>& getVertices() const { return m_vertices; }

	const UndergrowthPlacement::Cell* getCells() const { return m_cells; }

	render::VertexBuffer* getVertexBuffer() const { return m_vertexBuffer; }

	render::IndexBuffer* getIndexBuffer() const { return m_indexBuffer; }

	const render::Primitives& getPrimitives() const { return m_primitives; }

private:
	class UploadBlock;

	resource::ResourceRef<Heightfield> m_heightfield;
	resource::ResourceRef<MaterialMask> m_materialMask;
	Settings m_settings;
	Ref<render::VertexBuffer> m_vertexBuffer;
	Ref<render::IndexBuffer> m_indexBuffer;
	render::Primitives m_primitives;
	resource::ResourceRef<render::Shader> m_shader;
	Random m_random;
	uint32_t m_jobSeeds[JobCount];
	Random m_jobRandoms[JobCount];
	UndergrowthPlacement::Cell m_cells[CellCount];
	Matrix44 m_view;
	Frustum m_frustum;

	// What the running jobs read; set before they start, not changed until they are waited for.
	UndergrowthPlacement::Input m_input;
	Ref<Heightfield> m_jobHeightfield;
	Ref<MaterialMask> m_jobMask;
	Job m_jobs[JobCount];
	bool m_jobMoved[JobCount] = { false, false, false, false };
	bool m_jobsRunning = false;

	// Written by the jobs, read by the main thread after waiting; zero where no plant was written.
	std::vector<uint8_t> m_vertices;
	bool m_verticesChanged = true;

	// Guards the published copy and its pending flag, which the upload block reads on the render thread.
	std::mutex m_uploadLock;
	std::vector<uint8_t> m_published;
	bool m_uploadPending = false;

	int32_t m_handleMaxRadius;

	void place(uint32_t job);

	void upload();

	friend class UndergrowthPlaceJob;
};

}
