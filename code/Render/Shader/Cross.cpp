/*
 * Defines a node with two required inputs; their order matters, since swapping the operands of a
 * cross product negates it.
 */
#include "Render/Shader/Cross.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input1", false },
	{ L"Input2", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Cross", 0, Cross, ImmutableNode)

Cross::Cross()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
