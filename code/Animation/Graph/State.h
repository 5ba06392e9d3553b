#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include "Animation/Animation.h"
#include "Core/Serialization/ISerializable.h"
#include "Resource/ResourceRef.h"

namespace korvane::animation
{

class Pose;
class StateContext;

//! A state of a state graph: plays one clip.
class State : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	const std::wstring& getName() const { return m_name; }
	void setName(const std::wstring& name) { m_name = name; }

	resource::ResourceRef<Animation>& getAnimation() { return m_animation; }
	void setAnimation(const Guid& animation) { m_animation = animation; }

	//! Starts the context at the clip's beginning; false (context untouched) without a clip with keys.
	bool prepareContext(StateContext& outContext);

	//! The clip's pose at the context's time into outPose; nothing without a clip.
	void evaluate(const StateContext& context, Pose& outPose);

private:
	std::wstring m_name;
	std::pair<int32_t, int32_t> m_position = { 0, 0 };
	resource::ResourceRef<Animation> m_animation;
};

}
