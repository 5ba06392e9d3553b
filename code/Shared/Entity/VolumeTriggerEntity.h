#pragma once

#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Shared/Entity/GameEntity.h"

namespace game
{

/*! An invisible box with a script: all it does comes from its script's events, chiefly the
 * collision events the game state sends when the ball touches it.
 */
class VolumeTriggerEntity : public GameEntity
{
	KORVANE_RTTI_CLASS;

public:
	VolumeTriggerEntity(const korvane::resource::ResourceRef<korvane::script::IScriptContext>& script, GameEntityResources* resources,
		const korvane::Transform& transform, const korvane::Vector4& extent);

	~VolumeTriggerEntity() override;

	void update(const korvane::world::EntityUpdate* update) override;

	void setTransform(const korvane::Transform& transform) override;

	bool getTransform(korvane::Transform& outTransform) const override;

	//! From -extent to +extent.
	korvane::Aabb getBoundingBox() const override;

	//! Never drawn.
	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView) override;

	/*! Whether a ball of the radius at the centre touches the trigger: its distance to the
	 * trigger's position, less the radius and the x extent, is at most 0. Only the x extent counts.
	 */
	bool isTouching(const korvane::Vector4& centre, float radius) const;

	const korvane::Vector4& getExtent() const { return m_extent; }

private:
	korvane::Vector4 m_translation;
	korvane::Quaternion m_rotation;
	korvane::Vector4 m_extent;
};

}
