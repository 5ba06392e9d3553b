/*
 * Declares a one-setting node; the axis enum is nested here and public so that the key table can
 * use it.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Screen-space derivative of Input along an axis.
class Derivative : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	enum Axis : int32_t
	{
		DaX = 0,
		// A new axis also needs a key and a text in the source file.
		DaY = 1
	};

	Derivative();

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	Axis getAxis() const { return m_axis; }

private:
	Axis m_axis = DaX;
};

}
