/*
 * Keeps the plants' vertices in system memory, lets jobs rewrite parts of them between frames and
 * passes finished copies to the render thread. An update waits for the previous jobs, snapshots
 * the last rendered view and the ground into one input, and starts the next jobs. Render waits for
 * those jobs, stores its own view for the next update, publishes changed vertices and queues the
 * upload and the draw. The main thread and the jobs share the working vertices, while the render
 * thread reads the published copy under a mutex.
 */
#include <algorithm>
#include <cstring>
#include <limits>
#include "Core/Thread/Functor.h"
#include "Core/Thread/JobManager.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/ParameterHandle.h"
#include "Resource/IResourceManager.h"
#include "Terrain/UndergrowthEntity.h"
#include "World/WorldRenderView.h"

namespace korvane::terrain
{

//! Places the four cells of one job.
class UndergrowthPlaceJob final : public Functor
{
public:
	UndergrowthPlaceJob(UndergrowthEntity* entity, uint32_t job) : m_entity(entity), m_job(job) {}

	void operator()() override { m_entity->place(m_job); }

private:
	UndergrowthEntity* m_entity;
	uint32_t m_job;
};

/*! Copies the published vertices into the vertex buffer on the render thread. Queued first in the
 * opaque queue (no shader, the lowest distance), so it runs before any draw of the frame.
 */
class UndergrowthEntity::UploadBlock : public render::RenderBlock
{
public:
	UndergrowthEntity* entity = nullptr;

	void render(render::IRenderView*) const override { entity->upload(); }
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.terrain.UndergrowthEntity", UndergrowthEntity, world::Entity)

UndergrowthEntity::UndergrowthEntity(resource::IResourceManager*, const resource::ResourceRef<Heightfield>& heightfield,
	const resource::ResourceRef<MaterialMask>& materialMask, const Settings& settings, render::VertexBuffer* vertexBuffer,
	render::IndexBuffer* indexBuffer, const render::Primitives& primitives, const resource::ResourceRef<render::Shader>& shader)
:	m_heightfield(heightfield)
,	m_materialMask(materialMask)
,	m_settings(settings)
,	m_vertexBuffer(vertexBuffer)
,	m_indexBuffer(indexBuffer)
,	m_primitives(primitives)
,	m_shader(shader)
,	m_random(5489)
,	m_handleMaxRadius(render::getParameterHandle(L"MaxRadius"))
{
	// Seeds are drawn in job order, so job i gets the i-th number and its sequence is the same in
	// each run.
	for (uint32_t i = 0; i < JobCount; ++i)
	{
		m_jobSeeds[i] = m_random.next();
		m_jobRandoms[i] = Random(m_jobSeeds[i]);
	}

	const uint32_t density = uint32_t(std::max(settings.density, 0));
	const uint32_t plantsPerCell = density / CellCount;
	const float far = std::numeric_limits<float>::max();
	// Centres start at the largest float, far from any ground, until a placement succeeds. With a
	// density of 1000 a cell gets 1000 / 16 = 62 plants and cell i starts at vertex i * 496; the 8
	// plants left over belong to no cell.
	for (uint32_t i = 0; i < CellCount; ++i)
		m_cells[i] = { Vector4(far, far, far, 1.0f), i * plantsPerCell * UndergrowthPlacement::VerticesPerPlant, plantsPerCell };

	// A placeholder for updates that come before the first render has stored a real frustum.
	m_frustum.buildPerspective(0.0f, 1.0f, 0.0f, 0.0f);
	// The eight vertices of an unwritten plant are identical, so its triangles have no area.
	m_vertices.assign(size_t(density) * UndergrowthPlacement::VerticesPerPlant * UndergrowthPlacement::VertexSize, 0);
}

UndergrowthEntity::~UndergrowthEntity()
{
	// The jobs hold a plain pointer to this entity and write into its members, so they must end
	// before those are destroyed.
	waitJobs();
}

void UndergrowthEntity::waitJobs()
{
	if (!m_jobsRunning)
		return;
	for (uint32_t i = 0; i < JobCount; ++i)
	{
		m_jobs[i].wait();
		// Accumulated rather than assigned: when several updates pass without a render, an earlier
		// move must still lead to an upload.
		m_verticesChanged = m_verticesChanged || m_jobMoved[i];
	}
	// Released after the last wait, because the jobs reach both resources through the plain
	// pointers in m_input.
	m_jobHeightfield = nullptr;
	m_jobMask = nullptr;
	m_jobsRunning = false;
}

void UndergrowthEntity::update(const world::EntityUpdate*)
{
	if (!m_heightfield.validate() || !m_materialMask.validate())
		return;
	// The input, the moved flags and the references below are in use by running jobs, so nothing
	// may be overwritten before this wait.
	waitJobs();

	// Cells are placed at most spreadDistance ahead, so the test frustum ends there: a near plane
	// of 1 and a spread of 30 give a far plane of 31.
	m_frustum.setFarZ(m_frustum.getNearZ() + m_settings.spreadDistance);
	m_jobHeightfield = m_heightfield.get();
	m_jobMask = m_materialMask.get();
	m_input = { m_jobHeightfield, m_jobMask, m_view, m_frustum, { m_settings.spreadDistance, m_settings.cellRadius, m_settings.plantScale } };

	m_jobsRunning = true;
	for (uint32_t i = 0; i < JobCount; ++i)
	{
		// Cleared before the job is added, since the job may write its result at once.
		m_jobMoved[i] = false;
		m_jobs[i] = new UndergrowthPlaceJob(this, i);
		// Without a functor from the pool the job's cells are placed here.
		if (m_jobs[i].getFunctor())
			JobManager::getInstance().add(m_jobs[i]);
		else
			place(i);
	}
}

void UndergrowthEntity::place(uint32_t job)
{
	// Job 2 takes cells 8 to 11. The jobs need no lock among themselves, because each has its own
	// cells, vertex ranges, generator and moved flag.
	const uint32_t first = job * (CellCount / JobCount);
	const uint32_t vertexCount = uint32_t(m_vertices.size() / UndergrowthPlacement::VertexSize);
	m_jobMoved[job] = UndergrowthPlacement::placeCells(m_input, m_cells, first, first + CellCount / JobCount, m_jobRandoms[job],
		m_vertices.data(), vertexCount);
}

void UndergrowthEntity::upload()
{
	std::lock_guard<std::mutex> lock(m_uploadLock);
	// When two upload blocks are queued before the first runs, that one copies the newest vertices
	// and the second finds nothing pending.
	if (!m_uploadPending)
		return;
	void* data = m_vertexBuffer->lock();
	if (!data)
		return;
	std::memcpy(data, m_published.data(), std::min<size_t>(m_published.size(), m_vertexBuffer->getBufferSize()));
	m_vertexBuffer->unlock();
	m_uploadPending = false;
}

void UndergrowthEntity::render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView)
{
	waitJobs();
	// Stored ahead of the early return, so the next update tests cells against this view even when
	// nothing is drawn.
	m_view = worldRenderView->getView();
	m_frustum = worldRenderView->getViewFrustum();

	if (!m_heightfield.validate() || !m_shader.validate() || !m_shader.get()->hasTechnique(worldRenderView->getTechnique()))
		return;

	// New vertices, or a buffer that lost (or never had) its content, go up ahead of the draws.
	bool contentLost = false;
	{
		// While an upload is pending, a buffer without valid content is expected and does not
		// count as lost.
		std::lock_guard<std::mutex> lock(m_uploadLock);
		contentLost = !m_uploadPending && !m_vertexBuffer->isContentValid();
	}
	if (m_verticesChanged || contentLost)
	{
		if (auto* upload = renderContext->allocBlock<UploadBlock>())
		{
			{
				std::lock_guard<std::mutex> lock(m_uploadLock);
				// A copy rather than a swap: cells that stay in view are not rewritten, so
				// m_vertices must keep their plants while the render thread reads m_published.
				m_published = m_vertices;
				m_uploadPending = true;
			}
			// Cleared only once a block was had; without one, the flag stays set and the next
			// render tries again.
			m_verticesChanged = false;
			upload->entity = this;
			upload->distance = -std::numeric_limits<float>::max();
			renderContext->draw(render::RqOpaque, upload);
		}
	}

	auto* block = renderContext->allocBlock<render::SimpleRenderBlock>();
	auto* programParams = renderContext->allocBlock<render::ProgramParameters>();
	if (!block || !programParams)
		return;
	block->distance = 0.0f;
	block->shader = m_shader.get();
	block->programParams = programParams;
	block->indexBuffer = m_indexBuffer;
	block->vertexBuffer = m_vertexBuffer;
	// The block points at a member of this entity, so the entity must outlive the queued block.
	block->primitives = &m_primitives;

	programParams->beginParameters(renderContext);
	programParams->setTechnique(worldRenderView->getTechnique());
	worldRenderView->setProgramParameters(programParams);
	// The furthest a centre is placed ahead plus the furthest a plant is offset from it along an
	// axis: 30 + 20 = 50 with the default settings.
	programParams->setFloatParameter(m_handleMaxRadius, m_settings.spreadDistance + m_settings.cellRadius);
	programParams->endParameters(renderContext);
	renderContext->draw(render::RqAlphaBlend, block);
}

}
