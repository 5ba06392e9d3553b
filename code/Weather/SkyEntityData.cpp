/*
 * Loads and stores a sky's shader reference and builds the live entity from it. Building checks
 * its arguments, binds a copy of the reference, creates and fills a vertex buffer and then an
 * index buffer, and hands everything to the new entity. If a step fails on the way, the result is
 * null and no entity exists.
 */
#include "Render/IRenderSystem.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Weather/SkyEntity.h"
#include "Weather/SkyEntityData.h"

namespace korvane::weather
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.weather.SkyEntityData", 0, SkyEntityData, world::EntityData)

bool SkyEntityData::serialize(ISerializer& serializer)
{
	if (!world::EntityData::serialize(serializer))
		return false;
	return serializer >> resource::Member<render::Shader>(L"shader", m_shader);
}

Ref<SkyEntity> SkyEntityData::createEntity(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const
{
	if (!resourceManager || !renderSystem)
		return nullptr;

	// The stored reference stays unbound; the entity gets its own.
	resource::ResourceRef<render::Shader> shader = m_shader;
	if (!resourceManager->bind(shader) || !shader.validate())
		return nullptr;

	// Two floats for each of 114 vertices: with 4-byte floats that is 912 bytes. The size has to
	// match what writeVertices fills.
	Ref<render::VertexBuffer> vertexBuffer =
		renderSystem->createVertexBuffer(SkyEntity::getVertexElements(), SkyEntity::VertexCount * 2 * sizeof(float), false);
	if (!vertexBuffer)
		return nullptr;
	auto* vertices = static_cast<float*>(vertexBuffer->lock());
	if (!vertices)
		return nullptr;
	SkyEntity::writeVertices(vertices);
	vertexBuffer->unlock();

	// 672 indices of 2 bytes make 1344 bytes; 16 bits are enough, as the highest vertex index is
	// 113.
	Ref<render::IndexBuffer> indexBuffer = renderSystem->createIndexBuffer(render::ItUInt16, SkyEntity::IndexCount * sizeof(uint16_t), false);
	if (!indexBuffer)
		return nullptr;
	auto* indices = static_cast<uint16_t*>(indexBuffer->lock());
	if (!indices)
		return nullptr;
	SkyEntity::writeIndices(indices);
	indexBuffer->unlock();

	return new SkyEntity(vertexBuffer, indexBuffer, SkyEntity::getPrimitives(), shader);
}

}
