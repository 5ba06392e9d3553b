/*
 * Defines a shader graph node with one required input and one output, both built from static
 * tables.
 */
#include "Render/Shader/Abs.h"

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

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Abs", 0, Abs, ImmutableNode)

Abs::Abs()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
