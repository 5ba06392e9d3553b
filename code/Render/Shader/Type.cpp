/*
 * Describes a node that takes a type, one input for each of four kinds of value and a default, and
 * has one output.
 */
#include "Render/Shader/Type.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Type", false },
	{ L"Scalar", true },
	{ L"Vector", true },
	{ L"Matrix", true },
	{ L"Texture", true },
	{ L"Default", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Type", 0, Type, ImmutableNode)

Type::Type()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
