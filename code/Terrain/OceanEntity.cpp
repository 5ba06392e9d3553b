/*
 * Draws the ocean as one flat grid mesh whose final shape is left to the shader. The create call
 * builds the mesh once, binds the heightfield and shader, and packs the waves; it has to succeed
 * before render is used. On each call, render queues one alpha-blended block that refers to those
 * buffers, with camera, wave and terrain values as shader parameters.
 */
#include "Core/Math/Aabb.h"
#include "Core/Math/Matrix44.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderSystem.h"
#include "Render/ISimpleTexture.h"
#include "Render/ParameterHandle.h"
#include "Resource/IResourceManager.h"
#include "Terrain/OceanEntity.h"
#include "World/WorldRenderView.h"

namespace korvane::terrain
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.terrain.OceanEntity", OceanEntity, world::Entity)

OceanEntity::OceanEntity()
:	m_handleViewPlane(render::getParameterHandle(L"ViewPlane"))
,	m_handleOceanRadius(render::getParameterHandle(L"OceanRadius"))
,	m_handleOceanAltitude(render::getParameterHandle(L"OceanAltitude"))
,	m_handleCameraPosition(render::getParameterHandle(L"CameraPosition"))
,	m_handleWaveData(render::getParameterHandle(L"WaveData"))
,	m_handleViewInverse(render::getParameterHandle(L"ViewInverse"))
,	m_handleViewRatio(render::getParameterHandle(L"ViewRatio"))
,	m_handleWorldOrigin(render::getParameterHandle(L"WorldOrigin"))
,	m_handleWorldExtent(render::getParameterHandle(L"WorldExtent"))
,	m_handleHeightfield(render::getParameterHandle(L"Heightfield"))
{
}

OceanEntity::~OceanEntity() = default;

bool OceanEntity::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, const OceanEntityData* data)
{
	// On any failure from here on create returns false with earlier members already set, and the
	// entity factory then discards the entity.
	if (!resourceManager || !renderSystem || !data)
		return false;

	const uint32_t n = GridSize;
	const render::VertexElements elements = { render::VertexElement(render::DuPosition, render::DtFloat2, 0, 0) };
	// Two 4-byte floats per vertex, hence 8 bytes each.
	m_vertexBuffer = renderSystem->createVertexBuffer(elements, n * n * 8, false);
	if (!m_vertexBuffer)
		return false;
	auto* position = static_cast<float*>(m_vertexBuffer->lock());
	if (!position)
		return false;
	// Spreads the n vertices of a row evenly over -1 to 1. With n = 5 the step is 0.5, giving -1,
	// -0.5, 0, 0.5, 1; n must be at least 2.
	const float s = 2.0f / float(n - 1);
	for (uint32_t r = 0; r < n; ++r)
	{
		for (uint32_t c = 0; c < n; ++c)
		{
			*position++ = float(c) * s - 1.0f;
			*position++ = float(r) * s - 1.0f;
		}
	}
	m_vertexBuffer->unlock();

	const uint32_t triangleCount = 2 * (n - 1) * (n - 1);
	// Three indices per triangle, 4 bytes each, matching the 32-bit index type.
	m_indexBuffer = renderSystem->createIndexBuffer(render::ItUInt32, triangleCount * 3 * 4, false);
	if (!m_indexBuffer)
		return false;
	auto* index = static_cast<uint32_t*>(m_indexBuffer->lock());
	if (!index)
		return false;
	// Has to match the fill order above, where the column runs fastest within a row.
	auto v = [n](uint32_t c, uint32_t r) { return r * n + c; };
	for (uint32_t c = 0; c + 1 < n; ++c)
	{
		// Splits each cell into two triangles along the diagonal from (c, r) to (c + 1, r + 1),
		// both wound the same way. For n = 3 the first cell gives 4, 3, 0 and 1, 4, 0. The loops
		// stop one short because each cell uses the next column and row.
		for (uint32_t r = 0; r + 1 < n; ++r)
		{
			*index++ = v(c + 1, r + 1);
			*index++ = v(c, r + 1);
			*index++ = v(c, r);
			*index++ = v(c + 1, r);
			*index++ = v(c + 1, r + 1);
			*index++ = v(c, r);
		}
	}
	m_indexBuffer->unlock();
	// The closing n · n − 1 is the highest vertex index the triangles use.
	m_primitives = render::Primitives{ render::PtTriangles, true, 0, int32_t(triangleCount), 0, int32_t(n * n - 1) };

	// The proxies are copied out of the const description first, as binding is done on the
	// entity's own members.
	m_heightfield = data->getHeightfield();
	m_shader = data->getShader();
	m_altitude = data->getAltitude();
	if (!resourceManager->bind(m_heightfield) || !m_heightfield.validate())
		return false;
	if (!resourceManager->bind(m_shader) || !m_shader.validate())
		return false;

	const OceanEntityData::Wave* waves = data->getWaves();
	// Packs a wave into one vector for the shader: direction in x and y, amplitude in z, phase in
	// w.
	for (int32_t i = 0; i < OceanEntityData::WaveCount; ++i)
		m_waves[i] = Vector4(waves[i].direction.x, waves[i].direction.y, waves[i].amplitude, waves[i].phase);
	return true;
}

void OceanEntity::render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView)
{
	// Checked on every call, since the view picks the technique; a shader without it leaves the
	// ocean out of that pass.
	if (!m_shader.validate() || !m_shader.get()->hasTechnique(worldRenderView->getTechnique()))
		return;

	const Matrix44 viewInverse = worldRenderView->getView().inverse();
	const Vector4& eye = worldRenderView->getEyePosition();
	Matrix44 world = Matrix44::identity();
	world.setRow(3, Vector4(-eye.x, -m_altitude, -eye.z, 1.0f));

	auto* block = renderContext->allocBlock<render::SimpleRenderBlock>();
	auto* programParams = renderContext->allocBlock<render::ProgramParameters>();
	// The ocean is skipped for this call when the context cannot supply either block.
	if (!block || !programParams)
		return;
	block->distance = 0.0f;
	block->shader = m_shader.get();
	block->programParams = programParams;
	block->indexBuffer = m_indexBuffer;
	block->vertexBuffer = m_vertexBuffer;
	// The block stores the address of a member, so the entity must outlive the drawing of the
	// queued block.
	block->primitives = &m_primitives;

	const Frustum& viewFrustum = worldRenderView->getViewFrustum();
	// Parameters are set only between this call and endParameters, and the block is queued after
	// both.
	programParams->beginParameters(renderContext);
	programParams->setTechnique(worldRenderView->getTechnique());
	worldRenderView->setObjectProgramParameters(programParams, world, world, Aabb());
	// The shader's view plane is the near distance and its ocean radius the far distance, so the
	// surface follows the view's depth range.
	programParams->setFloatParameter(m_handleViewPlane, viewFrustum.getNearZ());
	programParams->setFloatParameter(m_handleOceanRadius, viewFrustum.getFarZ());
	programParams->setFloatParameter(m_handleOceanAltitude, m_altitude);
	programParams->setVectorParameter(m_handleCameraPosition, eye);
	programParams->setVectorArrayParameter(m_handleWaveData, m_waves, OceanEntityData::WaveCount);
	programParams->setMatrixParameter(m_handleViewInverse, viewInverse);
	programParams->setFloatParameter(m_handleViewRatio, worldRenderView->getViewWidth() / worldRenderView->getViewHeight());
	// Checked again although create required it; if it no longer validates, the ocean is still
	// queued without the terrain parameters.
	if (m_heightfield.validate())
	{
		const Ref<Heightfield> heightfield = m_heightfield.get();
		const Vector4& e = heightfield->getWorldExtent();
		// The terrain box is centred on the world origin, so its lowest corner is minus half the
		// extent: 1024 wide and 200 high gives x = -512 and y = -100.
		programParams->setVectorParameter(m_handleWorldOrigin, Vector4(-e.x / 2.0f, -e.y / 2.0f, -e.z / 2.0f, -1.0f));
		programParams->setVectorParameter(m_handleWorldExtent, Vector4(e.x, e.y, e.z, 0.0f));
		programParams->setTextureParameter(m_handleHeightfield, heightfield->getHeightTexture());
	}
	programParams->endParameters(renderContext);
	renderContext->draw(render::RqAlphaBlend, block);
}

// Nothing to advance: render works from the values create stored and from the current view.
void OceanEntity::update(const world::EntityUpdate*)
{
}

}
