#pragma once

#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializable.h"
#include "World/PostProcess/PostProcessDefine.h"
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::world
{

//! A post-processing chain as stored: the targets it owns and the steps it runs, in order.
class PostProcessSettings : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	PostProcessSettings() = default;

	PostProcessSettings(const RefArray<PostProcessDefine>& definitions, const RefArray<PostProcessStep>& steps, bool requireHighRange);

	bool serialize(ISerializer& serializer) override;

	//! True when the chain's input −1 should be a high-range colour target.
	bool getRequireHighRange() const { return m_requireHighRange; }

	const RefArray<PostProcessDefine>& getDefinitions() const { return m_definitions; }

	const RefArray<PostProcessStep>& getSteps() const { return m_steps; }

private:
	bool m_requireHighRange = false;
	RefArray<PostProcessDefine> m_definitions;
	RefArray<PostProcessStep> m_steps;
};

}
