#pragma once

#include "Animation/Graph/StateGraph.h"
#include "Animation/IPoseControllerData.h"
#include "Resource/ResourceRef.h"

namespace korvane::animation
{

/*! Plays a state graph. A random time offset between min and max runs a new controller ahead, so
 * that figures made from one description do not move in step.
 */
class StatePoseControllerData : public IPoseControllerData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	Ref<IPoseController> createInstance(
		resource::IResourceManager* resourceManager,
		physics::PhysicsManager* physicsManager,
		const Skeleton* skeleton,
		const Transform& worldTransform
	) const override;

	const resource::ResourceRef<StateGraph>& getStateGraph() const { return m_stateGraph; }
	void setStateGraph(const Guid& stateGraph) { m_stateGraph = stateGraph; }

	void setRandomTimeOffset(float min, float max)
	{
		m_randomTimeOffsetMin = min;
		m_randomTimeOffsetMax = max;
	}

private:
	resource::ResourceRef<StateGraph> m_stateGraph;
	float m_randomTimeOffsetMin = 0.0f;
	float m_randomTimeOffsetMax = 0.0f;
};

}
