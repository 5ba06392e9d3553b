/*
 * Draws a cloud of particles as a stack of depth slices, each a flat image of the particles whose
 * centres lie in it. render divides the box's view-space depth into slices, queues a block that
 * clears and fills the target of each stale slice it shows, then queues a quad that blends the
 * image into the scene. Images are reused until refreshDue finds that the camera has moved or
 * turned enough, or that enough frames have passed. Fills and quads share one render queue, so
 * their sort distances must keep the fills first. create has to succeed before render, as it makes
 * the buffers and targets.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include "Core/Log/Log.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/ParameterHandle.h"
#include "Weather/CloudEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/WorldRenderView.h"

namespace korvane::weather
{
namespace
{

// Two floats for the corner and one for the quad's number, 8 + 4 bytes; it must agree with the
// vertex elements in create.
constexpr uint32_t QuadVertexSize = 12;
constexpr float Pi = 3.1415927f;

struct Handles
{
	int32_t techniqueDefault = render::getParameterHandle(L"Default");
	int32_t view = render::getParameterHandle(L"View");
	int32_t sliceDistance = render::getParameterHandle(L"SliceDistance");
	int32_t particlePosition = render::getParameterHandle(L"ParticlePosition");
	int32_t particleRotation = render::getParameterHandle(L"ParticleRotation");
	int32_t particleTexture = render::getParameterHandle(L"ParticleTexture");
};

const Handles& handles()
{
	// A function-local static, so the handles are looked up once, at the first call, and not
	// during static initialisation.
	static const Handles s_handles;
	return s_handles;
}

/*! Clears one impostor target and draws the particle batches into it, all in one block so that
 * nothing else queued can fall between the target's begin and end.
 */
class ImpostorFillBlock : public render::RenderBlock
{
public:
	render::RenderTargetSet* renderTargetSet = nullptr;
	render::IndexBuffer* indexBuffer = nullptr;
	render::VertexBuffer* vertexBuffer = nullptr;
	//! One parameter list per batch, in the frame heap; every batch but the last is full.
	render::ProgramParameters** batches = nullptr;
	uint32_t batchCount = 0;
	uint32_t particleCount = 0;

	void render(render::IRenderView* renderView) const override
	{
		// When the target cannot be begun, nothing is drawn and end must not be called.
		if (!renderView->begin(renderTargetSet, 0, false))
			return;
		const render::Color4f transparent{ 0.0f, 0.0f, 0.0f, 0.0f };
		renderView->clear(render::ClearColor, &transparent, 1.0f, 0);
		// Without a shader the batches are skipped, but the target has still been cleared.
		for (uint32_t i = 0; i < batchCount && shader; ++i)
		{
			// For BatchSize + 1 particles, batch 0 draws BatchSize quads and batch 1 draws the one
			// left over.
			const uint32_t quads = std::min(particleCount - i * CloudEntity::BatchSize, CloudEntity::BatchSize);
			batches[i]->fixup(shader);
			renderView->setIndexBuffer(indexBuffer);
			renderView->setVertexBuffer(vertexBuffer);
			shader->draw(renderView, render::Primitives{ render::PtTriangles, true, 0, int32_t(quads * 2), 0, int32_t(quads * 4 - 1) });
		}
		renderView->end();
	}
};

float sortDepth(float z)
{
	return std::isnan(z) ? -std::numeric_limits<float>::infinity() : z;
}

//! The direction the view looks along (its +z), in world space.
Vector4 viewDirection(const Matrix44& view)
{
	// Vectors are multiplied as rows, so the third column of the view matrix holds the view's z
	// axis in world terms.
	return normalize3(Vector4(view(0, 2), view(1, 2), view(2, 2), 0.0f));
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.weather.CloudEntity", CloudEntity, world::SpatialEntity)

CloudEntity::CloudEntity()
:	m_handleBillboardView(render::getParameterHandle(L"BillboardView"))
,	m_handleImpostorTarget(render::getParameterHandle(L"ImpostorTarget"))
{
}

CloudEntity::~CloudEntity() = default;

bool CloudEntity::create(
	render::IRenderSystem* renderSystem,
	const resource::ResourceRef<render::Shader>& particleShader,
	const resource::ResourceRef<render::ITexture>& particleTexture,
	const resource::ResourceRef<render::Shader>& impostorShader,
	const resource::ResourceRef<CloudMask>& mask,
	uint32_t impostorTargetResolution,
	uint32_t impostorSliceCount,
	uint32_t updateFrequency,
	float updatePositionThreshold,
	float updateDirectionThreshold,
	const CloudParticleData& particleData
)
{
	if (!renderSystem)
		return false;
	if (impostorTargetResolution > MaxImpostorTargetResolution || impostorSliceCount > MaxImpostorSliceCount)
	{
		log::error << L"Cloud entity failed; impostor targets of " << impostorTargetResolution << L" pixels in " << impostorSliceCount
			<< L" slices, at most " << MaxImpostorTargetResolution << L" in " << MaxImpostorSliceCount << Endl;
		return false;
	}

	const render::VertexElements elements = {
		render::VertexElement(render::DuPosition, render::DtFloat2, 0),
		render::VertexElement(render::DuCustom, render::DtFloat1, 8)
	};
	m_quadVertexBuffer = renderSystem->createVertexBuffer(elements, BatchSize * 4 * QuadVertexSize, false);
	if (!m_quadVertexBuffer)
		return false;
	auto* vertices = static_cast<float*>(m_quadVertexBuffer->lock());
	if (!vertices)
		return false;
	// In this order the four corners also form a triangle strip, which lets render draw the first
	// quad without indices.
	const float corners[4][2] = { { -1.0f, 1.0f }, { -1.0f, -1.0f }, { 1.0f, 1.0f }, { 1.0f, -1.0f } };
	for (uint32_t k = 0; k < BatchSize; ++k)
	{
		for (const auto& corner : corners)
		{
			*vertices++ = corner[0];
			*vertices++ = corner[1];
			*vertices++ = float(k);
		}
	}
	m_quadVertexBuffer->unlock();

	m_quadIndexBuffer = renderSystem->createIndexBuffer(render::ItUInt16, BatchSize * 6 * sizeof(uint16_t), false);
	if (!m_quadIndexBuffer)
		return false;
	auto* indices = static_cast<uint16_t*>(m_quadIndexBuffer->lock());
	if (!indices)
		return false;
	for (uint32_t k = 0; k < BatchSize; ++k)
	{
		// Sixteen-bit indices end at 65535, so BatchSize may not exceed 16384. Quad 1 gives the
		// triangles 4, 6, 7 and 4, 7, 5.
		const uint16_t b = uint16_t(k * 4);
		const uint16_t quad[6] = { b, uint16_t(b + 2), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 1) };
		indices = std::copy(quad, quad + 6, indices);
	}
	m_quadIndexBuffer->unlock();

	m_impostorTargets.clear();
	m_impostorTargets.resize(impostorSliceCount);
	for (uint32_t i = 0; i < impostorSliceCount; ++i)
	{
		render::RenderTargetSetCreateDesc desc;
		desc.count = 1;
		desc.width = int32_t(impostorTargetResolution);
		desc.height = int32_t(impostorTargetResolution);
		desc.multiSample = 0;
		desc.depthStencil = false;
		desc.targets[0] = render::TfR8G8B8A8;
		m_impostorTargets[i] = renderSystem->createRenderTargetSet(desc);
		if (!m_impostorTargets[i])
			return false;
	}
	// No image has been drawn yet: every slice is cleared and filled before it is first shown.
	m_sliceStale.assign(impostorSliceCount, 1);

	m_sliceCount = impostorSliceCount;
	m_updateFrequency = updateFrequency;
	m_updatePositionThreshold = updatePositionThreshold;
	// refreshDue compares this with an angle from acos, which lies between 0 and 180 degrees.
	m_updateDirectionThreshold = std::clamp(updateDirectionThreshold, 0.0f, 180.0f);
	m_particleShader = particleShader;
	m_particleTexture = particleTexture;
	m_impostorShader = impostorShader;
	m_mask = mask;

	if (!m_cluster.create(particleData))
		return false;
	// Kept because update hands these settings to the cluster again on each step.
	m_particleData = particleData;

	m_transform = Transform::identity();
	m_lastCameraPosition = Vector4::zero();
	m_lastCameraDirection = Vector4::zero();
	m_framesSinceRefresh = 0;
	return true;
}

// Changes made to the cluster here show in a slice's image only when that slice is next filled.
void CloudEntity::update(const world::EntityUpdate* update)
{
	if (update)
		m_cluster.update(m_particleData, update->getDeltaTime());
}

void CloudEntity::setTransform(const Transform& transform)
{
	m_transform = transform;
}

bool CloudEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

Aabb CloudEntity::getBoundingBox() const
{
	// The box is in the entity's own space: m_transform is not applied here, and render applies it
	// to the corners itself.
	return m_cluster.getBoundingBox();
}

void CloudEntity::render(render::RenderContext* renderContext, const world::WorldRenderView* worldRenderView)
{
	const bool resolved = m_particleShader.validate() && m_particleTexture.validate() && m_impostorShader.validate();
	m_mask.validate();
	// This return, like the one for a box before the near distance, comes ahead of the frame
	// counter, so such calls do not age the images.
	if (!resolved || worldRenderView->getTechnique() != handles().techniqueDefault)
		return;

	const Matrix44 world = m_transform.toMatrix44();
	const Matrix44 worldView = world * worldRenderView->getView();
	const Aabb& box = m_cluster.getBoundingBox();

	Vector4 corners[8];
	box.getCorners(corners);
	float minZ = 1e9f;
	float maxZ = -1e9f;
	for (Vector4& corner : corners)
	{
		corner = corner * worldView;
		minZ = std::min(minZ, corner.z);
		maxZ = std::max(maxZ, corner.z);
	}

	const Frustum& viewFrustum = worldRenderView->getViewFrustum();
	const float nearZ = viewFrustum.getNearZ();
	if (nearZ >= maxZ)
		return;
	// A box reaching from z = 10 to z = 50 in 4 slices gives each a depth of 10.
	const float depth = (maxZ - minZ) / float(m_sliceCount);

	// Marking is separate from filling: a slice that is skipped below, or whose fill fails, keeps
	// its mark and is filled when it is next drawn.
	if (refreshDue(worldRenderView))
		std::fill(m_sliceStale.begin(), m_sliceStale.end(), 1);

	// Centres in view space, far to near, for the images refreshed this frame.
	bool centresReady = false;
	const Handles& h = handles();

	for (uint32_t i = 0; i < m_sliceCount; ++i)
	{
		// Only slices that end before the near distance are skipped. With minZ = -5, depth 10 and
		// a near distance of 1, slice 0 spans -5 to 5 and stays.
		if (nearZ > minZ + float(i + 1) * depth)
			continue;
		// The image plane is the slice's near side, moved up to the near distance when it starts
		// before it, because projecting from the eye needs a plane in front of the eye.
		float z = minZ + float(i) * depth;
		if (z < nearZ)
			z = nearZ + 1e-6f;

		const Vector4 rectangle = sliceRectangle(corners, nearZ, z, viewFrustum);
		const float x0 = rectangle.x, y0 = rectangle.y, x1 = rectangle.z, y1 = rectangle.w;
		const float hw = (x1 - x0) * 0.5f;
		const float hh = (y1 - y0) * 0.5f;
		// Maps the quad's corners at -1 and 1 onto the rectangle. For x0 = -2 and x1 = 6, hw is 4
		// and the centre 2, so the corners land on -2 and 6.
		const Matrix44 sliceMatrix(
			hw, 0.0f, 0.0f, 0.0f,
			0.0f, hh, 0.0f, 0.0f,
			0.0f, 0.0f, 1.0f, 0.0f,
			(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, z, 1.0f
		);

		render::RenderTargetSet* target = m_impostorTargets[i];
		// A reused image keeps the content of its last fill but is placed on the current view's
		// rectangle. A target without valid content is filled even when no refresh is due.
		if (m_sliceStale[i] || !target->isContentValid())
		{
			// Projecting and sorting run at most once per call, and only if some slice needs
			// filling; later slices reuse the result.
			if (!centresReady)
			{
				const AlignedArray<CloudParticle>& particles = m_cluster.getParticles();
				m_viewCenters.resize(particles.size());
				m_depthOrder.resize(particles.size());
				for (uint32_t p = 0; p < particles.size(); ++p)
				{
					const Vector4 center = particles[p].position * worldView;
					m_viewCenters[p] = Vector4(center.x, center.y, center.z, particles[p].radius);
					m_depthOrder[p] = p;
				}
				// Ties keep the particles' order; std::sort needs no buffer of its own, unlike a stable
				// sort. A depth that is not a number sorts as nearest, or the order would not be strict.
				std::sort(m_depthOrder.begin(), m_depthOrder.end(), [this](uint32_t a, uint32_t b) {
					const float za = sortDepth(m_viewCenters[a].z), zb = sortDepth(m_viewCenters[b].z);
					// Larger z comes first, so that within an image far particles are drawn before
					// nearer ones.
					return za > zb || (za == zb && a < b);
				});
				centresReady = true;
			}
			// Particles go to the slice their centre lies in; the first and last slices take any
			// centre before or beyond the box's depth.
			const float zBegin = i == 0 ? -std::numeric_limits<float>::max() : minZ + float(i) * depth;
			// Neighbouring slices compute their shared bound with the same expression, and a range
			// includes its beginning but not its end, so a centre on the bound lands in one slice:
			// with bounds 10, 20 and 30, z = 20 goes to the second.
			const float zEnd = i + 1 == m_sliceCount ? std::numeric_limits<float>::max() : minZ + float(i + 1) * depth;
			// An image that could not be queued is not shown: it may never have been cleared.
			if (!queueImpostorFill(renderContext, target, rectangle, z, std::max(zBegin, nearZ), zEnd))
				continue;
			m_sliceStale[i] = 0;
		}

		auto* block = renderContext->allocBlock<render::NonIndexedRenderBlock>();
		if (!block)
			return;
		block->programParams = renderContext->allocBlock<render::ProgramParameters>();
		if (!block->programParams)
			return;
		// Larger distances sort first, so the slices blend from far to near, after the fills.
		block->distance = z;
		block->shader = m_impostorShader.get();
		block->vertexBuffer = m_quadVertexBuffer;
		block->primitive = render::PtTriangleStrip;
		block->offset = 0;
		block->count = 2;

		render::ProgramParameters* params = block->programParams;
		params->beginParameters(renderContext);
		params->setTechnique(worldRenderView->getTechnique());
		worldRenderView->setObjectProgramParameters(params, world, Matrix44::identity(), box);
		params->setMatrixParameter(h.view, sliceMatrix);
		params->setFloatParameter(h.sliceDistance, depth);
		params->setTextureParameter(m_handleImpostorTarget, target->getColorTexture(0));
		params->endParameters(renderContext);

		renderContext->draw(render::RqAlphaBlend, block);
	}
	// With an update frequency of 3, the refreshing call leaves this at 1 and the next two leave
	// it at 2 and 3, so the third call after a refresh refreshes again.
	++m_framesSinceRefresh;
}

// Compares with the camera of the last refresh, not of the last frame, so slow movement adds up
// until it passes a threshold.
bool CloudEntity::refreshDue(const world::WorldRenderView* worldRenderView)
{
	const Vector4 position = worldRenderView->getEyePosition();
	const Vector4 direction = viewDirection(worldRenderView->getView());
	const float moved = length3(position - m_lastCameraPosition);
	// Rounding can carry the dot product of two unit vectors slightly past 1, where acos gives no
	// number. A cosine of 0.5 becomes 60 degrees.
	const float cosine = std::clamp(dot3(direction, m_lastCameraDirection), -1.0f, 1.0f);
	const float turned = std::acos(cosine) * (180.0f / Pi);
	const bool due = moved > m_updatePositionThreshold || turned > m_updateDirectionThreshold ||
		(m_updateFrequency > 0 && m_framesSinceRefresh >= m_updateFrequency);
	if (due)
	{
		m_lastCameraPosition = position;
		m_lastCameraDirection = direction;
		m_framesSinceRefresh = 0;
	}
	return due;
}

// Builds and queues the fill of one slice from m_viewCenters and m_depthOrder, which render must
// have prepared for the current view. False means that nothing was queued, and the caller then
// leaves the slice stale and undrawn.
bool CloudEntity::queueImpostorFill(render::RenderContext* renderContext, render::RenderTargetSet* target, const Vector4& rectangle, float z,
	float zBegin, float zEnd)
{
	auto* block = renderContext->allocBlock<ImpostorFillBlock>();
	if (!block)
		return false;
	// Sorted first among the blended blocks, before any slice that samples the image.
	block->distance = std::numeric_limits<float>::max();
	block->shader = m_particleShader.get();
	block->renderTargetSet = target;
	block->indexBuffer = m_quadIndexBuffer;
	block->vertexBuffer = m_quadVertexBuffer;

	const float hw = (rectangle.z - rectangle.x) * 0.5f;
	const float hh = (rectangle.w - rectangle.y) * 0.5f;
	uint32_t count = 0;
	// An empty or inverted rectangle leaves the count at 0, so the divisions by hw and hh below
	// are not reached and the block only clears its target.
	if (hw > 0.0f && hh > 0.0f)
	{
		// This pass only counts, to size the list array. Its depth test must match the one in the
		// batch loop, or the count would disagree with the quads written.
		for (uint32_t p : m_depthOrder)
		{
			const float pz = m_viewCenters[p].z;
			if (zBegin <= pz && pz < zEnd)
				++count;
		}
	}

	const uint32_t batchCount = (count + BatchSize - 1) / BatchSize;
	if (batchCount > 0)
	{
		block->batches = static_cast<render::ProgramParameters**>(
			renderContext->alloc(uint32_t(alignof(render::ProgramParameters*)), batchCount * uint32_t(sizeof(render::ProgramParameters*))));
		if (!block->batches)
			return false;

		// Projects view space from the eye onto the slice's plane at z, then its rectangle onto the image.
		const float cx = (rectangle.x + rectangle.z) * 0.5f;
		const float cy = (rectangle.y + rectangle.w) * 0.5f;
		// For a point (x, y, d) this gives x / w = (x * z / d - cx) / hw and a constant depth of
		// 0.5. With z = 10, cx = 4 and hw = 2, a point at x = 12, d = 20 projects to 6 and lands
		// on 1, the image's right edge.
		const Matrix44 billboardView(
			z / hw, 0.0f, 0.0f, 0.0f,
			0.0f, z / hh, 0.0f, 0.0f,
			-cx / hw, -cy / hh, 0.5f, 1.0f,
			0.0f, 0.0f, 0.0f, 0.0f
		);

		const Handles& h = handles();
		const AlignedArray<CloudParticle>& particles = m_cluster.getParticles();
		render::ITexture* texture = m_particleTexture.get();
		Vector4 positions[BatchSize];
		Vector4 rotations[BatchSize];
		uint32_t next = 0;
		for (uint32_t b = 0; b < batchCount; ++b)
		{
			uint32_t quads = 0;
			// next carries over from batch to batch, so each one continues where the last stopped
			// and the far-to-near order holds across them.
			while (quads < BatchSize && next < m_depthOrder.size())
			{
				const uint32_t p = m_depthOrder[next++];
				const float pz = m_viewCenters[p].z;
				// Written as a negation so that a depth that is not a number is left out, just as
				// the count leaves it out.
				if (!(zBegin <= pz && pz < zEnd))
					continue;
				const CloudParticle& particle = particles[p];
				// Already in view space, with the particle's radius in w.
				positions[quads] = m_viewCenters[p];
				rotations[quads] = Vector4(std::cos(particle.rotation), std::sin(particle.rotation), float(particle.variant), 0.0f);
				++quads;
			}

			render::ProgramParameters* params = renderContext->allocBlock<render::ProgramParameters>();
			if (!params)
				return false;
			params->beginParameters(renderContext);
			params->setTechnique(h.techniqueDefault);
			params->setMatrixParameter(m_handleBillboardView, billboardView);
			params->setVectorArrayParameter(h.particlePosition, positions, int32_t(quads));
			params->setVectorArrayParameter(h.particleRotation, rotations, int32_t(quads));
			params->setTextureParameter(h.particleTexture, texture);
			params->endParameters(renderContext);
			// The block is not queued until all its lists are complete, so giving up here drops
			// the whole fill rather than drawing part of it.
			if (params->isOverflowed())
				return false;
			block->batches[b] = params;
		}
		block->batchCount = batchCount;
		block->particleCount = count;
	}

	// Reached with no batches as well: the slice's old image must be cleared even if no particle
	// lies in it now.
	renderContext->draw(render::RqAlphaBlend, block);
	return true;
}

// Returns x0, y0, x1, y1 on the plane at z: the outline of the whole box's part beyond the near
// distance, seen from the eye and cut to the frustum. It covers the box, not just the slice's own
// share of it.
Vector4 CloudEntity::sliceRectangle(const Vector4 viewCorners[8], float nearZ, float z, const Frustum& viewFrustum)
{
	// The frustum's cross-section at z from two diagonally opposite corners.
	const Vector4& a = viewFrustum.corners[4];
	const Vector4& b = viewFrustum.corners[6];
	// Scales the corner along its ray from the eye: x = 40 at a depth of 100 becomes 4 at z = 10.
	const float ax = a.x * z / a.z, ay = a.y * z / a.z;
	const float bx = b.x * z / b.z, by = b.y * z / b.z;
	const float fx0 = std::min(ax, bx), fx1 = std::max(ax, bx);
	const float fy0 = std::min(ay, by), fy1 = std::max(ay, by);

	float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
	// Divides by the point's depth, so callers pass only points at or beyond the near distance.
	const auto grow = [&](const Vector4& p) {
		const float px = p.x * z / p.z;
		const float py = p.y * z / p.z;
		x0 = std::min(x0, px);
		y0 = std::min(y0, py);
		x1 = std::max(x1, px);
		y1 = std::max(y1, py);
	};

	// Where the box crosses the near distance, the crossing points bound what is in front.
	for (const Aabb::Edge& edge : Aabb::getEdges())
	{
		const Vector4& p = viewCorners[edge[0]];
		const Vector4& q = viewCorners[edge[1]];
		// Exactly one end is in front, so the two depths differ and the division is defined. With
		// nearZ = 1, p.z = -3 and q.z = 5, the crossing lies at 4 / 8, halfway along the edge.
		if ((nearZ <= p.z) != (nearZ <= q.z))
			grow(p + (q - p) * SimdScalar((nearZ - p.z) / (q.z - p.z)));
	}
	for (int32_t i = 0; i < 8; ++i)
	{
		if (nearZ <= viewCorners[i].z)
			grow(viewCorners[i]);
	}

	// The overlap of both rectangles. Without one, a minimum exceeds its maximum, and the negative
	// half size makes queueImpostorFill only clear the image.
	return Vector4(std::max(x0, fx0), std::max(y0, fy0), std::min(x1, fx1), std::min(y1, fy1));
}

}
