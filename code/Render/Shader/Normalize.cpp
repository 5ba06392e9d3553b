/*
 * Registers a node with one input and one output; the null names end the tables handed to
 * ImmutableNode.
 */
#include "Render/Shader/Normalize.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Normalize", 0, Normalize, ImmutableNode)

Normalize::Normalize()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
