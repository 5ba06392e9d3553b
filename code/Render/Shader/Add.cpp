/*
 * Defines a two-operand node; both inputs are required, and the table order gives them indices 0
 * and 1.
 */
#include "Render/Shader/Add.h"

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

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Add", 0, Add, ImmutableNode)

Add::Add()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
