#pragma once

#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Thread/Semaphore.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "World/Entity/Entity.h"

namespace game
{

/*! The short ribbon behind the rolling ball: the ball's recent positions, oldest first, each
 * with its age in w; a point older than half a second drops off. The renderer reads a snapshot,
 * so the list is guarded: the ball reports positions on the main thread while frames are built.
 */
class TrailEntity : public korvane::world::Entity
{
	KORVANE_RTTI_CLASS;

public:
	//! Most points kept.
	static constexpr uint32_t MaxPoints = 19;

	TrailEntity(const korvane::resource::ResourceRef<korvane::render::Shader>& shader, float minDistance, float width);

	//! A new point when the ball moved at least minDistance from the newest one.
	void addPosition(const korvane::Vector4& position);

	//! Ages the points; at most one that is older than 0.5 s drops off.
	void update(const korvane::world::EntityUpdate* update) override;

	//! A copy of the points whose newest one is the latest reported position.
	void getPoints(korvane::AlignedArray<korvane::Vector4>& outPoints) const;

	korvane::resource::ResourceRef<korvane::render::Shader>& getShader() { return m_shader; }

	float getWidth() const { return m_width; }

private:
	//! Guards the points and the head.
	mutable korvane::Semaphore m_lock;
	korvane::resource::ResourceRef<korvane::render::Shader> m_shader;
	korvane::AlignedArray<korvane::Vector4> m_points;
	korvane::Vector4 m_head;
	float m_minDistance;
	float m_width;
};

}
