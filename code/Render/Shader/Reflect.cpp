/*
 * Registers a node with two inputs and one output; Normal comes before Direction, the reverse of
 * many shader languages' reflect arguments.
 */
#include "Render/Shader/Reflect.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Normal", false },
	{ L"Direction", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Reflect", 0, Reflect, ImmutableNode)

Reflect::Reflect()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
