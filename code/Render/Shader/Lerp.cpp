/*
 * Defines a node with three required inputs, the two end values and the blend factor, and one
 * output.
 */
#include "Render/Shader/Lerp.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input1", false },
	{ L"Input2", false },
	{ L"Blend", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Lerp", 0, Lerp, ImmutableNode)

Lerp::Lerp()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
