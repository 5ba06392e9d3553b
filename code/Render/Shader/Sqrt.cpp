/*
 * Gives ImmutableNode its pins for a node with one input and one output; a null name ends each
 * table.
 */
#include "Render/Shader/Sqrt.h"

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

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Sqrt", 0, Sqrt, ImmutableNode)

Sqrt::Sqrt()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
