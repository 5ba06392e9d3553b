/*
 * Describes a node with two inputs, the value and the matrix to apply, and one output, all fixed
 * at construction.
 */
#include "Render/Shader/Transform.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input", false },
	{ L"Transform", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Transform", 0, Transform, ImmutableNode)

Transform::Transform()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
